// A save refused because the data folder's key was renewed meanwhile (by
// another program): the typed text stays, and the window offers a new login
// with the key file now in place, after which the text is saved under a new
// name, or ends the program.

#include "app/main_window.h"

#include "access/key_file.h"
#include "access/roles.h"
#include "access/unlock.h"
#include "app/checked_save.h"
#include "app/login_unlock.h"
#include "documents/key_mark.h"
#include "documents/key_renewal.h"
#include "platform/secret_bytes.h"

#include <QDir>

namespace zh {

namespace {

enum class RenewedKeyAnswer {
    LogInAndSave,
    End,
    BackToEditing
};

RenewedKeyAnswer AskAboutRenewedKey(Dialogs& dialogs, const QString& refusal)
{
    // The first button is the default: the answer that loses nothing.
    switch (dialogs.showMessage({QStringLiteral("Bestätigung"),
                                 RenewedKeyQuestion(refusal),
                                 MessageIcon::Question,
                                 {QStringLiteral("&Neu anmelden und unter neuem Namen speichern"),
                                  QStringLiteral("Programm &beenden"), QStringLiteral("&Abbrechen")}})) {
    case 0: return RenewedKeyAnswer::LogInAndSave;
    case 1: return RenewedKeyAnswer::End;
    default: return RenewedKeyAnswer::BackToEditing;
    }
}

}  // namespace

QString RenewedKeyQuestion(const QString& refusal)
{
    return refusal +
        QStringLiteral(
               "\n\nIhr Text bleibt im Fenster. Melden Sie sich mit der Schlüsseldatei des Datenordners "
               "neu an, um ihn unter einem neuen Namen zu speichern, oder beenden Sie das Programm "
               "(der Text geht dann verloren).");
}

CheckedSave TFmain::saveAfterKeyRenewedElsewhere(const QString& refusal)
{
    for (;;) {
        switch (AskAboutRenewedKey(dialogs_, refusal)) {
        case RenewedKeyAnswer::BackToEditing: return {};
        case RenewedKeyAnswer::End: Beenden1Click(); return {};
        case RenewedKeyAnswer::LogInAndSave: break;
        }
        bool loggedIn = false;
        guarded([this, &loggedIn] { loggedIn = logInAgain(); });
        if (!loggedIn)
            continue;
        const std::variant<DocumentText, QString> text = MemoDocument();
        if (const QString* unstorable = std::get_if<QString>(&text)) {
            ShowError(dialogs_, *unstorable);
            return {};
        }
        session_.checkKeyMarkForWrite();
        if (const std::optional<QString> newPath =
                SaveUnderNewName(dialogs_, CurrentFile, documentBytes(std::get<DocumentText>(text))))
            return {CheckedSave::Outcome::SavedElsewhere, {}, *newPath};
        return {};
    }
}

bool TFmain::logInAgain()
{
    std::optional<KeyFileContents> stored = session_.readKeyFile();
    if (!stored)
        throw FileError(QStringLiteral("Die Schlüsseldatei %1 fehlt.").arg(QDir::toNativeSeparators(KeyFile)),
                        0);
    WipeOnExit wipeKeySequence(stored->keySequence);
    std::optional<Unlocked> answered = UnlockWithLoginDialog(dialogs_, this, session_, *stored);
    if (!answered)
        return false;
    Unlocked& unlocked = *answered;
    WipeOnExit wipeUnlocked(unlocked.keySequence);
    if (!MayRun(unlocked.role, Command::SaveDocument)) {
        ShowError(dialogs_,
                  unlocked.role == AccessRole::None ? QStringLiteral("Falsches Passwort.")
                                                    : CommandRefusedMessage());
        return false;
    }
    if (const std::optional<QString> renewed = session_.finishPendingRenewal(unlocked.keySequence))
        ShowNote(dialogs_, *renewed);
    // Only a key file of this data folder replaces the run's key sequence.
    CheckKeyMark(DataDir, unlocked.keySequence, stored->documentFormat(), KeyFile);
    // The digest is read anew: the key file replaced the one of the first login.
    session_.takeLogin(unlocked, *stored, true);
    setStatusText(0, RoleName(AccessRole(Role)));
    applyRoleVisibility();
    return true;
}

}  // namespace zh
