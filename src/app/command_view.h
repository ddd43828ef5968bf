#pragma once
// What the commands whose work lives beside the main window (the catalogue
// editor, the document, folder and conflict-copy commands) need of it: the
// session, the dialogs, what is selected, and a few ways to show the
// outcome. The main window is one; the commands know nothing else of it.

#include <QByteArray>
#include <QString>

#include <optional>

class QWidget;

namespace zh {

class Dialogs;
class Session;
enum class Command;

class CommandView {
public:
    virtual Session& session() = 0;
    virtual Dialogs& dialogs() const = 0;
    // The window a command's own window opens over.
    virtual QWidget* commandParent() = 0;
    virtual bool singleFileMode() const = 0;
    // The document name or pattern of the selected entry; nothing for a
    // heading or no selection.
    virtual std::optional<QByteArray> selectedEntryFile() const = 0;
    virtual bool hasSelectedTab() const = 0;
    // The selected tab's caption; empty with no tab.
    virtual QString selectedTabCaption() const = 0;
    // Selects the tab of `caption` when the shown entry lists it.
    virtual void selectTab(const QString& caption) = 0;
    // Shows the selected entry again, asking to save unsaved changes first.
    virtual void TreeClick() = 0;
    virtual void LoadTree() = 0;
    // Offers to save unsaved changes; false when the save was chosen and failed.
    virtual bool AskToSave() = 0;
    // Switches the run to another data folder and shows it.
    virtual void useDataFolder(const QString& folder) = 0;
    // A command removed the file at `path` (deleted or renamed it).
    virtual void shownFileRemovedHere(const QString& path) = 0;
    // The key is being renewed (running) or has been.
    virtual void keyRenewalRunning(bool running) = 0;
    virtual void showStatusNote(const QString& text) = 0;

protected:
    ~CommandView() = default;
};

// Whether the session's role may run the command; shows the refusal when not.
// The window hides what a role may not run; the commands check again, so no
// other route reaches them.
bool PermittedFor(CommandView& view, Command command);

}  // namespace zh
