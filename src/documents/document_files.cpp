/*
 * Turns plain text files into new encrypted documents and checks the names they may get. An import
 * cuts the bytes at the first zero byte, brings them to Windows-1252 lines with PlainTextLines,
 * has StoredDocumentBytes encrypt these, and creates the target through WriteNewDocument.
 * EncodingAmbiguity supports the choice of encoding before that, by showing one line in both
 * readings. Decoded text is secret here, so the buffers that hold it are wiped on the way.
 */
#include "documents/document_files.h"

#include "crypto/text_lines.h"
#include "documents/document_names.h"
#include "platform/atomic_file.h"
#include "platform/cp1252.h"
#include "platform/file_error.h"
#include "platform/path_status.h"
#include "platform/paths.h"
#include "platform/read_file.h"
#include "platform/secret_bytes.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

namespace zh {

namespace {

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The 1-based line of a position in a text, by the document's line rule.
qsizetype LineAt(const QString& text, qsizetype position)
{
    return qsizetype(lines::LineNumberAt(text.utf16(), std::size_t(text.size()), std::size_t(position)));
}

// The part of a plain file that is its text: up to the first zero byte.
QByteArrayView TextPart(QByteArrayView bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.first(zero);
}

// The index of the first byte from 0x80 up, or the size when there is none. The cast matters:
// where char is signed, a byte such as 0xE4 is negative and would pass as ASCII.
qsizetype FirstNonAscii(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
        ++i;
    return i;
}

// Strict UTF-8, a byte order mark at the start dropped; nothing when the bytes are not valid UTF-8.
std::optional<QString> DecodeUtf8(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error, where a decoder with
    // state would wait for the rest in a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        WipeSecret(text);
        return std::nullopt;
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

}  // namespace

QString ImportTargetName(const QString& sourcePath)
{
    return ReplaceExtension(QFileInfo(sourcePath).fileName(), kDocumentExtension);
}

std::optional<QString> FileNameProblem(const QString& name)
{
    // A separator is refused anywhere in the name, but ".." only as the whole name: "a..b" passes.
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

std::optional<QString> ImportNameProblem(const QString& name)
{
    // The file name rule goes first, so a name that breaks both rules gets its message.
    if (std::optional<QString> problem = FileNameProblem(name))
        return problem;
    const Cp1252Encoding encoded = EncodeCp1252(name);
    if (!encoded.ok())
        return Cp1252RefusalMessage(encoded.badCharacter, QStringLiteral("\"Datei\""));
    return std::nullopt;
}

QString ExistsAlreadyMessage(const QString& path)
{
    return QStringLiteral("Datei ") + Native(path) + QStringLiteral(" existiert schon");
}

DocumentText PlainTextLines(QByteArrayView bytes, PlainTextEncoding encoding, const QString& path)
{
    bytes = TextPart(bytes);
    if (encoding == PlainTextEncoding::Windows1252)
        return SplitLines(std::string_view(bytes.data(), std::size_t(bytes.size())));

    std::optional<QString> text = DecodeUtf8(bytes);
    if (!text)
        throw FileError(NotUtf8Message(path), 0);
    // Both wipers run at every exit from here, also when the refusal below throws. They are
    // declared after the buffers they refer to and so are destroyed before them. The message for
    // the refusal is built while the text is still intact.
    WipeOnExit wipeText(*text);
    Cp1252Encoding encoded = EncodeCp1252(*text);
    WipeOnExit wipeEncoded(encoded.bytes);
    if (!encoded.ok())
        throw FileError(Cp1252RefusalMessage(encoded.badCharacter,
                                             QStringLiteral("Zeile %1 der Datei %2")
                                                 .arg(LineAt(*text, encoded.badPosition))
                                                 .arg(Native(path))),
                        0);
    return SplitLines(std::string_view(encoded.bytes.constData(), std::size_t(encoded.bytes.size())));
}

void WriteNewDocument(const QString& path, const QByteArray& bytes)
{
    try {
        // Only the text of the error is exchanged, its system error code is kept. Other failures
        // pass through unchanged.
        CreateFileAtomically(path, bytes);
    } catch (const FileExistsError& error) {
        throw FileExistsError(ExistsAlreadyMessage(path), error.osError());
    }
}

bool IsUtf8Text(QByteArrayView bytes)
{
    // Checked without decoding: the import decodes the text once, when it reads its lines.
    return TextPart(bytes).isValidUtf8();
}

QString NotUtf8Message(const QString& path)
{
    return QStringLiteral("Die Datei %1 ist kein UTF-8-Text").arg(Native(path));
}

std::optional<EncodingDifference> EncodingAmbiguity(QByteArrayView bytes)
{
    bytes = TextPart(bytes);
    const qsizetype firstHigh = FirstNonAscii(bytes);
    // Both tests must pass before a line is cut out: the first makes sure that there is a byte at
    // firstHigh, the second that the line decodes below.
    if (firstHigh == bytes.size() || !IsUtf8Text(bytes))
        return std::nullopt;
    // CR and LF never occur inside a UTF-8 sequence, so both encodings break
    // the lines at the same bytes.
    qsizetype start = firstHigh;
    while (start > 0 && bytes[start - 1] != '\n' && bytes[start - 1] != '\r')
        --start;
    qsizetype end = firstHigh;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
        ++end;
    const QByteArrayView line = bytes.sliced(start, end - start);
    EncodingDifference difference;
    difference.line =
        qsizetype(lines::LineNumberAt(bytes.data(), std::size_t(bytes.size()), std::size_t(start)));
    // The optional always holds a value: the whole text is valid UTF-8, and a cut at a line break
    // cannot split a sequence.
    difference.asUtf8 = *DecodeUtf8(line);
    difference.asWindows1252 = DecodeCp1252(line);
    return difference;
}

void EncryptPlainFile(DocumentText& plain, const QString& target, QByteArrayView keySequence)
{
    // Format 1 with empty signing keys: documents of lines need no signature.
    EncryptPlainFile(plain, target, DocumentKeys{keySequence, 1, {}, {}});
}

void EncryptPlainFile(DocumentText& plain, const QString& target, const DocumentKeys& keys)
{
    QByteArray encrypted;
    try {
        // The plain text is wiped whether encrypting succeeds or throws, and before the file is
        // written. When the write then fails, for example because the name is taken, `plain` is
        // already gone and a caller has to read its source again.
        encrypted = StoredDocumentBytes(plain, keys, target);
    } catch (...) {
        WipeSecret(plain);
        throw;
    }
    WipeSecret(plain);
    WriteNewDocument(target, encrypted);
}

}  // namespace zh
