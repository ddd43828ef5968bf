// zettelhort-cli: the documents, the catalogue and the passwords of Zettelhort
// from the command line, on the same files and with the same roles as the program.

#include "cli/arguments.h"
#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/usage.h"

#include "documents/leftovers.h"
#include "platform/file_error.h"
#include "platform/process_protection.h"
#include "platform/qt_translation.h"
#include "platform/version_text.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

int Fail(int code, const QString& message)
{
    zh::cli::WriteMessage(message);
    return code;
}

int Run(const QStringList& argumentList)
{
    using namespace zh::cli;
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

    if (arguments.command == CliCommand::Generate) {
        RunGenerate(arguments);  // no login: nothing secret is read
        return ExitCode::Done;
    }
    CommandContext context{arguments, FindLocations(arguments), PasswordInput(arguments.passwordStdin)};
    zh::RemoveLeftovers(context.where.programFolder, context.where.dataDir);
    switch (arguments.command) {
    case CliCommand::Init: RunInit(context); break;
    case CliCommand::Tree: RunTree(context); break;
    case CliCommand::Show: RunShow(context); break;
    case CliCommand::Import: RunImport(context); break;
    case CliCommand::Passwd: RunPasswd(context); break;
    case CliCommand::Protect: RunProtect(context); break;
    case CliCommand::Unprotect: RunUnprotect(context); break;
    case CliCommand::Backups: RunBackups(context); break;
    case CliCommand::Restore: RunRestore(context); break;
    case CliCommand::Write: RunWrite(context); break;
    case CliCommand::Entry: RunEntry(context); break;
    case CliCommand::Heading: RunHeading(context); break;
    case CliCommand::Resolve: RunResolve(context); break;
    case CliCommand::Rekey: RunRekey(context); break;
    case CliCommand::Generate: break;
    case CliCommand::Search: return RunSearch(context) ? ExitCode::Done : ExitCode::NothingFound;
    case CliCommand::None: break;
    }
    return ExitCode::Done;
}

}  // namespace

int main(int argc, char* argv[])
{
    zh::ProtectProcessMemory();
    // Decrypted text goes straight to the descriptor, with no copy left in a buffer.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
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
