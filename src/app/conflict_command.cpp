/*
 * Resolves the conflict copy shown in the selected tab: the user picks the version to keep, and
 * the files are changed while the original's edit lock is held. Afterwards the window is told that
 * the copy is gone, reloads the entry and moves to the original's tab. Each early return before
 * the resolving step leaves both versions in place.
 */
#include "app/conflict_command.h"

#include "access/roles.h"
#include "app/main_window.h"
#include "app/program_commands.h"
#include "documents/conflict_copies.h"
#include "documents/conflict_resolution.h"
#include "documents/document_names.h"
#include "documents/edit_lock.h"
#include "platform/backups.h"
#include "ui/tab_strip.h"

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

// Selects the tab of `caption` when the entry still lists it.
void SelectTab(TFmain& window, const QString& caption)
{
    // indexOf gives -1 for a caption that is not listed; the current tab then stays selected.
    const int index = int(window.tabCaptions().indexOf(caption));
    if (index >= 0)
        window.tabs()->setCurrentIndex(index);
}

}  // namespace

void ResolveShownConflictCopy(TFmain& window)
{
    if (window.singleFileMode() || !PermittedFor(window, Command::SaveDocument))
        return;
    // Tab captions lack the extension, which the parser and the path below need.
    const QString copyName = window.selectedTabCaption() + kDocumentExtension;
    const std::optional<ConflictCopy> copy = ParseConflictCopy(copyName);
    // The order matters: an ordinary document ends here before AskToSave could prompt for it. A
    // save that was chosen and failed also stops the command.
    if (!copy || !window.AskToSave())
        return;
    const std::optional<KeptVersion> keep = AskWhichToKeep(window.dialogs(), *copy);
    if (!keep)
        return;
    // Plain concatenation, so dataDir must end with a separator.
    const QString copyPath = window.dataDir() + copyName;
    const QString original = OriginalOfConflictCopy(copyPath);
    {
        // Held while resolving, so that nobody starts editing the original meanwhile.
        std::variant<EditLock, EditLockHolder> lock = AcquireEditLock(original, false);
        // The variant holds either our lock or the details of whoever has it; in the second case
        // nothing is resolved.
        if (const EditLockHolder* holder = std::get_if<EditLockHolder>(&lock)) {
            ShowError(window.dialogs(), EditLockedMessage(original, *holder));
            return;
        }
        const BackupPolicy policy{window.backupsKept(), {}};
        // The files may have changed while the question was open; then the user is told and the
        // window is not refreshed.
        if (ResolveConflictCopy(copyPath, *keep, policy) == ResolveOutcome::ChangedOnDisk) {
            ShowError(window.dialogs(), ConflictChangedMeanwhileMessage(copy->original));
            return;
        }
    }
    // Comes before TreeClick, so that the window already knows the file is gone when it shows the
    // entry again.
    window.shownFileRemovedHere(copyPath);
    window.TreeClick();
    // Needs the tab list as TreeClick left it, so it cannot move up.
    SelectTab(window, CaptionOf(copy->original));
    window.showStatusNote(ConflictResolvedMessage(copy->original, *keep));
}

}  // namespace zh
