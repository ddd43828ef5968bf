#pragma once
// Live view: notices when the shown document or the catalogue changes on
// disk. A file watcher reports changes made on this machine at once; what
// another machine writes on a network share it may never report, so both
// files are also compared again whenever the window is activated (and the
// save compares before it writes). A file replaced atomically is a new file
// that the watcher no longer watches, so every path is added again after each
// change. A change is a stamp other than the one last seen, so what the
// window itself read or wrote counts for nothing. Without the option
// `Beobachten` nothing is watched.

#include "documents/document_stamp.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <optional>

namespace zh {

class DocumentWatch : public QObject {
    Q_OBJECT

public:
    // Re-checks when `window` is activated.
    explicit DocumentWatch(QObject* window);

    void setEnabled(bool on);
    bool enabled() const { return enabled_; }
    // While this program renews the key, which rewrites every document,
    // nothing is compared or reported; at the end what is on disk then is
    // taken as seen, since the window shows it anew itself.
    void setPaused(bool paused);
    bool paused() const { return paused_; }

    // The window shows the document at `path`, read with `stamp`.
    void showDocument(const QString& path, const DocumentStamp& stamp);
    void forgetDocument();
    // The window reads the catalogue now; the stamp is taken before its
    // reading, so that a change during it is seen once more rather than missed.
    void readCatalogue(const QString& path);

    // Compares both files with what was seen last; emits for each that differs.
    void recheck();

    // The watcher itself, for tests that wait on its signals.
    QFileSystemWatcher& watcher() { return watcher_; }

signals:
    void documentChanged();
    void catalogueChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Watched {
        QString path;
        // Nothing: the file could not be read (it counts as changed until it can).
        std::optional<DocumentStamp> seen;
    };
    // Whether the file differs from what was seen last; remembers it as seen.
    static bool changedSince(Watched& file);
    void onPathChanged(const QString& path);
    void rearm();

    QFileSystemWatcher watcher_;
    bool enabled_ = false;
    bool paused_ = false;
    std::optional<Watched> document_;
    std::optional<Watched> catalogue_;
};

// The status bar's notes: a shown document was shown anew; the document
// being edited changed on disk.
QString DocumentChangedNote();
QString EditedDocumentChangedNote();

}  // namespace zh
