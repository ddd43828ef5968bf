// show: one document, decrypted, on standard output.

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/document_lookup.h"
#include "cli/output.h"
#include "platform/secret_bytes.h"

#include "documents/document_names.h"
#include "documents/memo_text.h"
#include "crypto/document.h"
#include "platform/read_file.h"

namespace zh::cli {

void RunShow(CommandContext& context)
{
    const std::unique_ptr<Login> login = LogIn(context.where.keyFile, context.passwords, Command::ReadDocuments);
    const QString name = DocumentFileName(context.arguments.operands.at(0));
    const std::optional<QString> path = FindDocumentFile(context.where.dataDir, name);
    if (!path)
        throw CliError(ExitCode::Error, QStringLiteral("Datei \"%1\" existiert nicht").arg(name));

    const QByteArray stored = ReadWholeFile(*path, kDocumentReadLimit);
    const QByteArray& key = login->keySequence();
    DocumentText plain = DecryptDocument(std::string_view(stored.constData(), std::size_t(stored.size())),
                                         std::string_view(key.constData(), std::size_t(key.size())));
    if (context.arguments.raw) {
        std::string bytes = JoinLines(plain);
        WipeOnExit wipeBytes(bytes);
        WipeSecret(plain);
        WriteOut(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        return;
    }
    // The text as the window's memo shows it: a zero byte, CR or LF inside a
    // line appears as its visible stand-in, so every output line is one line.
    QString text = MemoTextFromDocument(plain);
    WipeSecret(plain);
    QByteArray utf8 = text.toUtf8();
    WipeSecret(text);
    WipeOnExit wipeUtf8(utf8);
    WriteOut(utf8);
}

}  // namespace zh::cli
