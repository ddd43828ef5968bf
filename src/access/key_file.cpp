#include "access/key_file.h"

#include "access/secret_bytes.h"
#include "platform/atomic_file.h"
#include "platform/secure_random.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace zh {

namespace {

// The format's constants: the five filler-run lengths, and the masks of the
// read, author and administrator passwords. A file written with other values
// cannot be read.
constexpr std::array<int, 5> kFillerRuns = {23, 41, 17, 29, 11};
constexpr std::array<unsigned char, 3> kPasswordMasks = {0x5C, 0xA3, 0x36};
// Filler bytes are drawn from 0 to 254, never 255.
constexpr unsigned char kFillerMax = 254;

// Nothing after the administrator password is read.
constexpr int kMostBytesRead =
    kFillerRuns[0] + kFillerRuns[1] + kFillerRuns[2] + kFillerRuns[3] + 4 * (1 + kMaxKeyFileValueLength);
// A protected file is read whole, and one byte more shows that it is too long.
constexpr int kReadLimit = std::max(kMostBytesRead, kProtectedKeyFileSize + 1);

[[noreturn]] void ThrowEndOfFile()
{
    throw KeyFileError("Versuch hinter dem Dateiende zu lesen");
}

[[noreturn]] void ThrowSystemError(int error)
{
    if (error == EACCES || error == EPERM || error == EROFS)
        throw KeyFileError(QStringLiteral("Dateizugriff verweigert"), error);
    if (error == ENOSPC)
        throw KeyFileError(QStringLiteral("Zu wenig Speicherplatz"), error);
    throw KeyFileError(QStringLiteral("E/A-Fehler %1").arg(error), error);
}

std::FILE* OpenForReading(const QString& path)
{
#ifdef _WIN32
    return _wfopen(reinterpret_cast<const wchar_t*>(path.utf16()), L"rb");
#else
    return std::fopen(QFile::encodeName(path).constData(), "rb");
#endif
}

// Reads at most `limit` bytes from the start of the file.
QByteArray ReadHead(const QString& path, int limit)
{
    errno = 0;
    std::FILE* file = OpenForReading(path);
    if (!file)
        ThrowSystemError(errno);
    QByteArray bytes(limit, '\0');
    const std::size_t got = std::fread(bytes.data(), 1, std::size_t(limit), file);
    const int error = std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
    std::fclose(file);
    if (error != 0) {
        WipeSecret(bytes);
        ThrowSystemError(error);
    }
    bytes.truncate(qsizetype(got));
    return bytes;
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

    QByteArray value(unsigned char mask)
    {
        need(1);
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
        if (bytes_.size() - pos_ < count)
            ThrowEndOfFile();
    }

    const QByteArray& bytes_;
    qsizetype pos_ = 0;
};

void AppendValue(QByteArray& out, const QByteArray& value, unsigned char mask)
{
    out.append(char(value.size()));
    for (char c : value)
        out.append(char(static_cast<unsigned char>(c) ^ mask));
}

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
        if (error.osError() != 0)
            ThrowSystemError(error.osError());
        throw KeyFileError(error.text(), 0);
    }
    WipeSecret(bytes);
}

}  // namespace

QString PasswordTooLongMessage()
{
    return QStringLiteral("Passwörter dürfen höchstens 255 Zeichen lang sein!");
}

QByteArray NewKeySequence()
{
    return SecureRandomBytes(kNewKeySequenceLength, 1, 254);
}

void Tpass::wipe()
{
    for (QByteArray& password : Passwords)
        WipeSecret(password);
}

std::optional<KeyFileContents> ReadKeyFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;

    QByteArray bytes = ReadHead(path, kReadLimit);
    if (StartsAsProtectedKeyFile(bytes))
        return ReadProtectedKeyFile(path, bytes);
    KeyFileContents contents;
    try {
        FieldReader reader(bytes);
        reader.skip(kFillerRuns[0]);
        contents.keySequence = reader.value(0);
        for (std::size_t i = 0; i < 3; ++i) {
            reader.skip(kFillerRuns[i + 1]);
            contents.pass.Passwords[i] = reader.value(kPasswordMasks[i]);
        }
    } catch (...) {
        WipeSecret(bytes);
        WipeSecret(contents.keySequence);
        contents.pass.wipe();
        throw;
    }
    WipeSecret(bytes);
    return contents;
}

QString ProtectedKeyFileDamagedMessage(const QString& path)
{
    return QStringLiteral("Die Schlüsseldatei %1 ist beschädigt").arg(QDir::toNativeSeparators(path));
}

void WriteProtectedKeyFile(const QString& path, const ProtectedKeyFile& file)
{
    QByteArray bytes = SerializeProtectedKeyFile(file);
    WriteKeyFileBytes(path, bytes);
}

QByteArray WriteKeyFile(const QString& path, const Tpass& pass,
                        const QByteArray& currentKeySequence, bool renew)
{
    for (const QByteArray& password : pass.Passwords) {
        if (password.size() > kMaxKeyFileValueLength)
            throw KeyFileError(PasswordTooLongMessage(), 0);
    }
    if (!renew && currentKeySequence.size() > kMaxKeyFileValueLength)
        throw KeyFileError(QStringLiteral("Die Verschlüsselungs-Sequenz darf höchstens 255 Zeichen lang sein!"), 0);

    QByteArray keySequence = renew ? NewKeySequence() : currentKeySequence;

    QByteArray out;
    out.reserve(kMostBytesRead + kFillerRuns[4]);
    AppendFiller(out, 0);
    AppendValue(out, keySequence, 0);
    for (std::size_t i = 0; i < 3; ++i) {
        AppendFiller(out, int(i + 1));
        AppendValue(out, pass.Passwords[i], kPasswordMasks[i]);
    }
    AppendFiller(out, 4);

    try {
        WriteKeyFileBytes(path, out);
    } catch (...) {
        if (renew)
            WipeSecret(keySequence);
        throw;
    }
    return keySequence;
}

}  // namespace zh
