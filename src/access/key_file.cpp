/*
 * Reads and writes the key file: the plain layout is handled here, the protected one goes through
 * ParseProtectedKeyFile and SerializeProtectedKeyFile. Reading tests for a missing path first,
 * loads the bytes, and then chooses the layout by how they start. A plain file is walked in the
 * order in which PlainKeyFileBytes lays it out, so the two must change together. Both writers end
 * in WriteKeyFileBytes, which replaces the file atomically and wipes the buffer.
 */
#include "access/key_file.h"

#include "platform/atomic_file.h"
#include "platform/path_status.h"
#include "platform/read_file.h"
#include "platform/secret_bytes.h"
#include "platform/secure_random.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zh {

namespace {

// The format's constants: the five filler-run lengths, and the masks of the
// read, author and administrator passwords. A file written with other values
// cannot be read.
constexpr std::array<int, 5> kFillerRuns = {23, 41, 17, 29, 11};
// Indexed like Tpass::Passwords. The key sequence is stored with mask 0, which leaves its bytes as
// they are.
constexpr std::array<unsigned char, 3> kPasswordMasks = {0x5C, 0xA3, 0x36};
// Filler bytes are drawn from 0 to 254, never 255.
constexpr unsigned char kFillerMax = 254;

// The longest file up to the end of the administrator password; what
// follows it is never looked at.
constexpr int kMostBytesRead =
    kFillerRuns[0] + kFillerRuns[1] + kFillerRuns[2] + kFillerRuns[3] + 4 * (1 + kMaxKeyFileValueLength);

[[noreturn]] void ThrowEndOfFile()
{
    throw KeyFileError("Versuch hinter dem Dateiende zu lesen");
}

[[noreturn]] void ThrowSystemError(int error)
{
    // A read-only file system is reported as refused access too. The errno stays in the exception
    // beside the text.
    if (error == EACCES || error == EPERM || error == EROFS)
        throw KeyFileError(QStringLiteral("Dateizugriff verweigert"), error);
    if (error == ENOSPC)
        throw KeyFileError(QStringLiteral("Zu wenig Speicherplatz"), error);
    throw KeyFileError(QStringLiteral("E/A-Fehler %1").arg(error), error);
}

QString NotRegularKeyFileMessage(const QString& path)
{
    return QStringLiteral("Die Schlüsseldatei %1 ist keine gewöhnliche Datei")
        .arg(QDir::toNativeSeparators(path));
}

// The file's bytes, with the key file's errors. A path that something
// occupies but that is no regular file to read (a folder, FIFO, device, or a
// link to nothing) is refused by name: taken for missing, it would start the
// first start and write a new key sequence.
QByteArray ReadKeyFileBytes(const QString& path)
{
    try {
        return ReadWholeFile(path, kKeyFileReadLimit);
    } catch (const FileReadError& error) {
        switch (error.failure()) {
        // Both callers test KeyFileMissing first, so Missing here means a link to nothing, or a
        // file that vanished in between.
        case ReadFailure::Missing:
        case ReadFailure::NotRegular: throw KeyFileError(NotRegularKeyFileMessage(path), error.osError());
        case ReadFailure::TooLarge:
            throw KeyFileError(QStringLiteral("Die Schlüsseldatei %1 ist größer als %2")
                                   .arg(QDir::toNativeSeparators(path), SizeLimitText(kKeyFileReadLimit)),
                               0);
        // A short read is reported as EIO and so gets the "E/A-Fehler" text.
        case ReadFailure::Incomplete: ThrowSystemError(EIO);
        case ReadFailure::NotOpened:
            if (error.osError() == ELOOP)  // a circle of links
                throw KeyFileError(NotRegularKeyFileMessage(path), error.osError());
            break;
        case ReadFailure::ReadFailed: break;
        }
        // Reached by the failures that break out of the switch; their errno picks the text, so
        // EACCES gives "Dateizugriff verweigert".
        ThrowSystemError(error.osError());
    }
}

// Walks through the bytes read; running past their end is the error of a
// file that ends too early.
class FieldReader {
public:
    explicit FieldReader(const QByteArray& bytes) : bytes_(bytes) {}

    void skip(int count)
    {
        need(count);
        pos_ += count;
    }

    // Takes a length byte and then that many bytes, XORed with `mask`, which undoes the same XOR
    // in AppendValue. With mask 0x5C, the stored bytes 02 3D 3E give "ab". A length of 0 gives an
    // empty value.
    QByteArray value(unsigned char mask)
    {
        need(1);
        // Goes through unsigned char because, where char is signed, a length of 200 would become
        // -56 and pass need().
        const int length = static_cast<unsigned char>(bytes_[pos_++]);
        need(length);
        QByteArray result(length, '\0');
        for (int i = 0; i < length; ++i)
            result[i] = char(static_cast<unsigned char>(bytes_[pos_ + i]) ^ mask);
        pos_ += length;
        return result;
    }

private:
    void need(int count) const
    {
        // Compares with what is left: at position 7 of 10 bytes, 3 more pass and 4 throw. Every
        // advance is tested first, so pos_ stays within the buffer.
        if (bytes_.size() - pos_ < count)
            ThrowEndOfFile();
    }

    // A reference, not a copy, so the buffer must outlive the reader and be wiped only after the
    // last read.
    const QByteArray& bytes_;
    qsizetype pos_ = 0;
};

// `value` may hold at most 255 bytes. A value of 256 would store the length 0, and a reader would
// then take its bytes for filler.
void AppendValue(QByteArray& out, const QByteArray& value, unsigned char mask)
{
    out.append(char(value.size()));
    for (char c : value)
        out.append(char(static_cast<unsigned char>(c) ^ mask));
}

// `run` is an index into kFillerRuns, not a length. Reading skips the filler by count and does not
// look at its bytes.
void AppendFiller(QByteArray& out, int run)
{
    out.append(SecureRandomBytes(kFillerRuns[std::size_t(run)], 0, kFillerMax));
}

// A file that starts as a protected one is parsed as one; its damage is named.
KeyFileContents ReadProtectedKeyFile(const QString& path, const QByteArray& bytes)
{
    KeyFileContents contents;
    contents.protectedFile = ParseProtectedKeyFile(bytes);
    if (!contents.protectedFile)
        throw KeyFileError(ProtectedKeyFileDamagedMessage(path), 0);
    return contents;
}

// Replaces the key file with `bytes` and wipes them, also when it fails.
void WriteKeyFileBytes(const QString& path, QByteArray& bytes)
{
    try {
        WriteFileAtomically(path, bytes, FileAccess::OwnerOnly);
    } catch (const FileError& error) {
        WipeSecret(bytes);
        // With an errno the user sees the key file's own wording; without one the text of the
        // FileError is passed on.
        if (error.osError() != 0)
            ThrowSystemError(error.osError());
        throw KeyFileError(error.text(), 0);
    }
    WipeSecret(bytes);
}

}  // namespace

bool KeyFileMissing(const QString& path)
{
    return NothingAtPath(path);
}

std::optional<QString> NoKeyFileThereMessage(const QString& path)
{
    const QFileInfo there(path);
    // isFile() follows links, so a link to a regular file is accepted like the file itself.
    if (KeyFileMissing(path) || there.isFile())
        return std::nullopt;
    if (there.isSymLink() && !there.exists())
        return QStringLiteral("Die Schlüsseldatei %1 ist eine Verknüpfung, die ins Leere zeigt")
            .arg(QDir::toNativeSeparators(path));
    return NotRegularKeyFileMessage(path);
}

QByteArray NewKeySequence()
{
    return SecureRandomBytes(kNewKeySequenceLength, 1, 254);
}

namespace {

// ReadKeyFile and KeyFileDigest must both use this digest over the whole file, or an unchanged
// file would compare as changed.
QByteArray DigestOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

}  // namespace

std::optional<KeyFileContents> ReadKeyFile(const QString& path)
{
    if (KeyFileMissing(path))
        return std::nullopt;

    QByteArray bytes = ReadKeyFileBytes(path);
    if (StartsAsProtectedKeyFile(bytes)) {
        KeyFileContents contents = ReadProtectedKeyFile(path, bytes);
        contents.digest = DigestOf(bytes);
        return contents;
    }
    KeyFileContents contents;
    // Taken before the parsing, since both ways out of it wipe the bytes.
    contents.digest = DigestOf(bytes);
    try {
        FieldReader reader(bytes);
        reader.skip(kFillerRuns[0]);
        contents.keySequence = reader.value(0);
        // After the key sequence come the runs of 41, 17 and 29 filler bytes, each followed by one
        // password. With all values empty, the shortest file accepted is 23 + 41 + 17 + 29 + 4 =
        // 114 bytes; the fifth run is not required.
        for (std::size_t i = 0; i < 3; ++i) {
            reader.skip(kFillerRuns[i + 1]);
            contents.pass.Passwords[i] = reader.value(kPasswordMasks[i]);
        }
    } catch (...) {
        // A file that ends early may already have given the key sequence and some passwords, so
        // these are wiped along with the buffer before the error goes on.
        WipeSecret(bytes);
        WipeSecret(contents.keySequence);
        contents.pass.wipe();
        throw;
    }
    WipeSecret(bytes);
    return contents;
}

std::optional<QByteArray> KeyFileDigest(const QString& path)
{
    if (KeyFileMissing(path))
        return std::nullopt;
    QByteArray bytes = ReadKeyFileBytes(path);
    QByteArray digest = DigestOf(bytes);
    WipeSecret(bytes);
    return digest;
}

QString ProtectedKeyFileDamagedMessage(const QString& path)
{
    return QStringLiteral("Die Schlüsseldatei %1 ist beschädigt").arg(QDir::toNativeSeparators(path));
}

bool IsKeyFileVersion2(const KeyFileContents& stored)
{
    return stored.protectedFile && stored.protectedFile->version == 2;
}

QString SealedKeyFileStaysProtectedMessage(const QString& path)
{
    return QStringLiteral("Die Schlüsseldatei %1 gehört zu versiegelten Dokumenten: eine ungeschützte "
                          "Schlüsseldatei kann den Signaturschlüssel nicht tragen. \"zettelhort-cli convert "
                          "--format 1\" schreibt die Dokumente zuerst wieder ohne Siegel.")
        .arg(QDir::toNativeSeparators(path));
}

QByteArray PlainKeyFileBytes(const Tpass& pass, const QByteArray& keySequence)
{
    QByteArray out;
    // Room for the largest file, 110 + 4 * 256 + 11 = 1145 bytes, so that appending does not
    // reallocate and leave secrets behind in freed memory.
    out.reserve(kMostBytesRead + kFillerRuns[4]);
    AppendFiller(out, 0);
    AppendValue(out, keySequence, 0);
    for (std::size_t i = 0; i < 3; ++i) {
        AppendFiller(out, int(i + 1));
        AppendValue(out, pass.Passwords[i], kPasswordMasks[i]);
    }
    AppendFiller(out, 4);
    return out;
}

void WriteProtectedKeyFile(const QString& path, const ProtectedKeyFile& file)
{
    QByteArray bytes = SerializeProtectedKeyFile(file);
    WriteKeyFileBytes(path, bytes);
}

QByteArray WriteKeyFile(const QString& path, const Tpass& pass, const QByteArray& currentKeySequence,
                        bool renew)
{
    // Tested here because AppendValue stores the length in one byte without checking it.
    for (const QByteArray& password : pass.Passwords) {
        if (password.size() > kMaxKeyFileValueLength)
            throw KeyFileError(PasswordTooLongMessage(), 0);
    }
    // With `renew` the current key sequence is not written, so its length does not matter.
    if (!renew && currentKeySequence.size() > kMaxKeyFileValueLength)
        throw KeyFileError(KeySequenceTooLongMessage(), 0);

    QByteArray keySequence = renew ? NewKeySequence() : currentKeySequence;
    QByteArray out = PlainKeyFileBytes(pass, keySequence);
    try {
        WriteKeyFileBytes(path, out);
    } catch (...) {
        // Only a renewed sequence was made here and is of no use after a failed write; otherwise
        // it is the caller's, which stays in force.
        if (renew)
            WipeSecret(keySequence);
        throw;
    }
    return keySequence;
}

}  // namespace zh
