/*
 * Moves documents from one key sequence or storage format to another so that an interrupted run
 * can be completed. RenewKey makes the new bytes, records digests of the old and new state in a
 * journal beside its staging folder, and only then lets Carry change the key file and the
 * documents. FinishKeyRenewal, given a login with either key, rebuilds the keys from that journal
 * and runs the same Carry. The folders' key marks say "renewing" while Carry works, which keeps
 * writers out. The remaining functions word the questions and results for the user.
 */
#include "documents/key_renewal.h"

#include "documents/document_rekey.h"
#include "documents/edit_lock.h"
#include "documents/key_mark.h"
#include "documents/key_renewal_journal.h"
#include "platform/atomic_file.h"
#include "platform/backups.h"
#include "platform/exclusive_lock.h"
#include "platform/read_file.h"
#include "platform/secret_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace zh {
namespace {

// The file's bytes, or nothing when it cannot be read.
std::optional<QByteArray> TryRead(const QString& path, qint64 limit)
{
    try {
        return ReadWholeFile(path, limit);
    } catch (const FileReadError&) {
        return std::nullopt;
    }
}

// The short locks of every folder involved, taken in one order so that two
// renewals never wait for each other.
std::vector<std::unique_ptr<ExclusiveLock>> LockFolders(const QStringList& dataFolders, const QStringList& files)
{
    // The set gives the common order, sorted by path, and takes a lock file shared by several
    // documents only once.
    std::set<QString> lockFiles;
    for (const QString& folder : dataFolders)
        lockFiles.insert(FolderLockPath(KeyMarkPath(folder)));
    for (const QString& file : files)
        lockFiles.insert(FolderLockPath(file));
    std::vector<std::unique_ptr<ExclusiveLock>> locks;
    for (const QString& lockFile : lockFiles)
        locks.push_back(std::make_unique<ExclusiveLock>(lockFile, kShortLockWait));
    return locks;
}

// With `renewing` set, CheckKeyMark and RequireKeyMarkForWrite refuse the folder. A mark already
// there is replaced without a look at it, so callers must hold the folders' locks.
void MarkFolders(const RenewalJournal& journal, const QByteArray& mark, int documentFormat, bool renewing)
{
    for (const QString& folder : journal.dataFolders)
        WriteKeyMark(folder,
                     StoredKeyMark{mark, QDir::toNativeSeparators(journal.keyFile), renewing, documentFormat});
}

// The document a file belongs to: a backup's is the file it was taken from,
// whose name a sealed copy of it is saved under.
QString DocumentPathOf(const QString& file)
{
    const std::optional<Backup> backup = ParseBackupPath(file);
    return backup ? RestoreTargetOf(*backup) : file;
}

// The new bytes of a journal's file that waits in the staging folder; empty when they are gone.
QByteArray StagedBytes(const RenewalJournal& journal, int index)
{
    return TryRead(RenewalStagedFilePath(journal.keyFile, index), kDocumentReadLimit).value_or(QByteArray());
}

// Returns only what was really removed; a backup that cannot be deleted is left out of the list
// and does not stop the renewal.
QStringList RemoveKeyFileBackups(const QString& keyFile)
{
    QStringList removed;
    for (const Backup& backup : ListBackups(BackupFolderOf(keyFile), QFileInfo(keyFile).fileName())) {
        if (QFile::remove(backup.path))
            removed.append(backup.path);
    }
    return removed;
}

// Carries out the journal's steps that are not done yet; each is decided by
// the digest of what is on disk now, so running it again does no harm.
// `prepared` holds new bytes already made, by path.
KeyRenewalResult Carry(const RenewalJournal& journal, const DocumentKeys& from, const DocumentKeys& to,
                       const std::map<QString, QByteArray>& prepared,
                       const std::function<void(int, int)>& progress)
{
    KeyRenewalResult result;
    result.formatChanged = journal.oldFormat != journal.newFormat;
    // The marks come before the first change, so that no writer meets a folder with documents
    // under both keys. They keep the old check value until the loop below is through.
    MarkFolders(journal, journal.oldMark, journal.oldFormat, true);
    // A key file that is missing or holds anything but the new bytes is replaced. From here on a
    // login may give the new key while documents still have the old one, which is why
    // FinishKeyRenewal accepts both.
    if (const std::optional<QByteArray> keyFile = TryRead(journal.keyFile, kKeyFileReadLimit);
        !keyFile || FileDigest(*keyFile) != journal.keyFileAfter) {
        WriteFileAtomically(journal.keyFile, journal.newKeyFile, FileAccess::OwnerOnly);
    }
    int done = 0;
    for (int index = 0; index < int(journal.files.size()); ++index) {
        const RenewalJournal::File& file = journal.files[std::size_t(index)];
        // Of three files with a run broken off after the first, the next run finds `after` for
        // file 0 and only counts it, finds `before` for files 1 and 2 and writes them, and reports
        // 3 renewed. A file that cannot be read gets an empty digest, matches neither and counts
        // as changed.
        const std::optional<QByteArray> stored = TryRead(file.path, kDocumentReadLimit);
        const QByteArray digest = stored ? FileDigest(*stored) : QByteArray();
        if (digest == file.after) {
            result.renewed.append(file.path);
        } else if (digest == file.before) {
            const auto found = prepared.find(file.path);
            QByteArray renewed;
            // The first run has the bytes in `prepared`. A resumed run takes them from the staging
            // folder or, between two formats of lines, makes them again from the keys; that must
            // give the very same bytes, as the digest below is compared.
            if (found != prepared.end())
                renewed = found->second;
            else if (file.staged)
                renewed = StagedBytes(journal, index);
            else if (!from.sealed() && !to.sealed())
                renewed = CarriedOverDocumentBytes(*stored, from, to, DocumentPathOf(file.path)).value_or(QByteArray());
            // Empty bytes, from a lost staged file or a failed conversion, stop here too, before
            // the document is overwritten. The journal and the renewing marks then stay, so the
            // renewal remains pending.
            if (FileDigest(renewed) != file.after)  // cannot happen unless the keys are wrong
                throw FileError(QStringLiteral("Das Dokument %1 lässt sich nicht wie verzeichnet neu verschlüsseln.")
                                    .arg(QDir::toNativeSeparators(file.path)),
                                0);
            WriteFileAtomically(file.path, renewed);
            result.renewed.append(file.path);
        } else {
            // Someone else changed the file since the journal was written; its content is kept and
            // only reported.
            result.changed.append(file.path);
        }
        if (progress)
            progress(++done, int(journal.files.size()));
    }
    // Reached only when no step above threw, so the folders open for writing again just when the
    // loop has dealt with the whole journal. The key file's backups are deleted after that, not
    // while a failure could still stop the run.
    MarkFolders(journal, journal.newMark, journal.newFormat, false);
    if (journal.removeKeyFileBackups)
        result.removedBackups = RemoveKeyFileBackups(journal.keyFile);
    // The journal goes before the staged files: a staging folder left behind is cleared by the
    // next RenewKey, but a journal without its staged files could not complete a document that
    // still has its old bytes.
    QFile::remove(RenewalJournalPath(journal.keyFile));
    QDir(RenewalStagingFolder(journal.keyFile)).removeRecursively();
    return result;
}

// Each path ends its own line, so the texts below put their next sentence directly after the
// placeholder. An empty list gives an empty text.
QString Listed(const QStringList& paths)
{
    QString text;
    for (const QString& path : paths)
        text += QStringLiteral("  %1\n").arg(QDir::toNativeSeparators(path));
    return text;
}

// How a format is named in the texts of a change of format.
QString FormatName(int format)
{
    return format == 2 ? QStringLiteral("versiegelt") : QStringLiteral("ohne Siegel");
}

QStringList Native(const QStringList& paths)
{
    QStringList shown;
    for (const QString& path : paths)
        shown.append(QDir::toNativeSeparators(path));
    return shown;
}

}  // namespace

// A file that cannot be read at all and one that the keys do not open both count as unreadable. No
// lock is taken, so the answer holds only for the moment; RenewKey tests again for itself.
RenewalSurvey SurveyDocuments(const QStringList& documents, const DocumentKeys& keys)
{
    RenewalSurvey survey;
    for (const QString& path : documents) {
        const std::optional<QByteArray> stored = TryRead(path, kDocumentReadLimit);
        const bool readable = stored && StoredDocumentReadable(*stored, keys);
        (readable ? survey.readable : survey.unreadable).append(path);
    }
    return survey;
}

// Until the journal is on disk, no document, key file or mark is changed: an exception before that
// leaves at most staged files behind. After it, the renewal counts as pending until Carry has
// finished.
KeyRenewalResult RenewKey(const KeyRenewalRequest& request, const DocumentKeys& from, const DocumentKeys& to,
                          const QByteArray& newKeyFileBytes)
{
    const QByteArrayView oldKey = from.keySequence;
    const QByteArrayView newKey = to.keySequence;
    // Held until the function returns. AcquireEditLock needs a folder's short lock too, so nobody
    // can begin editing between the check below and the last write. A stale edit lock does not
    // stop the renewal.
    const auto locks = LockFolders(request.dataFolders, request.documents);
    for (const QString& document : request.documents) {
        if (LiveEditLock(document))
            throw FileError(RenewalRefusedWhileEditedMessage(document), 0);
    }

    RenewalJournal journal;
    journal.keyFile = request.keyFile;
    QByteArray keyFileBytes = ReadWholeFile(request.keyFile, kKeyFileReadLimit);
    journal.keyFileBefore = FileDigest(keyFileBytes);
    WipeSecret(keyFileBytes);
    journal.keyFileAfter = FileDigest(newKeyFileBytes);
    journal.newKeyFile = newKeyFileBytes;
    journal.oldMark = KeyMarkOf(oldKey);
    journal.newMark = KeyMarkOf(newKey);
    journal.oldFormat = from.format;
    journal.newFormat = to.format;
    // Each key sequence is sealed under the other one, so that a login with either can open its
    // counterpart: a login with the old key opens newSealed and gets the new key, and the reverse.
    journal.oldSealed = SealUnderKeySequence(oldKey, newKey);
    journal.newSealed = SealUnderKeySequence(newKey, oldKey);
    journal.removeKeyFileBackups = request.removeKeyFileBackups;
    journal.dataFolders = request.dataFolders;

    // Read again under the lock: what changed since the survey is tested anew.
    KeyRenewalResult unreadable;
    std::map<QString, QByteArray> prepared;
    // The journal keeps only key sequences and formats, which is not enough to make bytes again
    // when either side is sealed. Those bytes must therefore lie on disk before the journal names
    // them.
    const bool staged = from.sealed() || to.sealed();
    QDir(RenewalStagingFolder(request.keyFile)).removeRecursively();  // what a renewal before left
    for (const QString& document : request.documents) {
        const std::optional<QByteArray> stored = TryRead(document, kDocumentReadLimit);
        std::optional<QByteArray> renewed;
        if (stored)
            renewed = CarriedOverDocumentBytes(*stored, from, to, DocumentPathOf(document));
        // Such a document is left out of the journal, so Carry never touches it and it stays as it
        // is; it is reported, not treated as a failure.
        if (!renewed) {
            unreadable.unreadable.append(document);
            continue;
        }
        if (staged) {
            if (journal.files.empty() && !QDir().mkpath(RenewalStagingFolder(request.keyFile)))
                throw FileError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.")
                                    .arg(QDir::toNativeSeparators(RenewalStagingFolder(request.keyFile))),
                                0);
            // The number is the entry's coming index in journal.files, by which Carry looks the
            // file up. With documents A, B and C and B unreadable, A is staged as 0 and C as 1, so
            // skipped documents leave no gap.
            WriteFileAtomically(RenewalStagedFilePath(request.keyFile, int(journal.files.size())), *renewed);
        }
        // Both digests must be taken before the next line moves the new bytes away.
        journal.files.push_back({document, FileDigest(*stored), FileDigest(*renewed), staged});
        prepared.emplace(document, std::move(*renewed));
    }

    // This write is the point of no return: from now on KeyRenewalPending is true and
    // FinishKeyRenewal can complete the work. The bytes hold the new key file, hence the
    // restricted access and the wiping.
    QByteArray serialized = SerializeRenewalJournal(journal);
    WriteFileAtomically(RenewalJournalPath(request.keyFile), serialized, FileAccess::OwnerOnly);
    WipeSecret(serialized);
    KeyRenewalResult result = Carry(journal, from, to, prepared, request.progress);
    // Carry knows only the journal's files, so the documents skipped above are added here.
    result.unreadable = unreadable.unreadable;
    return result;
}

// Tests only that a journal exists; whether it can be used shows in FinishKeyRenewal.
bool KeyRenewalPending(const QString& keyFile)
{
    return QFileInfo::exists(RenewalJournalPath(keyFile));
}

// Must be given the key sequence of the present login, old or new. Every refusal comes before
// Carry and so leaves journal, documents and marks untouched.
FinishedRenewal FinishKeyRenewal(const QString& keyFile, QByteArrayView loginKeySequence)
{
    const QString path = RenewalJournalPath(keyFile);
    QByteArray bytes = ReadWholeFile(path, kDocumentReadLimit);
    std::optional<RenewalJournal> journal = ParseRenewalJournal(bytes);
    WipeSecret(bytes);
    if (!journal)
        throw FileError(RenewalJournalDamagedMessage(path), 0);
    // The journal holds check values, not open keys, so comparing them tells which side of the
    // renewal the login is on.
    const QByteArray mark = KeyMarkOf(loginKeySequence);
    const bool loggedInWithOld = mark == journal->oldMark;
    if (!loggedInWithOld && mark != journal->newMark)
        throw FileError(RenewalJournalOfAnotherKeyMessage(path, keyFile), 0);
    std::optional<QByteArray> other = OpenUnderKeySequence(loggedInWithOld ? journal->newSealed : journal->oldSealed,
                                                           loginKeySequence);
    if (!other)
        throw FileError(RenewalJournalDamagedMessage(path), 0);
    QByteArray login = loginKeySequence.toByteArray();
    // These only refer to `login` and `*other`, so neither may be wiped before Carry is through
    // and the new key sequence is stored in the result.
    const QByteArray& oldKey = loggedInWithOld ? login : *other;
    const QByteArray& newKey = loggedInWithOld ? *other : login;

    QStringList files;
    for (const RenewalJournal::File& file : journal->files)
        files.append(file.path);
    const auto locks = LockFolders(journal->dataFolders, files);
    FinishedRenewal finished;
    // Only documents of lines are made again from the journal's keys; sealed ones wait staged.
    finished.result = Carry(*journal, DocumentKeys{oldKey, journal->oldFormat}, DocumentKeys{newKey, journal->newFormat},
                            {}, {});
    finished.keySequence = newKey;
    WipeSecret(login);
    WipeSecret(*other);
    WipeSecret(journal->newKeyFile);
    return finished;
}

QString RenewalScopeText(int documents, const QStringList& searched, const QStringList& dataFolders,
                         std::optional<int> newFormat)
{
    // The number is filled in first and the lists then go into a single arg call, so that a "%"
    // followed by a digit in a path is not taken for a placeholder.
    if (newFormat)
        return QStringLiteral("Die Umstellung erfasst %1 Dokumente und Sicherungen in diesen Ordnern und "
                              "darunter:\n%2Sie werden %3 neu geschrieben. Diese Datenordner bekommen die "
                              "Schlüsselmarke des neuen Formats:\n%4")
            .arg(documents)
            .arg(Listed(searched), FormatName(*newFormat), Listed(dataFolders));
    return QStringLiteral("Die Erneuerung des Schlüssels erfasst %1 Dokumente und Sicherungen in diesen Ordnern "
                          "und darunter:\n%2Diese Datenordner bekommen die Schlüsselmarke des neuen Schlüssels:\n%3")
        .arg(documents)
        .arg(Listed(searched), Listed(dataFolders));
}

QString FormatChangeQuestion(int newFormat)
{
    // As in FormatName, 2 means sealed and any other value the format of lines.
    if (newFormat == 2)
        return QStringLiteral("Alle lesbaren Dokumente versiegeln? Ältere Versionen des Programms können den "
                              "Datenordner danach nicht mehr öffnen, und jeder Programmordner braucht die neue "
                              "Schlüsseldatei.");
    return QStringLiteral("Alle lesbaren Dokumente ohne Siegel schreiben? Wer den Schlüssel kennt, auch mit dem "
                          "Passwort zum Lesen, kann Dokumente dann unbemerkt ändern.");
}

QString FormatChangeDoneText(const KeyRenewalResult& result, const QStringList& unreadable, const QString& keyFile,
                             int newFormat)
{
    QString text = QStringLiteral("Die Dokumente sind umgestellt: %1 Dateien %2 geschrieben.\n")
                       .arg(result.renewed.size())
                       .arg(FormatName(newFormat));
    if (!unreadable.isEmpty())
        text += QStringLiteral("Nicht lesbar und unverändert geblieben:\n%1").arg(Listed(unreadable));
    return text + CopyNewKeyFileNote(keyFile) + u'\n';
}

QString RenewalUnreadableText(const QStringList& unreadable)
{
    return QStringLiteral("Diese Dateien lassen sich mit dem jetzigen Schlüssel nicht lesen; sie bleiben, wie sie "
                          "sind:\n%1")
        .arg(Listed(unreadable));
}

QString RemoveKeyFileBackupsQuestion()
{
    return QStringLiteral("Eine alte Sicherung der Schlüsseldatei ist vielleicht der einzige Schlüssel zu diesen "
                          "Dateien. Sollen die Sicherungen der Schlüsseldatei trotzdem gelöscht werden?");
}

QString RenewalQuestion()
{
    return QStringLiteral("Schlüssel erneuern und alle lesbaren Dokumente neu verschlüsseln?");
}

// The count includes files that already had their new bytes when Carry reached them.
QString RenewalDoneText(const KeyRenewalResult& result, const QStringList& unreadable, const QString& keyFile)
{
    QString text = QStringLiteral("Der Schlüssel ist erneuert: %1 Dateien neu verschlüsselt.\n").arg(result.renewed.size());
    if (!unreadable.isEmpty())
        text += QStringLiteral("Nicht lesbar und unverändert geblieben:\n%1").arg(Listed(unreadable));
    if (!result.removedBackups.isEmpty())
        text += QStringLiteral("Gelöschte Sicherungen der Schlüsseldatei:\n%1").arg(Listed(result.removedBackups));
    return text + CopyNewKeyFileNote(keyFile) + u'\n';
}

QString KeyRenewalFinishedNote(const KeyRenewalResult& result)
{
    QString note = result.formatChanged
        ? QStringLiteral("Die unterbrochene Umstellung der Dokumente wurde abgeschlossen (%1 Dokumente "
                         "im neuen Format).")
              .arg(result.renewed.size())
        : QStringLiteral("Die unterbrochene Erneuerung des Schlüssels wurde abgeschlossen "
                         "(%1 Dokumente unter dem neuen Schlüssel).")
              .arg(result.renewed.size());
    // Time may have passed between the interruption and the login that finished the work, so files
    // changed meanwhile are named here, on one line because the note is running text.
    if (!result.changed.isEmpty())
        note += QStringLiteral(" Inzwischen anderswo geändert und unverändert gelassen: %1.")
                    .arg(Native(result.changed).join(QStringLiteral(", ")));
    return note;
}

// Covers both a journal that cannot be parsed and one whose sealed key does not open with a login
// that matches its mark.
QString RenewalJournalDamagedMessage(const QString& journal)
{
    return QStringLiteral(
               "Das Protokoll der Schlüssel-Erneuerung %1 ist beschädigt: die unterbrochene Erneuerung "
               "lässt sich weder abschließen noch zurücknehmen, und in die Datenordner wird nichts "
               "geschrieben. Lassen Sie das Protokoll liegen und stellen Sie Programm- und Datenordner "
               "aus einer Sicherung von vor der Erneuerung wieder her.")
        .arg(QDir::toNativeSeparators(journal));
}

QString RenewalJournalOfAnotherKeyMessage(const QString& journal, const QString& keyFile)
{
    return QStringLiteral(
               "Die Schlüsseldatei %1 enthält weder den alten noch den neuen Schlüssel der "
               "unterbrochenen Erneuerung (Protokoll %2); sie lässt sich so nicht abschließen, und in "
               "die Datenordner wird nichts geschrieben. Legen Sie die Schlüsseldatei zurück, die bei "
               "der Erneuerung galt, oder die neue, und melden Sie sich erneut an.")
        .arg(QDir::toNativeSeparators(keyFile), QDir::toNativeSeparators(journal));
}

// Both closing texts end with this, because the new marks make RequireKeyMarkForWrite refuse a
// program folder that still has the old key file.
QString CopyNewKeyFileNote(const QString& keyFile)
{
    return QStringLiteral("Kopieren Sie die neue Schlüsseldatei %1 in jeden Programmordner, der diese "
                          "Datenordner benutzt; mit der alten Schlüsseldatei wird dort nichts mehr geschrieben.")
        .arg(QDir::toNativeSeparators(keyFile));
}

QString RenewalRefusedWhileEditedMessage(const QString& document)
{
    return QStringLiteral("Das Dokument %1 wird gerade bearbeitet; der Schlüssel kann erst erneuert werden, "
                          "wenn niemand mehr ein Dokument bearbeitet.")
        .arg(QDir::toNativeSeparators(document));
}

}  // namespace zh
