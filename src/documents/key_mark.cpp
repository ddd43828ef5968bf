#include "documents/key_mark.h"

#include "documents/document_names.h"
#include "documents/document_rekey.h"
#include "documents/sealed_document.h"
#include "platform/atomic_file.h"
#include "platform/exclusive_lock.h"
#include "platform/read_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sodium.h>

#include <algorithm>
#include <cerrno>

namespace zh {
namespace {

constexpr QByteArrayView kMagic = "Zettelhort-Schluesselmarke 1";
// Sealed documents: a magic that programs knowing only documents of lines refuse.
constexpr QByteArrayView kSealedMagic = "Zettelhort-Schluesselmarke 2";
constexpr QByteArrayView kRenewing = "Erneuerung laeuft";
// Keeps this check value apart from every other use of the key sequence.
constexpr QByteArrayView kContext = "zettelhort key mark of the documents' key sequence v1";
constexpr qint64 kKeyMarkReadLimit = 64 << 10;

QByteArray Serialize(const StoredKeyMark& mark)
{
    const QByteArrayView magic = mark.documentFormat == 2 ? kSealedMagic : kMagic;
    QByteArray bytes = magic.toByteArray() + "\r\n" + mark.mark.toHex() + "\r\n" + mark.keyFile.toUtf8() + "\r\n";
    if (mark.renewing)
        bytes += kRenewing.toByteArray() + "\r\n";
    return bytes;
}

// The first test of a folder looks at this many documents at most, and at
// most this much of each: enough to tell another key (a few hundred bytes
// do), and a first save into a large folder stays quick.
constexpr int kMarkTestDocuments = 64;
constexpr qint64 kMarkTestBytes = qint64(1) << 20;

// The documents the first write tests: those directly in the folder first,
// then those in its subfolders (whose documents the renewal would reach too),
// up to kMarkTestDocuments. Links to folders are not followed.
QStringList DocumentsToTest(const QString& dataDir)
{
    const QStringList pattern{QLatin1Char('*') + kDocumentExtension};
    const QDir folder(dataDir);
    QStringList found;
    for (const QString& name : folder.entryList(pattern, QDir::Files | QDir::Hidden, QDir::Name)) {
        if (found.size() == kMarkTestDocuments)
            return found;
        found.append(folder.filePath(name));
    }
    QDirIterator below(dataDir, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (below.hasNext() && found.size() < kMarkTestDocuments) {
        const QDir sub(below.next());
        for (const QString& name : sub.entryList(pattern, QDir::Files | QDir::Hidden, QDir::Name)) {
            if (found.size() == kMarkTestDocuments)
                break;
            found.append(sub.filePath(name));
        }
    }
    return found;
}

// The document's first kMarkTestBytes, cut after its last whole line: the
// cipher stream runs on across lines, so a start decrypts as the whole does.
// Nothing when it cannot be read.
std::optional<QByteArray> DocumentStart(const QString& path)
{
    QFile file(path);
    // Only a regular file: opening a FIFO would wait for a writer.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray start = file.read(kMarkTestBytes);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (start.size() == kMarkTestBytes && !file.atEnd()) {
        const qsizetype lastBreak = std::max(start.lastIndexOf('\n'), start.lastIndexOf('\r'));
        start.truncate(lastBreak < 0 ? 0 : lastBreak + 1);
    }
    return start;
}

// The first document of the folder or its subfolders that another key wrote,
// or that is stored in the other format, or nothing. A file that has not even
// the form of a document (a placeholder, a damaged file), or a real text with
// an odd byte, does not count, nor does one that cannot be read.
std::optional<QString> DocumentOfAnotherKey(const QString& dataDir, QByteArrayView keySequence, int documentFormat)
{
    const std::string_view key(keySequence.data(), std::size_t(keySequence.size()));
    for (const QString& path : DocumentsToTest(dataDir)) {
        const std::optional<QByteArray> stored = DocumentStart(path);
        if (!stored || stored->isEmpty())
            continue;
        if (StartsAsSealedDocument(*stored) != (documentFormat == 2))
            return path;
        if (documentFormat == 2)
            continue;  // whether it checks is each reader's test
        const DocumentCheck check =
            CheckDocumentReadable(std::string_view(stored->constData(), std::size_t(stored->size())), key);
        if (check.looksLikeAnotherKey())
            return path;
    }
    return std::nullopt;
}

// The refusal of a mark that is not this key sequence's or not this format's.
void RefuseMismatch(const StoredKeyMark& stored, const QString& dataDir, QByteArrayView keySequence,
                    int documentFormat, const QString& keyFile)
{
    if (stored.mark != KeyMarkOf(keySequence))
        throw KeyMarkMismatchError(KeyMarkMismatchMessage(keyFile, dataDir, stored.keyFile), 0);
    if (stored.documentFormat != documentFormat)
        throw KeyMarkMismatchError(KeyMarkFormatMismatchMessage(keyFile, dataDir, stored), 0);
}

}  // namespace

QString KeyMarkPath(const QString& dataDir)
{
    return QDir(dataDir).filePath(kKeyMarkFileName);
}

QByteArray KeyMarkOf(QByteArrayView keySequence)
{
    unsigned char key[crypto_generichash_KEYBYTES];
    crypto_generichash(key, sizeof key, reinterpret_cast<const unsigned char*>(keySequence.data()),
                       std::size_t(keySequence.size()), nullptr, 0);
    QByteArray mark(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char*>(mark.data()), std::size_t(mark.size()),
                       reinterpret_cast<const unsigned char*>(kContext.data()), std::size_t(kContext.size()),
                       key, sizeof key);
    sodium_memzero(key, sizeof key);
    return mark;
}

std::optional<StoredKeyMark> ReadKeyMark(const QString& dataDir)
{
    const QString path = KeyMarkPath(dataDir);
    QByteArray bytes;
    try {
        bytes = ReadWholeFile(path, kKeyMarkReadLimit);
    } catch (const FileReadError& error) {
        // No mark, also where the data folder is no folder: the write will say what is wrong.
        if (error.failure() == ReadFailure::Missing || error.osError() == ENOTDIR)
            return std::nullopt;
        throw;
    }
    const QList<QByteArray> lines = bytes.split('\n');
    const auto line = [&](qsizetype i) { return i < lines.size() ? lines[i].trimmed() : QByteArray(); };
    StoredKeyMark mark;
    mark.mark = QByteArray::fromHex(line(1));
    mark.keyFile = QString::fromUtf8(line(2));
    mark.renewing = line(3) == kRenewing;
    mark.documentFormat = line(0) == kSealedMagic ? 2 : 1;
    if ((line(0) != kMagic && line(0) != kSealedMagic) || mark.mark.size() != crypto_generichash_BYTES)
        throw FileError(KeyMarkDamagedMessage(path), 0);
    return mark;
}

void WriteKeyMark(const QString& dataDir, const StoredKeyMark& mark)
{
    WriteFileAtomically(KeyMarkPath(dataDir), Serialize(mark));
}

bool CreateKeyMark(const QString& dataDir, const StoredKeyMark& mark)
{
    try {
        CreateFileAtomically(KeyMarkPath(dataDir), Serialize(mark));
        return true;
    } catch (const FileExistsError&) {
        return false;
    }
}

QString KeyMarkMismatchMessage(const QString& keyFile, const QString& dataDir, const QString& markKeyFile)
{
    return QStringLiteral("Die Schlüsseldatei %1 gehört nicht zum Datenordner %2: seine Dokumente sind mit einem "
                          "anderen Schlüssel verschlüsselt. Kopieren Sie die Schlüsseldatei %3 an die Stelle "
                          "von %1; bis dahin wird nichts in den Datenordner geschrieben.")
        .arg(QDir::toNativeSeparators(keyFile), QDir::toNativeSeparators(dataDir),
             QDir::toNativeSeparators(markKeyFile));
}

QString KeyMarkFormatMismatchMessage(const QString& keyFile, const QString& dataDir, const StoredKeyMark& mark)
{
    const QString stored = mark.documentFormat == 2
        ? QStringLiteral("versiegelt (jedes Dokument vom Autor signiert)")
        : QStringLiteral("im Format der Zeilen, nicht versiegelt");
    QString text = QStringLiteral("Die Dokumente im Datenordner %1 sind %2 gespeichert; die Schlüsseldatei %3 ist "
                                  "für das andere Format. ")
                       .arg(QDir::toNativeSeparators(dataDir), stored, QDir::toNativeSeparators(keyFile));
    // The same file: it was converted after this run's login.
    if (QDir::toNativeSeparators(keyFile) == mark.keyFile)
        return text + QStringLiteral("Sie wurde nach Ihrer Anmeldung umgestellt: melden Sie sich erneut an; bis "
                                     "dahin wird nichts in den Datenordner geschrieben.");
    return text + QStringLiteral("Kopieren Sie die Schlüsseldatei %1 an die Stelle von %2; bis dahin wird nichts "
                                 "in den Datenordner geschrieben.")
                      .arg(mark.keyFile, QDir::toNativeSeparators(keyFile));
}

QString KeyRenewalUnderWayMessage(const QString& dataDir)
{
    return QStringLiteral(
               "Im Datenordner %1 wird gerade der Schlüssel erneuert; bis die Erneuerung "
               "abgeschlossen ist, wird darin nichts gelesen oder geschrieben. Eine unterbrochene "
               "Erneuerung schließt die nächste Anmeldung in dem Programmordner ab, der sie begann.")
        .arg(QDir::toNativeSeparators(dataDir));
}

QString DocumentsOfAnotherKeyMessage(const QString& keyFile, const QString& dataDir, const QString& document)
{
    return QStringLiteral("Die Dokumente im Datenordner %1 gehören nicht zur Schlüsseldatei %2: %3 lässt "
                          "sich damit nicht lesen. Es wird nichts geschrieben.")
        .arg(QDir::toNativeSeparators(dataDir), QDir::toNativeSeparators(keyFile),
             QDir::toNativeSeparators(document));
}

QString KeyMarkDamagedMessage(const QString& path)
{
    return QStringLiteral("Die Schlüsselmarke %1 ist beschädigt").arg(QDir::toNativeSeparators(path));
}

void CheckKeyMark(const QString& dataDir, QByteArrayView keySequence, int documentFormat, const QString& keyFile)
{
    const std::optional<StoredKeyMark> stored = ReadKeyMark(dataDir);
    if (stored)
        RefuseMismatch(*stored, dataDir, keySequence, documentFormat, keyFile);
    // Half of the documents may be under the new key already.
    if (stored && stored->renewing)
        throw FileError(KeyRenewalUnderWayMessage(dataDir), 0);
}

void RequireKeyMarkForWrite(const QString& dataDir, QByteArrayView keySequence, int documentFormat,
                            const QString& keyFile)
{
    std::optional<StoredKeyMark> stored = ReadKeyMark(dataDir);
    if (!stored) {
        std::optional<QString> foreign;
        try {
            const ExclusiveLock lock(FolderLockPath(KeyMarkPath(dataDir)), kShortLockWait);
            foreign = DocumentOfAnotherKey(dataDir, keySequence, documentFormat);
            if (!foreign
                && CreateKeyMark(dataDir,
                                 {KeyMarkOf(keySequence), QDir::toNativeSeparators(keyFile), false, documentFormat}))
                return;
            if (!foreign)
                stored = ReadKeyMark(dataDir);  // another program marked it meanwhile
        } catch (const FileError&) {
            // The folder cannot be marked now (no lock, a full disk): the
            // write itself goes on and reports its own failure; the next
            // write tries again.
            return;
        }
        if (foreign)
            throw FileError(DocumentsOfAnotherKeyMessage(keyFile, dataDir, *foreign), 0);
        if (!stored)
            throw FileError(KeyMarkDamagedMessage(KeyMarkPath(dataDir)), 0);
    }
    if (stored->renewing)
        throw FileError(KeyRenewalUnderWayMessage(dataDir), 0);
    RefuseMismatch(*stored, dataDir, keySequence, documentFormat, keyFile);
}

}  // namespace zh
