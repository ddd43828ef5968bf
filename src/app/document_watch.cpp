/*
 * Keeps the last seen stamp of the shown document and of the catalogue, and signals when a file on
 * disk no longer matches it. The window tells what it reads through showDocument and
 * readCatalogue; watcher signals and window activation both end in recheck, which compares and
 * then emits. rearm brings the watcher's list of paths in line with the two files.
 */
#include "app/document_watch.h"

#include <QEvent>
#include <QFileInfo>

namespace zh {

DocumentWatch::DocumentWatch(QObject* window) : QObject(window)
{
    setObjectName(QStringLiteral("DocumentWatch"));
    window->installEventFilter(this);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &DocumentWatch::onPathChanged);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &DocumentWatch::onPathChanged);
}

void DocumentWatch::setEnabled(bool on)
{
    enabled_ = on;
    rearm();
}

void DocumentWatch::setPaused(bool paused)
{
    paused_ = paused;
    if (paused_)
        return;
    for (std::optional<Watched>* file : {&document_, &catalogue_}) {
        if (*file)
            (*file)->seen = CurrentStamp((*file)->path);
    }
    // While paused recheck returns early and adds no path again, so files replaced meanwhile must
    // be put back under watch here.
    rearm();
}

void DocumentWatch::showDocument(const QString& path, const DocumentStamp& stamp)
{
    document_ = Watched{path, stamp};
    rearm();
}

void DocumentWatch::forgetDocument()
{
    document_.reset();
    rearm();
}

void DocumentWatch::readCatalogue(const QString& path)
{
    catalogue_ = Watched{path, enabled_ ? CurrentStamp(path) : std::nullopt};
    rearm();
}

bool DocumentWatch::changedSince(Watched& file)
{
    // Unreadable now but seen before is reported; unreadable both times is not; readable again
    // after that is reported once more.
    const std::optional<DocumentStamp> now = CurrentStamp(file.path);
    const bool changed = !now || !file.seen || !SameStamp(*now, *file.seen);
    // An unreadable file is reported once, not at every check.
    const bool reported = changed && (now || file.seen);
    file.seen = now;
    return reported;
}

void DocumentWatch::recheck()
{
    if (!enabled_ || paused_)
        return;
    // Both files are compared and the paths renewed before a signal goes out, since a slot may
    // call showDocument or forgetDocument and change document_.
    const bool document = document_ && changedSince(*document_);
    const bool catalogue = catalogue_ && changedSince(*catalogue_);
    rearm();
    if (document)
        emit documentChanged();
    if (catalogue)
        emit catalogueChanged();
}

void DocumentWatch::onPathChanged(const QString&)
{
    recheck();
}

void DocumentWatch::rearm()
{
    // The files themselves, and their folders, which also see a file that
    // was removed come back.
    QStringList wanted;
    if (enabled_) {
        for (const std::optional<Watched>* file : {&document_, &catalogue_}) {
            if (!*file)
                continue;
            const QFileInfo info((*file)->path);
            wanted << info.absoluteFilePath() << info.absolutePath();
        }
    }
    // Two files in one folder give four entries but three paths.
    wanted.removeDuplicates();
    QStringList stale = watcher_.files() + watcher_.directories();
    stale.removeIf([&wanted](const QString& path) { return wanted.contains(path); });
    if (!stale.isEmpty())
        watcher_.removePaths(stale);
    QStringList missing = wanted;
    // A path that does not exist is left out; its watched folder reports when the file appears.
    missing.removeIf([this](const QString& path) {
        return watcher_.files().contains(path) || watcher_.directories().contains(path) ||
            !QFileInfo::exists(path);
    });
    if (!missing.isEmpty())
        watcher_.addPaths(missing);
}

bool DocumentWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        recheck();
    // The activation is only observed; the window still receives it.
    return QObject::eventFilter(watched, event);
}

QString DocumentChangedNote()
{
    return QStringLiteral("Das Dokument wurde anderswo geändert und wird neu angezeigt");
}

QString EditedDocumentChangedNote()
{
    return QStringLiteral("Achtung: Das Dokument wurde inzwischen anderswo geändert!");
}

}  // namespace zh
