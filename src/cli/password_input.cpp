#include "cli/password_input.h"

#include "cli/cli_error.h"
#include "platform/secret_bytes.h"
#include "platform/standard_streams.h"
#include "platform/terminal_echo.h"

#include <cstdio>
#include <optional>

namespace zh::cli {

namespace {

// Longer lines are no password the key file can hold; reading stops keeping
// bytes there so that endless input cannot fill the memory.
constexpr std::size_t kMaxLine = 4096;

// One line from standard input, read byte by byte so that nothing after it is
// consumed and no copy of it stays in a library buffer. Empty optional: the
// input ended before the line began.
std::optional<std::string> ReadLine()
{
    std::string line;
    line.reserve(kMaxLine);  // no reallocation leaves a stray copy behind
    bool any = false;
    bool tooLong = false;
    for (;;) {
        char byte = 0;
        const qint64 got = ReadStandardInputSome(&byte, 1);
        if (got < 0) {
            WipeSecret(line);
            throw CliError(ExitCode::Error, QStringLiteral("Die Standardeingabe kann nicht gelesen werden."));
        }
        if (got == 0)
            break;
        any = true;
        if (byte == '\n')
            break;
        if (line.size() < kMaxLine)
            line.push_back(byte);
        else
            tooLong = true;
    }
    if (!any)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (tooLong) {
        WipeSecret(line);
        throw CliError(ExitCode::Error, QStringLiteral("Die Eingabezeile ist zu lang."));
    }
    return line;
}

void Prompt(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

}  // namespace

std::string PasswordInput::ask(const QString& prompt)
{
    if (!fromStdin_) {
        if (!StandardInputIsTerminal())
            throw CliError(ExitCode::Error,
                           QStringLiteral("Für die Passwort-Eingabe fehlt ein Terminal; "
                                          "--password-stdin liest sie von der Standardeingabe."));
        EchoOff silent;  // before the prompt, so that nothing typed after it shows
        Prompt(prompt + u' ');
        std::optional<std::string> line = ReadLine();
        if (!line)
            throw CliError(ExitCode::Error, QStringLiteral("Die Eingabe wurde beendet."));
        return std::move(*line);
    }
    std::optional<std::string> line = ReadLine();
    if (!line)
        throw CliError(ExitCode::Error,
                       QStringLiteral("Die Standardeingabe endet vor dem Passwort (%1).").arg(prompt));
    return std::move(*line);
}

bool PasswordInput::onTerminal() const
{
    return StandardInputIsTerminal();
}

bool PasswordInput::confirm(const QString& question)
{
    if (!onTerminal())
        throw CliError(ExitCode::Error, QStringLiteral("Für die Bestätigung fehlt ein Terminal."));
    Prompt(question + u' ');
    const std::optional<std::string> line = ReadLine();
    const QString answer = QString::fromLocal8Bit(line.value_or(std::string())).trimmed().toLower();
    return answer == u"j" || answer == u"ja";
}

void PasswordInput::requireConfirmable(const QString& command, bool yes) const
{
    if (!yes && !onTerminal())
        throw CliError(ExitCode::Usage,
                       QStringLiteral("%1 fragt am Terminal nach einer Bestätigung; ohne "
                                      "Terminal braucht es die Option --yes.")
                           .arg(command));
}

std::string PasswordInput::askNew(const QString& prompt)
{
    if (fromStdin_)
        return ask(prompt);
    for (;;) {
        std::string first = ask(prompt);
        std::string second = ask(QStringLiteral("Wiederholen:"));
        if (first == second) {
            WipeSecret(second);
            return first;
        }
        WipeSecret(first);
        WipeSecret(second);
        Prompt(QStringLiteral("Die beiden Eingaben sind verschieden.\n"));
    }
}

}  // namespace zh::cli
