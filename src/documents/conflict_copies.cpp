#include "documents/conflict_copies.h"

#include "documents/document_names.h"
#include "documents/edit_lock.h"
#include "documents/key_mark.h"
#include "platform/file_search.h"
#include "platform/locale_compare.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace zh {

namespace {

// One name form: the pattern, and which groups hold the name before the
// mark, the date (with its format) and the extension after it.
struct NameForm {
    QRegularExpression pattern;
    const char* dateFormat;
};

// Groups: 1 the name before the mark, 2 the date, 3 the extension (may be empty).
const std::array<NameForm, 4>& NameForms()
{
    static const std::array<NameForm, 4> forms{{
        {QRegularExpression(
             QStringLiteral(R"(^(.*)\.sync-conflict-(\d{8})-\d{6}-[A-Z0-9]{7}((?:\.[^.]*)?)$)")),
         "yyyyMMdd"},
        {QRegularExpression(
             QStringLiteral(R"(^(.+) \(conflicted copy (\d{4}-\d{2}-\d{2}) \d{6}\)((?:\.[^.]*)?)$)")),
         "yyyy-MM-dd"},
        {QRegularExpression(QStringLiteral(R"(^(.+)_conflict-(\d{8})-\d{6}((?:\.[^.]*)?)$)")), "yyyyMMdd"},
        {QRegularExpression(QStringLiteral(
             R"(^(.+) \(.+['’]s conflicted copy (\d{4}-\d{2}-\d{2})(?: \(\d+\))?\)((?:\.[^.]*)?)$)")),
         "yyyy-MM-dd"},
    }};
    return forms;
}

// Temporary files of sync engines while a file arrives: Syncthing's
// ".syncthing.NAME.tmp" and "~syncthing~NAME.tmp", Nextcloud's and ownCloud's
// ".NAME.~<random>", Dropbox's ".~NAME" partial downloads.
bool IsSyncTemporaryFile(const QString& name)
{
    const bool syncthing =
        (name.startsWith(QLatin1String(".syncthing.")) || name.startsWith(QLatin1String("~syncthing~"))) &&
        name.endsWith(QLatin1String(".tmp"));
    const bool nextcloud = name.startsWith(u'.') && name.lastIndexOf(QLatin1String(".~")) > 0;
    const bool dropbox = name.startsWith(QLatin1String(".~"));
    return syncthing || nextcloud || dropbox;
}

// The names of editing-lock files (documents/edit_lock.h).
const QLatin1String kEditLockPrefix(".zhlock-");

bool IsDocumentOrCatalogue(const QString& name, const QString& catalogueName)
{
    return name.contains(kDocumentExtension) || name.compare(catalogueName, Qt::CaseInsensitive) == 0;
}

// The key mark is never listed, but a conflict over it is shown: one side
// renewed the key, and the other's mark lost.
bool IsKeyMark(const QString& name)
{
    return name == kKeyMarkFileName;
}

}  // namespace

std::optional<ConflictCopy> ParseConflictCopy(const QString& fileName)
{
    // Every form holds this word; most names are thus done without a pattern.
    if (!fileName.contains(QLatin1String("conflict")))
        return std::nullopt;
    for (const NameForm& form : NameForms()) {
        const QRegularExpressionMatch match = form.pattern.match(fileName);
        if (!match.hasMatch())
            continue;
        const QDate date = QDate::fromString(match.captured(2), QLatin1String(form.dateFormat));
        const QString original = match.captured(1) + match.captured(3);
        if (date.isValid() && !original.isEmpty())
            return ConflictCopy{original, date};
    }
    return std::nullopt;
}

QString ConflictCopyMark(const ConflictCopy& copy)
{
    return QStringLiteral("Konfliktkopie vom %1").arg(copy.date.toString(QStringLiteral("dd.MM.yyyy")));
}

QString MarkedFileName(const QString& fileName)
{
    const std::optional<ConflictCopy> copy = ParseConflictCopy(fileName);
    return copy ? QStringLiteral("%1 (%2)").arg(fileName, ConflictCopyMark(*copy)) : fileName;
}

QString ConflictCopyReadOnlyMessage(const QString& fileName)
{
    return QStringLiteral(
               "%1 ist eine Konfliktkopie: sie wird nur gezeigt, nicht geändert, bis sie aufgelöst ist")
        .arg(fileName);
}

bool IsNeverListed(const QString& fileName)
{
    if (IsAuxiliaryFileName(fileName) || IsSyncTemporaryFile(fileName))
        return true;
    const std::optional<ConflictCopy> copy = ParseConflictCopy(fileName);
    return copy && (IsAuxiliaryFileName(copy->original) || IsSyncTemporaryFile(copy->original));
}

QHash<QString, QStringList> ConflictCopiesByOriginal(const QString& folder, FolderEntries* entries)
{
    FolderEntries own;
    QHash<QString, QStringList> copies;
    for (const QString& name : (entries ? entries : &own)->in(folder)) {
        const std::optional<ConflictCopy> copy = ParseConflictCopy(name);
        if (copy && !IsNeverListed(name))
            copies[copy->original].append(name);
    }
    for (QStringList& list : copies)
        std::sort(list.begin(), list.end(),
                  [](const QString& a, const QString& b) { return CompareCaptions(a, b) < 0; });
    return copies;
}

void RemoveEndedLockConflictCopies(const QString& folder)
{
    FolderEntries entries;
    for (const QString& name : entries.in(folder)) {
        const std::optional<ConflictCopy> copy = ParseConflictCopy(name);
        if (!copy || !copy->original.startsWith(kEditLockPrefix))
            continue;
        const QString path = QDir(folder).filePath(name);
        if (EditLockFileHolderGone(path))
            QFile::remove(path);
    }
}

QStringList UnlistedConflictCopies(const QString& folder, const QString& catalogueName,
                                   const QStringList& listed)
{
    FolderEntries entries;
    QStringList unlisted;
    for (const QString& name : entries.in(folder)) {
        const std::optional<ConflictCopy> copy = ParseConflictCopy(name);
        const bool shown = copy &&
            ((!IsNeverListed(name) && IsDocumentOrCatalogue(copy->original, catalogueName)) ||
             IsKeyMark(copy->original));
        if (shown && !listed.contains(name))
            unlisted.append(name);
    }
    return unlisted;
}

}  // namespace zh
