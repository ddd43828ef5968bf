#include "app/conflict_command.h"

#include "access/roles.h"
#include "app/command_view.h"
#include "documents/conflict_copies.h"
#include "documents/conflict_resolution.h"
#include "documents/document_names.h"
#include "documents/edit_lock.h"
#include "platform/backups.h"
#include "session/session.h"
#include "ui/dialogs.h"

#include <QFileInfo>

#include <optional>
#include <variant>

namespace zh {

namespace {

// The version to keep, or nothing for Abbrechen and Esc.
std::optional<KeptVersion> AskWhichToKeep(Dialogs& dialogs, const ConflictCopy& copy)
{
    const int answer = dialogs.showMessage(
        {QStringLiteral("Konfliktkopie auflösen"),
         QStringLiteral("Welche Fassung von \"%1\" soll bleiben: die %2 oder das Original?\n\n"
                        "Die andere kommt als Sicherung in den Ordner \"%3\".")
             .arg(CaptionOf(copy.original), ConflictCopyMark(copy), kBackupFolderName),
         MessageIcon::Question,
         {QStringLiteral("&Konfliktkopie behalten"), QStringLiteral("&Original behalten"),
          QStringLiteral("Abbrechen")}});
    if (answer == 0)
        return KeptVersion::Copy;
    if (answer == 1)
        return KeptVersion::Original;
    return std::nullopt;
}

}  // namespace

void ResolveShownConflictCopy(CommandView& window)
{
    if (window.singleFileMode() || !PermittedFor(window, Command::SaveDocument))
        return;
    const QString copyName = window.selectedTabCaption() + kDocumentExtension;
    const std::optional<ConflictCopy> copy = ParseConflictCopy(copyName);
    if (!copy || !window.AskToSave())
        return;
    const std::optional<KeptVersion> keep = AskWhichToKeep(window.dialogs(), *copy);
    if (!keep)
        return;
    const QString copyPath = window.session().documentPath(copyName);
    const QString original = OriginalOfConflictCopy(copyPath);
    {
        // Held while resolving, so that nobody starts editing the original meanwhile.
        std::variant<EditLock, EditLockHolder> lock = AcquireEditLock(original, false);
        if (const EditLockHolder* holder = std::get_if<EditLockHolder>(&lock)) {
            ShowError(window.dialogs(), EditLockedMessage(original, *holder));
            return;
        }
        const BackupPolicy policy{window.session().BackupsKept, {}};
        if (ResolveConflictCopy(copyPath, *keep, policy) == ResolveOutcome::ChangedOnDisk) {
            ShowError(window.dialogs(), ConflictChangedMeanwhileMessage(copy->original));
            return;
        }
    }
    window.shownFileRemovedHere(copyPath);
    window.TreeClick();
    window.selectTab(CaptionOf(copy->original));
    window.showStatusNote(ConflictResolvedMessage(copy->original, *keep));
}

}  // namespace zh
