// zettelhort-cli: the documents, the catalogue and the passwords of Zettelhort
// from the command line, on the same files and with the same roles as the program.

#include "cli/cli_error.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/completion.h"
#include "cli/man_page.h"
#include "cli/output.h"
#include "cli/parse_arguments.h"
#include "cli/usage.h"

#include "documents/leftovers.h"
#include "platform/file_error.h"
#include "platform/process_protection.h"
#include "platform/qt_translation.h"
#include "platform/standard_streams.h"
#include "platform/version_info.h"
#include "platform/version_text.h"

#include <QCoreApplication>

#include <exception>

namespace {

int Fail(int code, const QString& message)
{
    zh::cli::WriteMessage(message);
    return code;
}

// The hidden modes that serve the installation: the completion script's
// candidates, and the man page the build writes. Neither logs in.
bool RunHiddenMode(const QStringList& argumentList)
{
    using namespace zh::cli;
    if (argumentList.value(0) == u"--complete" && argumentList.size() >= 2) {
        const QStringList candidates =
            CompletionCandidates(argumentList.mid(2), argumentList[1].toLongLong());
        for (const QString& candidate : candidates)
            WriteOut((candidate + u'\n').toUtf8());
        return true;
    }
    if (argumentList.value(0) == u"--man-page" && argumentList.size() == 1) {
        const QString version = zh::VersionResource::ofProgram().value(zh::kGermanStringBlock.toString() +
                                                                       QStringLiteral("FileVersion"));
        WriteOut(ManPage(version).toUtf8());
        return true;
    }
    return false;
}

int Run(const QStringList& argumentList)
{
    using namespace zh::cli;
    if (RunHiddenMode(argumentList))
        return ExitCode::Done;
    Arguments arguments;
    try {
        arguments = ParseArguments(argumentList);
    } catch (const UsageError& error) {
        WriteErr(QStringLiteral("zettelhort-cli: %1\n\n%2").arg(error.message(), UsageText(error.command())));
        return ExitCode::Usage;
    }
    if (arguments.version) {
        WriteOut(zh::VersionText(QStringLiteral("zettelhort-cli")).toUtf8());
        return ExitCode::Done;
    }
    if (arguments.help) {
        WriteOut(UsageText(arguments.command).toUtf8());
        return ExitCode::Done;
    }

    if (arguments.command->standalone)
        return arguments.command->standalone(arguments);
    CommandContext context{arguments, StartSession(arguments), PasswordInput(arguments.passwordStdin)};
    zh::RemoveLeftovers(context.session.ProgramFolder, context.session.DataDir);
    return arguments.command->handler(context);
}

}  // namespace

int main(int argc, char* argv[])
{
    zh::ProtectProcessMemory();
    // Decrypted text goes straight to the descriptor, with no copy left in a buffer.
    zh::UseRawStandardOutput();
    QCoreApplication application(argc, argv);
    zh::InstallQtGerman(application);
    try {
        return Run(QCoreApplication::arguments().mid(1));
    } catch (const zh::cli::CliError& error) {
        return Fail(error.code(), error.message());
    } catch (const zh::FileError& error) {
        return Fail(zh::cli::ExitCode::Error, error.text());
    } catch (const std::exception& error) {
        return Fail(zh::cli::ExitCode::Error, QString::fromUtf8(error.what()));
    }
}
