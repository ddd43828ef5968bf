#pragma once
// The main window: the catalogue tree on the left, and on the right a tab
// strip over the memo that shows one decrypted document at a time. It owns
// the run's state (the fields below) for the whole run.

#include "access/key_file.h"
#include "access/secure_memory.h"
#include "app/checked_save.h"
#include "app/command_view.h"
#include "app/edit_session.h"
#include "app/search_view.h"
#include "session/session.h"
#include "ui/dialogs.h"

#include <QByteArray>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QAction;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace zh {

class ClipboardGuard;
class Clock;
class IdleWatch;
class LockCover;
class WindowCovers;
struct Settings;
class DocumentWatch;
class TFmain;
class SearchPanel;
class TabStrip;

// What the window is started with. Tests give their own program path, so
// nothing reads the real program's folder.
struct StartOptions {
    QString programPath;              // the program file; settings and key file lie beside it
    QStringList arguments;            // the command line without the program itself
    std::function<int()> colorDepth;  // bits per pixel of the screen; default: the primary screen
    QString versionResourceRoot;      // a version resource laid out as files; default: the program's
    Clock* clock = nullptr;           // what the clipboard and the idle lock time by; default: the system's
};

// Commands whose windows live elsewhere (the catalogue editor, the document
// and folder commands). An unset command does nothing when chosen.
struct WindowCommands {
    std::function<void(CommandView&)> editCatalogue;   // "Struktur bearbeiten"
    std::function<void(CommandView&)> newDocument;     // "Neue Datei"
    std::function<void(CommandView&)> renameDocument;  // "&Datei umbenennen"
    std::function<void(CommandView&)> deleteDocument;  // "Datei löschen"
    std::function<void(CommandView&)> changeFolder;    // "&Verzeichnis wechseln"
    std::function<void(CommandView&)> createFolder;    // "Verzeichnis &erstellen"
    // "Konfliktkopie auf&lösen…"
    std::function<void(CommandView&)> resolveConflictCopy;
    std::function<void(CommandView&)> earlierVersions;   // "Frühere &Fassungen…"
    std::function<void(CommandView&)> deletedDocuments;  // "&Gelöschte Dokumente…"
};

// The question after a save refused by the key mark (`refusal`): log in
// anew and save under a new name, end the program, or go back to editing.
QString RenewedKeyQuestion(const QString& refusal);

// The main window's record on an entry node (heading nodes carry none).
struct Tdaten {
    QByteArray file;  // a document name, or a pattern with "*"
    QByteArray path;
};

// The record an entry node of the tree carries; nothing for a heading.
std::optional<Tdaten> RecordOf(const QTreeWidgetItem* node);

class TFmain : public QMainWindow, public SearchView, public CommandView {
    Q_OBJECT

public:
    TFmain(Dialogs& dialogs, StartOptions options, WindowCommands commands = {});
    ~TFmain() override;

    // The start-up sequence. Returns false when the program ended during it
    // (login refused or cancelled, first start, an error before the login);
    // the window must then not be shown.
    bool FormCreate();

    // The run's state; the commands whose windows live elsewhere and the
    // tests read it here.
    Session& session() override { return session_; }
    const Session& session() const { return session_; }
    bool modified() const { return Modified; }

    // Switches the run to another data folder: DataDir ends with the
    // directory separator, the catalogue is "content.txt" in it, and the
    // folder command's hint names it.
    void useDataFolder(const QString& folder) override;

    // Operations other windows call.
    void Login();
    void LoadTree() override;
    void TreeClick() override;
    void controlChange();
    bool ShowDocument(const QString& name);
    void EndEditing();
    // Offers to save unsaved changes. False when the save was chosen and
    // failed: the caller's action stops there.
    bool AskToSave() override;
    // A command of this window removed the file at `path` (deleted or
    // renamed it): when it is the shown document, a save makes it anew
    // without asking, as nobody else changed it.
    void shownFileRemovedHere(const QString& path) override;
    // This program renews the key (running) or has renewed it: the live view
    // waits meanwhile, and afterwards the shown document is read anew with
    // the run's key sequence.
    void keyRenewalRunning(bool running) override;

    // Command handlers; each refuses when its command is hidden or disabled.
    void bteditClick();
    bool btsaveClick();  // false when nothing was saved
    void btcopyClick();
    void EingabeRckgngig1Click();
    void ausderZwischenablage1Click();
    void mnPasswortErzeugenClick();  // "Passwort erzeugen…": inserts at the cursor while editing
    void bteditbaumClick();
    void btDateineuClick();
    void mnRenameClick();
    void MnDeleteClick();
    void mnResolveClick();
    void mnVersionsClick();
    void mnDeletedClick();
    void btdirClick();
    void btverzneuClick();
    void Beenden1Click();
    void filenamebottomClick();
    void ber1Click();
    // "Sperren": locks the window; while it is locked, asks for the password again.
    void btsperrenClick();
    // Asks for the password of the run's role until it comes or Abbruch is pressed.
    void askToUnlock();
    // While locked, the content is hidden and no command reveals or changes text.
    bool locked() const { return locked_; }
    void btsuchenClick();
    // A line the search window found (main_window_search.cpp).
    std::optional<QString> showFoundLine(const FoundPlace& found) override;

    Dialogs& dialogs() const override { return dialogs_; }
    QString programFolder() const;
    bool singleFileMode() const override { return singleFileMode_; }
    QWidget* commandParent() override { return this; }
    // True once the program has been ended at once.
    bool ended() const { return ended_; }

    // The three status bar panels: role, mode, messages.
    QString statusText(int panel) const;
    // The record of the selected tree node; nothing for a heading or no selection.
    std::optional<Tdaten> selectedRecord() const;
    std::optional<QByteArray> selectedEntryFile() const override;
    bool hasSelectedTab() const override;
    // The selected tab's caption; empty with no tab.
    QString selectedTabCaption() const override;
    // Selects the tab of `caption` when the shown entry lists it.
    void selectTab(const QString& caption) override;
    QStringList tabCaptions() const;
    // A note in the status bar's message panel, such as a command's outcome.
    void showStatusNote(const QString& text) override { setStatusText(2, text); }

    QTreeWidget* tree() const { return Tree; }
    TabStrip* tabs() const { return control; }
    QPlainTextEdit* memo() const { return Memo; }
    SearchPanel* searchPanel() const { return search_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void buildCommands();
    QAction* makeAction(const QString& name, const QString& text, void (TFmain::*handler)());
    void applyRoleVisibility();
    void enterSingleFileMode(const QString& file);
    bool FormCloseQuery();
    void FirstStart();
    void MemoKeyDown();
    // The memo's copy and cut keys, through the clipboard that forgets; true when the key was one.
    bool copyFromMemo(const QKeyEvent* key);
    void MemoChange();
    // Replaces the memo's text as the program's own doing, not as an edit.
    void fillMemo(const QString& text);
    void btsaveClickCommand();
    void onTabChosen(int index);
    void onTreeClicked();
    void enterNoDocumentState();
    void setEditCommandsEnabled(bool enabled);
    void setSaveCommandsEnabled(bool enabled);
    void setTabsAtBottom(bool bottom);
    void setStatusText(int panel, const QString& text);
    void clearTabs();
    void addTab(const QString& caption);
    void DecryptIntoMemo(const QString& path);
    // The memo's text as the document's lines, or the refusal of a character
    // the document cannot store.
    std::variant<DocumentText, QString> MemoDocument() const;
    // The bytes that store the text at a path, with the run's keys.
    DocumentBytesFor documentBytes(const DocumentText& text) const;
    int ColorDepth() const;
    void endProgram();
    // Live view (main_window_live.cpp): what changed on disk is shown anew,
    // or reported while it is being edited.
    void startLiveView(bool on);
    void onDocumentChangedOnDisk();
    // Why the data folder's documents cannot be shown anew now (its key is
    // being renewed, or belongs to another key file); empty when they can.
    QString keyMarkProblem() const;
    void onCatalogueChangedOnDisk();
    // A save refused because the folder's key was renewed since the login
    // (main_window_relogin.cpp): asks for a new login and saves the text
    // under a new name, or ends the program, or goes back to editing.
    CheckedSave saveAfterKeyRenewedElsewhere(const QString& refusal);
    // A login with the key file now in place, taken into this run only when
    // that key belongs to the data folder. False when cancelled or refused.
    bool logInAgain();
    // Runs a command; an error it raises is shown in the application's error box.
    void guarded(const std::function<void()>& command);
    // Runs a command of another window's code when its control is visible and enabled.
    void runWindowCommand(const QAction* command, const std::function<void(CommandView&)>& work);
    static bool allowed(const QAction* command);
    // Locking (main_window_lock.cpp). Covers everything, then asks for the
    // password at once, or with `askNow` false once control is back in the
    // event loop (the desktop's lock must not wait for the user). Always true.
    bool lockWindow(bool askNow = true);
    void unlockWindow();
    void startTimers(const Settings& settings);
    Clock& clock();

    // The run's state lives in the session; the window keeps its design's
    // names for it, in the design's order.
    Session session_;
    QString& ImportDir = session_.ImportDir;
    QString& CatalogueFile = session_.CatalogueFile;
    QString& DataDir = session_.DataDir;  // always ends with the directory separator after start-up
    QString& KeyFile = session_.KeyFile;
    LockedSecret& KeySequence = session_.KeySequence;  // in locked pages of its own for the whole run
    // The format of the key file the login read, which a password change
    // writes again; nothing before the login.
    std::optional<KeyFileFormat>& KeyFileFormatRead = session_.KeyFileFormatRead;
    QByteArray& KeyFileDigestRead = session_.KeyFileDigestRead;  // of the key file the login read
    int& Role = session_.Role;
    QString& CurrentFile = session_.CurrentFile;
    bool& Modified = session_.Modified;
    int& BackupsKept = session_.BackupsKept;  // [Optionen] Sicherungen

    Dialogs& dialogs_;
    StartOptions options_;
    WindowCommands commands_;
    bool ended_ = false;
    bool singleFileMode_ = false;
    QString singleFile_;
    int shownTab_ = -1;  // the tab whose document the memo shows
    bool fillingMemo_ = false;
    QString conflictNote_;  // the conflict copies no entry lists; stays in the status line
    EditSession editSession_{dialogs_};
    DocumentWatch* watch_ = nullptr;

    // The clipboard that forgets, and the lock when idle.
    std::unique_ptr<Clock> systemClock_;
    std::unique_ptr<ClipboardGuard> clipboard_;
    std::unique_ptr<IdleWatch> idleWatch_;
    LockCover* lockCover_ = nullptr;
    WindowCovers* covers_ = nullptr;  // the lock's panels over every other window
    bool foreignKeyFile_ = false;     // an unlock found a key file without the run's key sequence
    bool locked_ = false;
    bool lockKeptEdits_ = false;    // unsaved edits stay in the hidden memo
    bool lockHidDocument_ = false;  // the shown document was wiped; the unlock shows it again
    QString modeBeforeLock_;
    std::vector<QAction*> disabledByLock_;  // to enable again at the unlock

    // Tests reach the run's state through this one seam (tests/support).
    friend struct MainWindowTestAccess;

    // Controls, named as the window's design names them (also their objectName,
    // which is how tests find them).
    QLabel* StatusPanels[3] = {};
    QGroupBox* treebox = nullptr;
    QTreeWidget* Tree = nullptr;
    QGroupBox* MemoBox = nullptr;
    QToolBar* ToolBar1 = nullptr;
    TabStrip* control = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QMenu* Datei1 = nullptr;
    QMenu* Memo1 = nullptr;
    QMenu* N4 = nullptr;
    QMenu* MenuMemo = nullptr;
    QMenu* MenuControl = nullptr;

    QAction* btdir = nullptr;
    QAction* btverzneu = nullptr;
    QAction* bteditbaum = nullptr;
    QAction* Beenden1 = nullptr;
    QAction* btedit = nullptr;
    QAction* btsave = nullptr;
    QAction* btcopy = nullptr;
    QAction* ber1 = nullptr;
    QAction* btedit1 = nullptr;
    QAction* btsave1 = nullptr;
    QAction* btDateineu = nullptr;
    QAction* btcopy1 = nullptr;
    QAction* EingabeRckgngig1 = nullptr;
    QAction* indieZwischenablagekopieren1 = nullptr;
    QAction* ausderZwischenablage1 = nullptr;
    QAction* mnPasswortErzeugen = nullptr;  // enabled while editing
    QAction* mnRename = nullptr;
    QAction* MnDelete = nullptr;
    QAction* mnResolve = nullptr;   // enabled while a conflict copy is shown
    QAction* mnVersions = nullptr;  // enabled while a tab is selected (set as a menu opens)
    QAction* mnDeleted = nullptr;
    QAction* filenamebottom = nullptr;
    QAction* btsperren = nullptr;
    QAction* btsuchen = nullptr;
    SearchPanel* search_ = nullptr;
};

}  // namespace zh
