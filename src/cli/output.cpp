/*
 * Writes bytes to the two standard streams, flushing after each call. Only WriteOut reports a
 * failure; the two functions for standard error do not.
 */
#include "cli/output.h"

#include "cli/cli_error.h"
#include "platform/message_text.h"

#include <cstdio>

namespace zh::cli {

void WriteOut(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;  // an empty view may have no data pointer, which fwrite must not get
    const auto size = static_cast<std::size_t>(bytes.size());
    // The flush belongs to the test, because buffered bytes may fail to reach a full disk only
    // then.
    if (std::fwrite(bytes.data(), 1, size, stdout) != size || std::fflush(stdout) != 0)
        throw CliError(ExitCode::Error, QStringLiteral("Die Standardausgabe kann nicht geschrieben werden."));
}

void WriteMessage(const QString& message)
{
    WriteErr(QStringLiteral("zettelhort-cli: %1\n").arg(AsSentence(message)));
}

void WriteErr(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

}  // namespace zh::cli
