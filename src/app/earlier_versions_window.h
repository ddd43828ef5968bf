#pragma once
// "Frühere Fassungen": the backups of the shown document in Sicherung,
// newest first; a chosen one decrypted read-only, and the lines it holds and
// the stored version does not, and the other way round; for authors
// "Wiederherstellen", which puts the chosen version back through the checked
// restore (the version it replaces is kept as a backup). The text it shows
// is wiped when it closes and at the lock.

#include "app/text_windows.h"
#include "crypto/document_text.h"
#include "documents/document_stamp.h"
#include "documents/document_versions.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

class QHideEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace zh {

class CommandView;

class EarlierVersionsWindow : public QDialog, public ShowsDocumentText {
    Q_OBJECT

public:
    // The versions of the document at `documentPath`, shown in the main
    // window's tab `tabCaption`.
    EarlierVersionsWindow(CommandView& view, QString documentPath, QString tabCaption);
    ~EarlierVersionsWindow() override;

    // Shows the version of this row (newest first) and what changed since.
    void showVersion(int row);
    // Puts the chosen version back in place, after a question, with the
    // checks of a save: the editing lock, and the stored version still the
    // one this window compared with.
    void restoreChosen();
    void forgetDocumentText() override;

protected:
    // Closing the window wipes what it showed.
    void hideEvent(QHideEvent* event) override;

private:
    // The list and the stored version read anew.
    void readVersions();
    void readStoredVersion();
    int rowOf(const QString& backupPath) const;

    CommandView& view_;
    QString path_;
    QString caption_;
    std::vector<StoredVersion> versions_;
    DocumentText stored_;                       // the version stored now, decrypted
    std::optional<DocumentStamp> storedStamp_;  // nothing: it could not be read
    QString storedProblem_;                     // why it cannot be read or compared
    int shownRow_ = -1;

    QTreeWidget* list_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QLabel* note_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QLabel* changesNote_ = nullptr;
    QPlainTextEdit* changes_ = nullptr;
    QPushButton* restore_ = nullptr;
};

// The command: the window for the shown document, for every role.
void ShowEarlierVersions(CommandView& view);

// The name a version has in the list and the questions: its time, local.
QString VersionTimeText(const Backup& backup);

}  // namespace zh
