/*
 * Works out which files and folders a key renewal covers, and turns that into the user's text and
 * the request. PlanKeyRenewal first has FindRenewalScope collect paths, then surveys those
 * documents with the given keys; text() and request() only read the stored result. Files that
 * appear after planning are therefore not in the request.
 */
#include "catalogue/renewal_scope.h"

#include "catalogue/catalogue.h"
#include "documents/document_names.h"
#include "platform/backups.h"
#include "platform/cp1252.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <set>

namespace zh {
namespace {

const QString kCatalogueName = QStringLiteral("content.txt");

// Each file once, however it is reached.
class PathSet {
public:
    void add(const QString& path)
    {
        // The canonical path resolves links and is empty for a path that does not exist, so such
        // paths are dropped. The first spelling added is the one kept.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty() && seen_.insert(canonical).second)
            paths_.append(path);
    }
    QStringList sorted() const
    {
        QStringList paths = paths_;
        paths.sort();
        return paths;
    }

private:
    std::set<QString> seen_;
    QStringList paths_;
};

// Matches giro%2EVL~1.bak but not content%2Etxt~1.bak, so backups of other files in the same
// folder are left out. The ending must be lower case.
bool IsDocumentBackup(const QString& name)
{
    // A backup's name writes the document's "." as %2E: giro%2Evl~<time>.bak
    return name.contains(QStringLiteral("%2Evl~"), Qt::CaseInsensitive) && name.endsWith(QStringLiteral(".bak"));
}

void AddDocumentsBelow(const QString& root, PathSet& documents, PathSet& folders)
{
    if (!QFileInfo(root).isDir())
        return;
    if (QFileInfo::exists(QDir(root).filePath(kCatalogueName)))
        folders.add(root);
    // Without the FollowSymlinks flag the walk does not descend into linked folders, which also
    // keeps link cycles from trapping it.
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = info.fileName();
        if (info.isDir()) {
            // A backup folder never counts as a data folder, even with a catalogue in it, but the
            // walk still enters it for the backups.
            if (name != kBackupFolderName && QFileInfo::exists(QDir(info.filePath()).filePath(kCatalogueName)))
                folders.add(info.filePath());
            continue;
        }
        const bool inBackupFolder = info.dir().dirName() == kBackupFolderName;
        // The folder decides the rule: inside a backup folder a plain "giro.vl" is ignored,
        // outside it a backup's name is.
        if (inBackupFolder ? IsDocumentBackup(name) : (name.endsWith(kDocumentExtension) && !IsAuxiliaryFileName(name)))
            documents.add(info.filePath());
    }
}

}  // namespace

RenewalScope FindRenewalScope(const QString& programFolder, const QString& dataDir, const QString& catalogueFile)
{
    PathSet documents;
    PathSet folders;
    // Added without looking for a catalogue, unlike the folders found by the walk.
    folders.add(dataDir);
    AddDocumentsBelow(dataDir, documents, folders);
    AddDocumentsBelow(programFolder, documents, folders);
    // Documents the catalogue names by a path outside these folders, with their backups.
    for (const CatalogueHeading& heading : ReadCatalogue(catalogueFile).headings) {
        for (const CatalogueEntry& entry : heading.entries) {
            if (entry.file.contains('*'))
                continue;  // patterns list documents of the data folder only
            const std::optional<QString> path = FindDocumentFile(dataDir, DecodeCp1252(entry.file));
            if (!path)
                continue;
            documents.add(*path);
            // Documents inside the walked folders come by here again with their backups; PathSet
            // drops the repeats.
            for (const Backup& backup : ListBackups(BackupFolderOf(*path), QFileInfo(*path).fileName()))
                documents.add(backup.path);
        }
    }
    RenewalScope scope;
    // When both folders are the same, the list holds one entry.
    PathSet searched;
    searched.add(programFolder);
    searched.add(dataDir);
    scope.searched = searched.sorted();
    scope.dataFolders = folders.sorted();
    scope.documents = documents.sorted();
    return scope;
}

QString KeyRenewalPlan::text(std::optional<int> newFormat) const
{
    QString text = RenewalScopeText(int(survey.readable.size()), scope.searched, scope.dataFolders, newFormat);
    if (!survey.unreadable.isEmpty())
        text += RenewalUnreadableText(survey.unreadable);
    return text;
}

KeyRenewalRequest KeyRenewalPlan::request(bool removeKeyFileBackups) const
{
    KeyRenewalRequest request;
    request.keyFile = keyFile;
    request.dataFolders = scope.dataFolders;
    // Unreadable documents are left out of the request and only named in text().
    request.documents = survey.readable;
    request.removeKeyFileBackups = removeKeyFileBackups;
    return request;
}

KeyRenewalPlan PlanKeyRenewal(const QString& keyFile, const QString& dataDir, const QString& catalogueFile,
                              const DocumentKeys& keys)
{
    KeyRenewalPlan plan;
    plan.keyFile = keyFile;
    // The key file lies in the program folder.
    plan.scope = FindRenewalScope(QFileInfo(keyFile).absolutePath(), dataDir, catalogueFile);
    // Needs the finished scope: the survey sorts exactly these documents into readable and
    // unreadable.
    plan.survey = SurveyDocuments(plan.scope.documents, keys);
    plan.keyFileBackups = !ListBackups(BackupFolderOf(keyFile), QFileInfo(keyFile).fileName()).empty();
    return plan;
}

}  // namespace zh
