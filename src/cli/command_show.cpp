// show: one document, decrypted, on standard output.

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/document_lookup.h"
#include "cli/output.h"
#include "cli/stored_digest.h"
#include "platform/secret_bytes.h"

#include "crypto/document.h"
#include "crypto/secure_wipe.h"
#include "documents/document_keys.h"
#include "documents/document_names.h"
#include "documents/document_stamp.h"
#include "documents/memo_text.h"
#include "platform/read_file.h"

namespace zh::cli {

namespace {

// Output goes out in pieces of about this size, so that a document of any
// size needs little more memory than its lines.
constexpr std::size_t kPieceBytes = 64 * 1024;

// The lines as stored, joined by CR LF.
void WriteRaw(const DocumentText& plain)
{
    std::string piece;
    WipeOnExit wipePiece(piece);
    piece.reserve(kPieceBytes + 2);
    const auto flush = [&] {
        WriteOut(QByteArrayView(piece.data(), qsizetype(piece.size())));
        SecureWipe(piece.data(), piece.size());
        piece.clear();
    };
    for (std::size_t i = 0; i < plain.lineCount(); ++i) {
        if (i > 0)
            piece += "\r\n";
        const std::string_view line = plain.line(i);
        if (piece.size() + line.size() > kPieceBytes)
            flush();
        if (line.size() > kPieceBytes)
            WriteOut(QByteArrayView(line.data(), qsizetype(line.size())));
        else
            piece += line;
    }
    if (plain.endsWithLineBreak && !plain.empty())
        piece += "\r\n";
    flush();
}

// The text as the window's memo shows it, in UTF-8: a zero byte, CR or LF
// inside a line appears as its visible stand-in, so every output line is one
// line.
void WriteAsMemo(const DocumentText& plain)
{
    QString piece;
    WipeOnExit wipePiece(piece);
    const auto flush = [&] {
        QByteArray utf8 = piece.toUtf8();
        WipeOnExit wipeUtf8(utf8);
        WriteOut(utf8);
        if (!piece.isEmpty() && piece.isDetached())
            SecureWipe(piece.data(), std::size_t(piece.size()) * sizeof(QChar));
        piece.resize(0);
    };
    for (std::size_t i = 0; i < plain.lineCount(); ++i) {
        if (i > 0)
            piece += QLatin1Char('\n');
        for (std::string_view rest = plain.line(i); !rest.empty();) {
            const std::string_view part = rest.substr(0, kPieceBytes);
            AppendMemoLine(piece, part);
            rest.remove_prefix(part.size());
            if (std::size_t(piece.size()) >= kPieceBytes)
                flush();
        }
        if (std::size_t(piece.size()) >= kPieceBytes)
            flush();
    }
    if (plain.endsWithLineBreak && !plain.empty())
        piece += QLatin1Char('\n');
    flush();
}

}  // namespace

void RunShow(CommandContext& context)
{
    const std::unique_ptr<Login> login =
        LogInToDataFolder(context.session, context.passwords, Command::ReadDocuments);
    const QString name = DocumentFileName(context.arguments.operands.at(0));
    const std::optional<QString> path = FindDocumentFile(context.session.DataDir, name);
    if (!path)
        throw CliError(ExitCode::Error, QStringLiteral("Datei \"%1\" existiert nicht").arg(name));

    const bool digest = context.arguments.digest || context.arguments.digestOnly;
    QString digestText;
    // The file's bytes are freed before the output is made.
    StoredDocumentText read = [&] {
        const QByteArray stored = ReadWholeFile(*path, kDocumentReadLimit);
        // Of the very bytes decrypted.
        if (digest)
            digestText = DigestText(StampOfBytes(stored, {}).sha1);
        return ReadStoredDocument(stored, context.session.documentKeys(), *path);
    }();
    DocumentText& plain = read.text;
    if (read.note)
        WriteMessage(*read.note);
    if (context.arguments.digestOnly) {
        WriteOut((digestText + u'\n').toLatin1());
        return;
    }
    if (context.arguments.raw)
        WriteRaw(plain);
    else
        WriteAsMemo(plain);
    // After the text, so that a script finds it as the last line of standard error.
    if (context.arguments.digest)
        WriteErr(digestText + u'\n');
}

}  // namespace zh::cli
