/*
 * Finds the program's files and turns a typed password into a Login. FindLocations settles the
 * paths that the login functions then take. LogIn reads the key file, asks for the password,
 * converts it to the stored encoding and unlocks with it, finishing a pending key renewal before
 * it checks the role against the command. LogInToDataFolder and LogInToWrite each add one key mark
 * check on top, which needs the key sequence of the Login just made. Secrets are wiped along the
 * way as soon as they have been used.
 */
#include "cli/context.h"

#include "access/secure_memory.h"
#include "access/unlock.h"
#include "cli/cli_error.h"
#include "cli/output.h"
#include "cli/text_encoding.h"
#include "documents/key_mark.h"
#include "documents/key_renewal.h"
#include "platform/cp1252.h"
#include "platform/paths.h"
#include "platform/secret_bytes.h"
#include "platform/settings.h"

#include <QCoreApplication>
#include <QDir>

namespace zh::cli {

Locations FindLocations(const Arguments& arguments)
{
    // The settings and key file are those of the program beside this tool,
    // named after it (zettelhort.ini, zettelhort.ovl), not after zettelhort-cli.
    const QString programDir =
        arguments.programDir.isEmpty() ? QCoreApplication::applicationDirPath() : arguments.programDir;
    const ProgramPaths paths(QDir(programDir).filePath(QStringLiteral("zettelhort")));
    Locations where;
    where.programFolder = paths.programFolder();
    where.keyFile = paths.keyFile();
    // Read even when --data-dir is given, because the number of backups comes from here in both
    // cases.
    const Settings settings = ReadSettings(paths);
    where.backupsKept = settings.backupsKept;
    if (arguments.dataDir.isEmpty()) {
        // As the window does: the defaults, and the reason on standard error.
        if (!settings.unreadable.isEmpty())
            WriteMessage(settings.unreadable);
        where.dataDir = settings.dataDir;
        where.catalogueFile = settings.catalogueFile;
    } else {
        where.dataDir = WithTrailingSeparator(QDir::toNativeSeparators(arguments.dataDir));
        where.catalogueFile = where.dataDir + QStringLiteral("content.txt");
    }
    return where;
}

// "ü" arrives as the two bytes C3 BC and leaves as the single byte FC. The caller still owns
// `typed` and has to wipe it.
std::optional<QByteArray> StoredFormOfPassword(const std::string& typed)
{
    std::optional<QString> text = DecodeUtf8(QByteArrayView(typed.data(), qsizetype(typed.size())));
    if (!text)
        return std::nullopt;
    Cp1252Encoding encoded = EncodeCp1252(*text);
    WipeSecret(*text);
    if (!encoded.ok())
        return std::nullopt;
    return std::move(encoded.bytes);
}

Login::Login(AccessRole role, QByteArray keySequence, KeyFileContents stored, QByteArray signingSeed)
    : role_(role)
    , keySequence_(keySequence)
    , signingSeed_(signingSeed)
    , stored_(std::move(stored))
{
    // The members are initialised before this body runs, so the parameters are wiped only after
    // their contents have been taken over.
    WipeSecret(keySequence);
    WipeSecret(signingSeed);
}

Login::~Login()
{
    // stored_ is no LockedSecret, so its secrets are wiped here by hand.
    WipeSecret(stored_.keySequence);
    stored_.pass.wipe();
}

std::unique_ptr<Login> LogIn(const QString& keyFile, PasswordInput& input, Command command)
{
    std::optional<KeyFileContents> stored = ReadKeyFile(keyFile);
    if (!stored)
        throw CliError(
            ExitCode::Error,
            QStringLiteral("Die Schlüsseldatei %1 gibt es nicht; \"zettelhort-cli init\" legt sie an.")
                .arg(QDir::toNativeSeparators(keyFile)));
    std::string typed = input.ask(QStringLiteral("Passwort:"));
    std::optional<QByteArray> password = StoredFormOfPassword(typed);
    WipeSecret(typed);
    // A password with a character the key file cannot hold matches nothing.
    Unlocked unlocked;
    if (password) {
        // Wipes the password when the block is left, also if UnlockKeyFile throws.
        WipeOnExit wipe(*password);
        unlocked = UnlockKeyFile(*stored, *password, keyFile);
    }
    const AccessRole role = unlocked.role;
    // Any role that logs in finishes the renewal, even if its command is refused below.
    if (role != AccessRole::None && KeyRenewalPending(keyFile)) {
        // A renewal cut short: finished before anything else, with whichever key file is in place.
        FinishedRenewal finished = FinishKeyRenewal(keyFile, unlocked.keySequence);
        WipeSecret(unlocked.keySequence);
        // The Login must carry the key sequence that the finished renewal returns, not the one
        // unlocked before it.
        unlocked.keySequence = std::move(finished.keySequence);
        WriteMessage(KeyRenewalFinishedNote(finished.result));
    }
    // Built before the two refusals below, so that a throw destroys the Login and its destructor
    // wipes the secrets.
    auto login = std::make_unique<Login>(role, std::move(unlocked.keySequence), std::move(*stored),
                                         std::move(unlocked.signingSeed));
    if (role == AccessRole::None)
        throw CliError(ExitCode::AccessDenied, QStringLiteral("Falsches Passwort."));
    if (!MayRun(role, command))
        throw CliError(ExitCode::AccessDenied,
                       QStringLiteral("%1 Angemeldet als: %2").arg(CommandRefusedMessage(), RoleName(role)));
    return login;
}

std::unique_ptr<Login> LogInToDataFolder(const Locations& where, PasswordInput& input, Command command)
{
    std::unique_ptr<Login> login = LogIn(where.keyFile, input, command);
    CheckKeyMark(where.dataDir, login->keySequence(), where.keyFile);
    return login;
}

std::unique_ptr<Login> LogInToWrite(const Locations& where, PasswordInput& input, Command command)
{
    std::unique_ptr<Login> login = LogInToDataFolder(where, input, command);
    // Comes after the check in LogInToDataFolder, so a key file refused there never gets this far.
    RequireKeyMarkForWrite(where.dataDir, login->keySequence(), where.keyFile);
    return login;
}

}  // namespace zh::cli
