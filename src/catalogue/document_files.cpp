/*
 * Turns plain text files into encrypted documents and creates empty ones, all under names not yet
 * in use. EncryptPlainFile chains ReadPlainTextFile and WriteNewDocument; CreateEmptyDocument
 * shares the latter, so both report a taken name in the same words. The writers call neither
 * FileNameProblem nor PathTaken, so a typed name is checked only if the caller does it first.
 */
#include "catalogue/document_files.h"

#include "app/document_names.h"
#include "access/secret_bytes.h"
#include "platform/atomic_file.h"
#include "platform/cp1252.h"
#include "platform/file_error.h"
#include "platform/paths.h"
#include "platform/read_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

namespace zh {

namespace {

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The 1-based line of a position in a text whose lines end with CR LF, CR or LF.
qsizetype LineAt(const QString& text, qsizetype position)
{
    qsizetype line = 1;
    for (qsizetype i = 0; i < position; ++i) {
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')))
            ++line;
    }
    return line;
}

}  // namespace

QString ImportTargetName(const QString& sourcePath)
{
    return ReplaceExtension(QFileInfo(sourcePath).fileName(), kDocumentExtension);
}

std::optional<QString> FileNameProblem(const QString& name)
{
    // Only the whole name ".." is refused here; "a..b" passes, and so does an empty name, which
    // also skips the loop.
    if (name == u".." || name.contains(u'/') || name.contains(u'\\'))
        return QStringLiteral("Der Name \"%1\" darf keinen Verzeichnisteil (/, \\ oder ..) enthalten.")
            .arg(name);
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || QStringView(u"<>:\"|?*").contains(c))
            return QStringLiteral("Der Name \"%1\" enthält ein Zeichen, das in Dateinamen nicht "
                                  "erlaubt ist (< > : \" | ? * oder ein Steuerzeichen).")
                .arg(name);
    }
    return std::nullopt;
}

QString ExistsAlreadyMessage(const QString& path)
{
    return QStringLiteral("Datei ") + Native(path) + QStringLiteral(" existiert schon");
}

bool PathTaken(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, hence the second test.
    return info.exists() || info.isSymLink();
}

DocumentText ReadPlainTextFile(const QString& path)
{
    QByteArray bytes = ReadWholeFile(path, kDocumentReadLimit);
    WipeOnExit wipeBytes(bytes);

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    WipeOnExit wipeText(text);
    // One invalid sequence makes the whole file Windows-1252, and the original bytes are split,
    // not the decoded text with its replacement characters.
    if (utf8.hasError())
        return SplitLines(std::string_view(bytes.constData(), std::size_t(bytes.size())));

    // Windows-1252 has no U+FEFF, so a mark left in place would make the encoding below refuse the
    // file.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // The text ends at a zero character, as SplitLines ends it at a zero byte.
    if (const qsizetype zero = text.indexOf(QChar(u'\0')); zero >= 0)
        text.truncate(zero);
    Cp1252Encoding encoded = EncodeCp1252(text);
    WipeOnExit wipeEncoded(encoded.bytes);
    if (!encoded.ok())
        throw FileError(QStringLiteral("Die Datei %1 enthält in Zeile %2 das Zeichen \"%3\", das im "
                                       "Zeichensatz Windows-1252 fehlt; sie wird nicht verschlüsselt.")
                            .arg(Native(path))
                            .arg(LineAt(text, encoded.badPosition))
                            .arg(QString::fromUcs4(&encoded.badCharacter, 1)),
                        0);
    return SplitLines(std::string_view(encoded.bytes.constData(), std::size_t(encoded.bytes.size())));
}

void WriteNewDocument(const QString& path, const QByteArray& bytes)
{
    try {
        CreateFileAtomically(path, bytes);
    } catch (const FileExistsError& error) {
        // Only the text changes; the system's error code is kept, and other failures pass through
        // untouched.
        throw FileExistsError(ExistsAlreadyMessage(path), error.osError());
    }
}

void EncryptPlainFile(const QString& source, const QString& target, const QByteArray& keySequence)
{
    DocumentText plain = ReadPlainTextFile(source);
    const std::string encrypted =
        EncryptDocument(plain, std::string_view(keySequence.constData(), std::size_t(keySequence.size())));
    // Wiped before the write, so the plain lines are gone even when the target turns out to be
    // taken and the write throws.
    WipeSecret(plain);
    WriteNewDocument(target, QByteArray(encrypted.data(), qsizetype(encrypted.size())));
}

void CreateEmptyDocument(const QString& path)
{
    WriteNewDocument(path, QByteArray());
}

}  // namespace zh
