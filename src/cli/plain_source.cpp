/*
 * Loads a whole text source into memory under the document size limit, insists on UTF-8 unless raw
 * is set, and hands the bytes to PlainTextLines for the split into document lines.
 */
#include "cli/plain_source.h"

#include "cli/cli_error.h"
#include "cli/standard_input.h"
#include "documents/document_files.h"
#include "platform/read_file.h"
#include "platform/secret_bytes.h"

namespace zh::cli {

DocumentText ReadPlainSource(const QString& source, bool raw, bool fromStdin)
{
    const bool stdinSource = fromStdin && source == kStandardInputSource;
    // How the messages of PlainTextLines name standard input.
    const QString named = stdinSource ? QStringLiteral("(Standardeingabe)") : source;
    QByteArray bytes =
        stdinSource ? ReadStandardInput(kDocumentReadLimit) : ReadWholeFile(source, kDocumentReadLimit);
    // Set up right after the read, so that the plain bytes are also wiped when the check below or
    // PlainTextLines throws.
    WipeOnExit wipeBytes(bytes);
    if (!raw && !IsUtf8Text(bytes))
        throw CliError(ExitCode::Error,
                       NotUtf8Message(named) + QStringLiteral("; Windows-1252-Bytes liest --raw."));
    return PlainTextLines(bytes, raw ? PlainTextEncoding::Windows1252 : PlainTextEncoding::Utf8, named);
}

}  // namespace zh::cli
