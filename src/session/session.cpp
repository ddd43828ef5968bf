/*
 * Holds the state of one run and hands it to the free functions that read, write and encrypt.
 * start sets the paths, takeLogin then fills in the role and keys, and the document operations
 * build on both through documentKeys, which bundles the members anew at each call. A key renewal
 * has two halves: carryOver works with the old keys and leaves the run as it is, and
 * takeRenewedKeyFile switches the run over afterwards. Secrets handed to the run are copied into
 * it and wiped at their source.
 */
#include "session/session.h"

#include "access/renewed_key_file.h"
#include "catalogue/catalogue_search.h"
#include "documents/document_files.h"
#include "documents/document_keys.h"
#include "documents/document_names.h"
#include "documents/entry_documents.h"
#include "documents/key_mark.h"
#include "documents/key_renewal.h"
#include "documents/memo_text.h"
#include "documents/sealed_document.h"
#include "platform/cp1252.h"
#include "platform/exclusive_lock.h"
#include "platform/file_error.h"
#include "platform/paths.h"
#include "platform/read_file.h"
#include "platform/secret_bytes.h"
#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zh {

namespace {

// Whether `folder` exists and lies in `root` or below it, links resolved.
bool IsFolderWithin(const QString& folder, const QString& root)
{
    const QFileInfo info(folder);
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a missing root refuses every
    // folder.
    if (!info.isDir() || canonicalRoot.isEmpty())
        return false;
    const QString relative = QDir(canonicalRoot).relativeFilePath(info.canonicalFilePath());
    // With the root /p, /p/data gives "data" and /q gives "../q". A folder "..x" in the root still
    // counts as inside, hence the slash in the test. On Windows a folder on another drive stays
    // absolute.
    return !QDir::isAbsolutePath(relative) && relative != u".." && !relative.startsWith(u"../");
}

}  // namespace

std::optional<QByteArray> StoredFormOfPassword(QStringView typed)
{
    Cp1252Encoding encoded = EncodeCp1252(typed);
    if (!encoded.ok()) {
        // What a failed encoding leaves behind may still be part of the password.
        WipeSecret(encoded.bytes);
        return std::nullopt;
    }
    return std::move(encoded.bytes);
}

void Session::start(const ProgramPaths& paths, const Settings& settings)
{
    ProgramFolder = paths.programFolder();
    KeyFile = paths.keyFile();
    DataDir = settings.dataDir;
    ImportDir = settings.importDir;
    CatalogueFile = settings.catalogueFile;
    BackupsKept = settings.backupsKept;
}

bool Session::liesInProgramFolder(const QString& folder) const
{
    return IsFolderWithin(folder, ProgramFolder);
}

std::optional<QString> Session::dataFolderRefusal(const QString& folder) const
{
    if (liesInProgramFolder(folder))
        return std::nullopt;
    // A folder that does not exist gets this text too, because liesInProgramFolder tests both
    // conditions.
    return QStringLiteral("Das Datenverzeichnis muss in %1 liegen.")
        .arg(QDir::toNativeSeparators(ProgramFolder));
}

std::optional<QString> Session::newDataFolderPath(const QString& typed) const
{
    QString name = typed;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An absolute path is made relative first and then passes the same checks as a typed name:
    // with the program in /p, /p/data becomes "data".
    if (QDir::isAbsolutePath(name))
        name = QDir(ProgramFolder).relativeFilePath(name);
    // Doubled and trailing slashes drop out: "a//b/" gives a and b.
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    for (const QString& part : parts) {
        // The program folder's own absolute path has become "." above and is refused here.
        if (part == u"." || FileNameProblem(part))
            return std::nullopt;
    }
    const QString folder = ProgramFolder + parts.join(QLatin1Char('/'));
    // Only the last folder is made: its parent must exist, in the program folder.
    if (!liesInProgramFolder(QFileInfo(folder).path()))
        return std::nullopt;
    return folder;
}

void Session::useDataFolder(const QString& folder)
{
    // DataDir comes first because the catalogue's path is built from it. CatalogueRead keeps the
    // old folder's entries until loadCatalogue runs again.
    DataDir = WithTrailingSeparator(QDir::toNativeSeparators(folder));
    CatalogueFile = DataDir + QStringLiteral("content.txt");
}

std::optional<KeyFileContents> Session::readKeyFile() const
{
    return ReadKeyFile(KeyFile);
}

Unlocked Session::unlock(const KeyFileContents& stored, QString& typed) const
{
    std::optional<QByteArray> password = StoredFormOfPassword(typed);
    // Wiped before the result is tested, so that the typed text is gone even when it could not be
    // encoded.
    WipeSecret(typed);
    if (!password)
        return {};
    // Clears the encoded password on every way out, also when UnlockKeyFile throws.
    WipeOnExit wipe(*password);
    return UnlockKeyFile(stored, *password, KeyFile);
}

std::optional<QString> Session::finishPendingRenewal(QByteArray& keySequence) const
{
    if (!KeyRenewalPending(KeyFile))
        return std::nullopt;
    FinishedRenewal finished = FinishKeyRenewal(KeyFile, keySequence);
    // Moving the new sequence in would let go of the old bytes without clearing them, so they are
    // wiped first.
    WipeSecret(keySequence);
    keySequence = std::move(finished.keySequence);
    return KeyRenewalFinishedNote(finished.result);
}

void Session::takeLogin(Unlocked& unlocked, const KeyFileContents& stored, bool renewed)
{
    Role = int(unlocked.role);
    KeySequence.assign(unlocked.keySequence);
    WipeSecret(unlocked.keySequence);
    KeyFileFormatRead = stored.format();
    DocumentFormat = stored.documentFormat();
    SigningPublicKey = stored.signingPublicKey().toByteArray();
    SigningSeed.assign(unlocked.signingSeed);
    WipeSecret(unlocked.signingSeed);
    // A login with the old passwords read the key file the renewal then replaced.
    KeyFileDigestRead = renewed ? KeyFileDigest(KeyFile).value_or(QByteArray()) : stored.digest;
    // Equal digests mean that `stored` is still the file in place and that what was taken from it
    // above holds. Otherwise format and signing key are read again.
    if (renewed && KeyFileDigestRead != stored.digest)
        takeFormatOfKeyFileInPlace();
}

void Session::takeFormatOfKeyFileInPlace()
{
    std::optional<KeyFileContents> now;
    try {
        // A FileError here does not undo the login: `now` stays empty, and the run keeps the
        // format and signing keys it took from `stored`.
        now = ReadKeyFile(KeyFile);
    } catch (const FileError&) {
    }
    if (!now)
        return;
    // The seed the login opened signs only for the public key it belongs to;
    // a new signing key needs a login with the new key file.
    if (now->signingPublicKey() != QByteArrayView(SigningPublicKey))
        SigningSeed.assign(QByteArrayView());
    // The public key may change only after the comparison above, which needs the one from the
    // login.
    DocumentFormat = now->documentFormat();
    SigningPublicKey = now->signingPublicKey().toByteArray();
    KeyFileFormatRead = now->format();
    // Only the format and the public key were wanted; the secrets that were read with them are
    // cleared.
    WipeSecret(now->keySequence);
    now->pass.wipe();
}

UnlockResult Session::checkUnlock(QString& typed) const
{
    std::optional<QByteArray> password = StoredFormOfPassword(typed);
    WipeSecret(typed);
    // Such a password is refused without looking at the key file.
    if (!password)
        return UnlockResult::Refused;
    WipeOnExit wipe(*password);
    return CheckUnlock(KeyFile, *password, AccessRole(Role), KeySequence.view());
}

void Session::checkKeyMark(const QString& dataDir) const
{
    // The folder is an argument so that one chosen at run time can be checked before useDataFolder
    // switches to it.
    CheckKeyMark(dataDir, KeySequence.view(), DocumentFormat, KeyFile);
}

void Session::checkKeyMarkForWrite() const
{
    RequireKeyMarkForWrite(DataDir, KeySequence.view(), DocumentFormat, KeyFile);
}

KeyRenewalPlan Session::planKeyRenewal() const
{
    return PlanKeyRenewal(KeyFile, DataDir, CatalogueFile, documentKeys());
}

namespace {

// A new signing key for a key file of sealed documents.
std::optional<DocumentSigning> NewSigning(int documentFormat)
{
    // Each call for format 2 makes a different seed, so the result must be kept for both the key
    // file and the documents.
    if (documentFormat != 2)
        return std::nullopt;
    return DocumentSigning{documentFormat, NewSigningSeed()};
}

}  // namespace

RenewedKeyFile Session::makeRenewedKeyFile(const Tpass& pass) const
{
    // Before a login no format has been read, and Plain stands in.
    return MakeRenewedKeyFile(pass, KeyFileFormatRead.value_or(KeyFileFormat::Plain), KeyFile,
                              kDefaultKeyDerivationCost, NewSigning(DocumentFormat));
}

RenewedKeyFile Session::makeConvertedKeyFile(const Tpass& pass, int documentFormat,
                                             KeyDerivationCost cost) const
{
    // NewSigning gets the target format, not the run's own: a change from 1 to 2 makes a signing
    // key, one from 2 to 1 gives none.
    return MakeConvertedKeyFile(KeySequence.view(), pass, KeyFile, NewSigning(documentFormat), cost);
}

KeyRenewalResult Session::carryOver(const KeyRenewalRequest& request, const RenewedKeyFile& renewed) const
{
    const QByteArray seed = renewed.signing ? renewed.signing->signingSeed : QByteArray();
    const QByteArray publicKey = renewed.signing ? SigningPublicKeyOf(seed) : QByteArray();
    const DocumentKeys to{renewed.keySequence, renewed.signing ? renewed.signing->documentFormat : 1,
                          publicKey, seed};
    // documentKeys() must still give the old keys here, so takeRenewedKeyFile may only follow this
    // call.
    return RenewKey(request, documentKeys(), to, renewed.bytes);
}

void Session::takeRenewedKeyFile(RenewedKeyFile& renewed)
{
    KeySequence.assign(renewed.keySequence);
    DocumentFormat = renewed.signing ? renewed.signing->documentFormat : 1;
    SigningSeed.assign(renewed.signing ? QByteArrayView(renewed.signing->signingSeed) : QByteArrayView());
    SigningPublicKey = renewed.signing ? SigningPublicKeyOf(renewed.signing->signingSeed) : QByteArray();
    // Wiped only now, because the signing seed is read twice above.
    renewed.wipe();
    // Taken from the disk, so the new key file must be in place before this method runs. A digest
    // that cannot be had is stored as empty.
    KeyFileDigestRead = KeyFileDigest(KeyFile).value_or(QByteArray());
}

KeyRenewalResult Session::renewKey(const KeyRenewalRequest& request, const Tpass& pass)
{
    RenewedKeyFile renewed = makeRenewedKeyFile(pass);
    KeyRenewalResult result;
    // When carrying over fails, the run keeps its old keys and only the new secrets are cleared.
    try {
        result = carryOver(request, renewed);
    } catch (...) {
        renewed.wipe();
        throw;
    }
    takeRenewedKeyFile(renewed);
    return result;
}

const Catalogue& Session::loadCatalogue()
{
    CatalogueRead = ReadCatalogue(CatalogueFile);
    // The reference is to the member, so a later load changes what an earlier caller holds.
    return CatalogueRead;
}

SearchEntries Session::searchEntries() const
{
    SearchEntries result;
    result.entries = SearchEntriesOf(CatalogueRead);
    // places[i] must belong to entries[i], so this walk has to keep the order of SearchEntriesOf.
    // Two headings with 2 and 1 entries give (0,0), (0,1), (1,0).
    for (int h = 0; h < int(CatalogueRead.headings.size()); ++h)
        for (int e = 0; e < int(CatalogueRead.headings[std::size_t(h)].entries.size()); ++e)
            result.places.emplace_back(h, e);
    return result;
}

QStringList Session::entryDocuments(const QByteArray& file) const
{
    return EntryTabCaptions(DataDir, DecodeCp1252(file));
}

QString Session::documentPath(const QString& name) const
{
    // Plain joining is enough because DataDir ends with the separator. Whether the file exists is
    // not checked.
    return DataDir + name;
}

std::optional<QString> Session::findDocument(const QString& name) const
{
    return FindDocumentFile(DataDir, name);
}

ReadDocument Session::showDocument(const QString& path)
{
    // The stamp of exactly these bytes is what a save checks the file against.
    StampedBytes read = [&] {
        try {
            return ReadStampedFile(path, qint64(kMaxMemoStoredBytes));
        } catch (const FileReadError& error) {
            // The size is asked for again and may have changed since the read failed; if no
            // refusal comes of it, the read error itself goes on.
            const std::optional<QString> refusal = error.failure() == ReadFailure::TooLarge
                ? TooLargeStoredForMemo(QFileInfo(path).size(), path)
                : std::nullopt;
            if (!refusal)
                throw;
            throw FileError(*refusal, 0);
        }
    }();
    ReadDocument document;
    StoredDocumentText stored = ReadStoredDocument(read.bytes, documentKeys(), path);
    document.text = std::move(stored.text);
    read.bytes = QByteArray();  // only the stamp is needed from here on, and the text needs the room
    if (const std::optional<QString> refusal = TooLargeForMemo(document.text, path))
        throw FileError(*refusal, 0);
    document.stamp = read.stamp;
    // The members change only after the checks that can throw, so a refused document leaves the
    // one shown before in place.
    CurrentFile = path;
    ShownStamp = read.stamp;
    ShownNote = std::move(stored.note);
    return document;
}

QByteArray Session::encrypt(const DocumentText& text, const QString& path) const
{
    return StoredDocumentBytes(text, documentKeys(), path);
}

void Session::createEmptyDocument(const QString& path) const
{
    // The path goes in twice: as the file to make and as the name a sealed document records.
    WriteNewDocument(path, EmptyDocumentBytes(documentKeys(), path));
}

bool Session::renameDocument(const QString& from, const QString& to) const
{
    checkKeyMarkForWrite();
    // A document of lines does not record its name, so moving the file is enough.
    if (!documentKeys().sealed())
        return QFile::rename(from, to);  // never replaces an existing file
    if (!QFileInfo(from).isFile())
        return false;
    const StampedBytes read = ReadStampedFile(from);
    // The decrypted text lives only inside the lambda; what leaves it is encrypted again.
    QByteArray bytes = [&] {
        const DocumentText text = ReadStoredDocument(read.bytes, documentKeys(), from).text;
        return encrypt(text, to);
    }();
    try {
        // The new file is written before the old one goes, so that a failure in between leaves the
        // document under at least one name.
        WriteNewDocument(to, bytes);
    } catch (const FileExistsError&) {
        return false;
    }
    // Under the folder's short lock, as every writer: a version saved
    // meanwhile under the old name stays, and the copy made of the older one goes again.
    bool removed = false;
    try {
        const ExclusiveLock lock(FolderLockPath(from), kShortLockWait, from);
        const std::optional<DocumentStamp> now = CurrentStamp(from);
        removed = now && SameStamp(*now, read.stamp) && QFile::remove(from);
    } catch (...) {
        // The old file was not removed when this is reached, so the copy goes again; otherwise the
        // document would exist under both names.
        QFile::remove(to);
        throw;
    }
    if (!removed)
        QFile::remove(to);
    return removed;
}

std::optional<DocumentSigning> Session::signingToKeep() const
{
    // Tests the public key and not the seed, since a login may hold no seed; it then gets the
    // format with an empty one.
    if (SigningPublicKey.isEmpty())
        return std::nullopt;
    // This copy lies outside the locked pages, and clearing it is up to the caller.
    return DocumentSigning{DocumentFormat, SigningSeed.view().toByteArray()};
}

}  // namespace zh
