// Start-up, login, first start, the single-file mode and closing.

#include "app/main_window.h"

#include "access/first_start.h"
#include "access/key_file.h"
#include "access/roles.h"
#include "access/secure_memory.h"
#include "access/ui/security_dialog.h"
#include "access/unlock.h"
#include "app/about_box.h"
#include "app/document_watch.h"
#include "app/login_unlock.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_conflicts.h"
#include "catalogue/catalogue_sizing.h"
#include "documents/conflict_copies.h"
#include "documents/key_mark.h"
#include "documents/key_renewal.h"
#include "documents/leftovers.h"
#include "platform/backups.h"
#include "platform/cp1252.h"
#include "platform/paths.h"
#include "platform/secret_bytes.h"
#include "platform/settings.h"
#include "ui/tab_strip.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <exception>

namespace zh {

namespace {

constexpr int kFileRole = Qt::UserRole;
constexpr int kPathRole = Qt::UserRole + 1;

}  // namespace

std::optional<Tdaten> RecordOf(const QTreeWidgetItem* node)
{
    if (!node || !node->parent())
        return std::nullopt;  // headings carry no record
    return Tdaten{node->data(0, kFileRole).toByteArray(), node->data(0, kPathRole).toByteArray()};
}

void TFmain::useDataFolder(const QString& folder)
{
    session_.useDataFolder(folder);
    btdir->setToolTip(DataDir);
}

bool TFmain::FormCreate()
{
    try {
        if (ColorDepth() == 8) {
            QPalette palette = Tree->palette();
            palette.setColor(QPalette::Base, palette.color(QPalette::Button));
            Tree->setPalette(palette);
        }
        Modified = false;
        const ProgramPaths paths(options_.programPath);
        const Settings settings = ReadSettings(paths);
        session_.start(paths, settings);
        filenamebottom->setChecked(settings.fileNamesAtBottom);
        editSession_.setLocking(settings.editLocks);
        editSession_.setLostHandler([this](const QString& note) { setStatusText(2, note); });
        startLiveView(settings.liveView);
        if (!settings.unreadable.isEmpty())
            ShowApplicationError(dialogs_, settings.unreadable);
        RemoveLeftovers(paths.programFolder(), DataDir);
        CreateCatalogueIfMissing(CatalogueFile);
        Login();
        if (!ended_) {
            session_.checkKeyMark();
            startTimers(settings);
        }
    } catch (const std::exception& error) {
        // Before the login has completed, an error ends the program.
        ShowApplicationError(dialogs_, QString::fromUtf8(error.what()));
        endProgram();
    } catch (...) {
        ShowApplicationError(dialogs_, QStringLiteral("Unbekannter Fehler"));
        endProgram();
    }
    if (ended_)
        return false;

    guarded([this] { LoadTree(); });
    btdir->setToolTip(QDir::toNativeSeparators(DataDir));
    if (filenamebottom->isChecked())
        setTabsAtBottom(true);
    // Position 1 of the fully expanded tree: the first heading's first entry,
    // or the second heading when the first has none.
    QTreeWidgetItemIterator node(Tree);
    if (*node && *++node) {
        Tree->setCurrentItem(*node);
        guarded([this] { TreeClick(); });
    }
    if (options_.arguments.size() == 1 && QFileInfo(options_.arguments.front()).isFile())
        enterSingleFileMode(options_.arguments.front());
    return !ended_;
}

void TFmain::Login()
{
    std::optional<KeyFileContents> stored = session_.readKeyFile();
    if (!stored) {
        FirstStart();
        return;
    }
    WipeOnExit wipeKeySequence(stored->keySequence);
    Unlocked unlocked = UnlockWithLoginDialog(dialogs_, this, session_, *stored).value_or(Unlocked{});
    if (unlocked.role == AccessRole::None) {
        // Abbruch, Esc, or no stored password matched: no message, no second try.
        endProgram();
        return;
    }
    WipeOnExit wipeUnlocked(unlocked.keySequence);
    // A renewal cut short: finished before anything else, with whichever key file is in place.
    const std::optional<QString> renewed = session_.finishPendingRenewal(unlocked.keySequence);
    session_.takeLogin(unlocked, *stored, renewed.has_value());
    if (renewed)
        ShowNote(dialogs_, *renewed);
    setStatusText(0, RoleName(AccessRole(Role)));
    applyRoleVisibility();
    btsperren->setEnabled(true);
}

void TFmain::FirstStart()
{
    try {
        // No login read a key file in this run: the first start makes one.
        pwchangeclick(dialogs_, KeyFile, KeySequence, std::nullopt, KeyFileDigestRead, this, {},
                      FirstStartFindingsNote(DataDir, KeyFile));
    } catch (const std::exception& error) {
        ShowApplicationError(dialogs_, QString::fromUtf8(error.what()));
    }
    ShowNote(dialogs_, QStringLiteral("Das Programm wird nun beendet."));
    endProgram();
}

void TFmain::applyRoleVisibility()
{
    const AccessRole role = AccessRole(Role);
    for (const RoleControl& entry : kRoleControls) {
        if (auto* action = findChild<QAction*>(QLatin1String(entry.objectName)))
            action->setVisible(MayRun(role, entry.command));
    }
}

void TFmain::LoadTree()
{
    if (watch_)
        watch_->readCatalogue(CatalogueFile);
    const Catalogue& catalogue = session_.loadCatalogue();
    if (!catalogue.unreadable.isEmpty())
        ShowApplicationError(dialogs_, catalogue.unreadable);
    treebox->setFixedWidth(std::clamp(MainTreePanelWidth(catalogue.width), 0, QWIDGETSIZE_MAX));
    Tree->clear();
    QList<QTreeWidgetItem*> headings;
    headings.reserve(qsizetype(catalogue.headings.size()));
    for (const CatalogueHeading& heading : catalogue.headings) {
        auto* node = new QTreeWidgetItem(QStringList(DecodeCp1252(heading.caption)));
        QList<QTreeWidgetItem*> entries;
        entries.reserve(qsizetype(heading.entries.size()));
        for (const CatalogueEntry& entry : heading.entries) {
            auto* child = new QTreeWidgetItem(QStringList(DecodeCp1252(entry.caption)));
            child->setData(0, kFileRole, entry.file);
            child->setData(0, kPathRole, entry.path);
            entries.append(child);
        }
        node->addChildren(entries);
        headings.append(node);
    }
    Tree->addTopLevelItems(headings);
    Tree->expandAll();
    // Shown, never hidden: such a copy may hold the only copy of a version.
    conflictNote_ = UnlistedConflictCopiesNote(UnlistedConflictCopies(catalogue, DataDir, CatalogueFile));
    if (!conflictNote_.isEmpty())
        setStatusText(2, conflictNote_);
}

void TFmain::enterSingleFileMode(const QString& file)
{
    singleFileMode_ = true;
    singleFile_ = file;
    treebox->hide();
    clearTabs();
    // The search shows what the hidden tree lists, so it goes with the tree.
    for (QAction* command : {btDateineu, btdir, bteditbaum, btverzneu, btsuchen})
        command->setVisible(false);
    guarded([this, file] {
        // The edit commands follow the file shown here.
        if (ShowDocument(file))
            EndEditing();
        else
            enterNoDocumentState();
    });
}

void TFmain::closeEvent(QCloseEvent* event)
{
    if (!ended_ && locked_ && lockKeptEdits_) {
        // Unsaved edits are neither saved nor dropped by whoever finds the window locked.
        event->ignore();
        QMetaObject::invokeMethod(this, &TFmain::askToUnlock, Qt::QueuedConnection);
        return;
    }
    if (ended_ || FormCloseQuery()) {
        editSession_.end();
        event->accept();
    } else
        event->ignore();
}

bool TFmain::FormCloseQuery()
{
    try {
        WriteFileNamesAtBottom(ProgramPaths(options_.programPath).settingsFile(),
                               filenamebottom->isChecked());
    } catch (const std::exception& error) {
        ShowApplicationError(dialogs_, QString::fromUtf8(error.what()));
        return false;  // the window stays open
    }
    bool close = true;
    guarded([this, &close] { close = AskToSave(); });
    return close;
}

QString TFmain::programFolder() const
{
    return ProgramPaths(options_.programPath).programFolder();
}

void TFmain::ber1Click()
{
    guarded([this] {
        ShowVersionInfo(dialogs_,
                        options_.versionResourceRoot.isEmpty()
                            ? VersionResource::ofProgram()
                            : VersionResource(options_.versionResourceRoot));
    });
}

void TFmain::Beenden1Click()
{
    if (locked_ && lockKeptEdits_)
        return;  // as the close request: the edits wait for the unlock
    // Ends at once: no save question, the tab option is not written; the
    // editing lock goes all the same.
    editSession_.end();
    endProgram();
}

}  // namespace zh
