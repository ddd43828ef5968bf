#include "cli/login.h"

#include "cli/cli_error.h"
#include "cli/output.h"
#include "cli/text_encoding.h"
#include "platform/paths.h"
#include "platform/secret_bytes.h"
#include "platform/settings.h"

#include <QCoreApplication>
#include <QDir>

namespace zh::cli {

Session StartSession(const Arguments& arguments)
{
    // The settings and key file are those of the program beside this tool,
    // named after it (zettelhort.ini, zettelhort.ovl), not after zettelhort-cli.
    const QString programDir =
        arguments.programDir.isEmpty() ? QCoreApplication::applicationDirPath() : arguments.programDir;
    const ProgramPaths paths(QDir(programDir).filePath(QStringLiteral("zettelhort")));
    const Settings settings = ReadSettings(paths);
    Session session;
    session.start(paths, settings);
    if (arguments.dataDir.isEmpty()) {
        // As the window does: the defaults, and the reason on standard error.
        if (!settings.unreadable.isEmpty())
            WriteMessage(settings.unreadable);
    } else {
        session.useDataFolder(arguments.dataDir);
    }
    return session;
}

Login::Login(KeyFileContents stored) : stored_(std::move(stored))
{
}

Login::~Login()
{
    WipeSecret(stored_.keySequence);
    stored_.pass.wipe();
}

std::unique_ptr<Login> LogIn(Session& session, PasswordInput& input, Command command)
{
    std::optional<KeyFileContents> stored = session.readKeyFile();
    if (!stored)
        throw CliError(
            ExitCode::Error,
            QStringLiteral("Die Schlüsseldatei %1 gibt es nicht; \"zettelhort-cli init\" legt sie an.")
                .arg(QDir::toNativeSeparators(session.KeyFile)));
    auto login = std::make_unique<Login>(std::move(*stored));
    std::string typed = input.ask(QStringLiteral("Passwort:"));
    // The terminal's UTF-8; a password that is none matches nothing.
    std::optional<QString> text = DecodeUtf8(QByteArrayView(typed.data(), qsizetype(typed.size())));
    WipeSecret(typed);
    Unlocked unlocked;
    if (text)
        unlocked = session.unlock(login->stored(), *text);
    WipeOnExit wipeUnlocked(unlocked.keySequence);
    bool renewed = false;
    if (unlocked.role != AccessRole::None) {
        // A renewal cut short: finished before anything else, with whichever key file is in place.
        if (const std::optional<QString> note = session.finishPendingRenewal(unlocked.keySequence)) {
            WriteMessage(*note);
            renewed = true;
        }
    }
    session.takeLogin(unlocked, login->stored(), renewed);
    if (unlocked.role == AccessRole::None)
        throw CliError(ExitCode::AccessDenied, QStringLiteral("Falsches Passwort."));
    if (!session.mayRun(command))
        throw CliError(
            ExitCode::AccessDenied,
            QStringLiteral("%1 Angemeldet als: %2").arg(CommandRefusedMessage(), RoleName(unlocked.role)));
    return login;
}

std::unique_ptr<Login> LogInToDataFolder(Session& session, PasswordInput& input, Command command)
{
    std::unique_ptr<Login> login = LogIn(session, input, command);
    session.checkKeyMark();
    return login;
}

std::unique_ptr<Login> LogInToWrite(Session& session, PasswordInput& input, Command command)
{
    std::unique_ptr<Login> login = LogInToDataFolder(session, input, command);
    session.checkKeyMarkForWrite();
    return login;
}

}  // namespace zh::cli
