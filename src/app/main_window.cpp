/*
 * Builds the main window in code and passes what the user does on to the commands. buildWindow()
 * comes first, since buildCommands() hangs actions and menus on the memo, the tab strip and the
 * tool bar it made. Commands of other windows go from a click handler through runWindowCommand(),
 * which looks at the action's state and runs the work inside guarded(). Keys and clicks on the
 * tree and the memo arrive in eventFilter(). Modified is raised by keys and by text changes, but
 * only while the memo can be edited.
 */
#include "app/main_window.h"

#include "access/roles.h"
#include "access/secure_memory.h"
#include "app/clipboard_guard.h"
#include "app/idle_watch.h"
#include "app/search_panel.h"
#include "app/secret_memo.h"
#include "platform/clock.h"
#include "platform/secret_bytes.h"
#include "ui/command_icons.h"
#include "ui/hover_highlight.h"
#include "ui/spoken_label.h"
#include "ui/tab_strip.h"
#include "ui/tab_strip_accessible.h"

#include <QAction>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace zh {

namespace {

constexpr int kTreeIndent = 19;
constexpr int kDesignedTreeWidth = 185;
// In pixels, not points, so the size does not follow the screen's DPI setting.
constexpr int kMemoFontPixels = 13;
const QColor kTreeColour(212, 208, 187);
const QColor kTreeTextColour(Qt::black);
const QColor kTreeDisabledTextColour(80, 80, 80);
const QColor kTreeHighlightColour(0, 0, 128);
const QColor kTreeHighlightedTextColour(Qt::white);

// `parent` owns the separator; menus and tool bars only show the actions added to them and do not
// delete them.
QAction* Separator(QObject* parent, const QString& name)
{
    auto* separator = new QAction(parent);
    separator->setSeparator(true);
    separator->setObjectName(name);
    return separator;
}

}  // namespace

TFmain::TFmain(Dialogs& dialogs, StartOptions options, WindowCommands commands)
    : dialogs_(dialogs)
    , options_(std::move(options))
    , commands_(std::move(commands))
{
    setObjectName(QStringLiteral("Fmain"));
    setWindowTitle(QStringLiteral("Passwort-Verwaltung"));
    buildWindow();
    buildCommands();
    search_ = new SearchPanel(session_, *this, this);
    // Until a login has given a role, no role-dependent command is reachable.
    applyRoleVisibility();
}

TFmain::~TFmain() = default;

// Puts the tree box with its fixed width beside the memo box, whose stretch factor of 1 gives it
// the width that is left. The widgets are children of the window, directly or through their boxes,
// and go with it. The selection handler set here uses btDateineu, which buildCommands() makes
// later, so the tree's selection must not change before that has run.
void TFmain::buildWindow()
{
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);

    treebox = new QGroupBox(QStringLiteral("Übersicht"), central);
    treebox->setObjectName(QStringLiteral("treebox"));
    treebox->setFixedWidth(kDesignedTreeWidth);
    auto* treeLayout = new QVBoxLayout(treebox);
    treeLayout->setContentsMargins(2, 2, 2, 2);
    Tree = new QTreeWidget(treebox);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setHeaderHidden(true);
    Tree->setColumnCount(1);
    Tree->setToolTip(QStringLiteral("Klick mich!"));
    Tree->setIndentation(kTreeIndent);
    Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree->setSelectionMode(QAbstractItemView::SingleSelection);
    Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tree->setMouseTracking(true);  // the row under the mouse is highlighted
    // The column fills the tree, so that a selected row is marked across its whole width.
    Tree->header()->setStretchLastSection(true);
    // The beige stays in every theme, so its text and highlight colours are fixed
    // with it: dark captions on beige, light captions on a dark blue selection.
    // The inactive group equals the active one, so the selection stays visible
    // when the tree loses the focus.
    QPalette treePalette = Tree->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        treePalette.setColor(group, QPalette::Base, kTreeColour);
        treePalette.setColor(group, QPalette::AlternateBase, kTreeColour);
        treePalette.setColor(group, QPalette::Text, kTreeTextColour);
        // the branch arrows are drawn in these
        treePalette.setColor(group, QPalette::WindowText, kTreeTextColour);
        treePalette.setColor(group, QPalette::ButtonText, kTreeTextColour);
        treePalette.setColor(group, QPalette::Highlight, kTreeHighlightColour);
        treePalette.setColor(group, QPalette::HighlightedText, kTreeHighlightedTextColour);
    }
    // A disabled tree keeps the beige but gets grey text, so it can still be told from an enabled
    // one.
    treePalette.setColor(QPalette::Disabled, QPalette::Base, kTreeColour);
    treePalette.setColor(QPalette::Disabled, QPalette::Text, kTreeDisabledTextColour);
    Tree->setPalette(treePalette);
    Tree->setAccessibleName(QStringLiteral("Überschriften und Einträge"));
    // Mouse events of an item view arrive at its viewport, key events at the view itself. Both
    // need the filter, and eventFilter() tells them apart by the watched object.
    Tree->viewport()->installEventFilter(this);
    Tree->installEventFilter(this);
    Tree->setItemDelegate(new HoverRowDelegate(Tree));
    // A selection moved by any other means than a click on a pattern entry
    // leaves no pattern to create a document in.
    connect(Tree, &QTreeWidget::itemSelectionChanged, this, [this] { btDateineu->setEnabled(false); });
    treeLayout->addWidget(Tree);
    layout->addWidget(treebox);

    MemoBox = new QGroupBox(QStringLiteral("Memo"), central);
    MemoBox->setObjectName(QStringLiteral("MemoBox"));
    auto* memoLayout = new QVBoxLayout(MemoBox);
    memoLayout->setContentsMargins(2, 2, 2, 2);
    memoLayout->setSpacing(0);
    ToolBar1 = new QToolBar(MemoBox);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setAccessibleName(QStringLiteral("Werkzeugleiste"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    memoLayout->addWidget(ToolBar1);

    InstallTabStripAccessibility();
    control = new TabStrip(MemoBox);
    control->setObjectName(QStringLiteral("control"));
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    control->setAccessibleName(QStringLiteral("Dateien"));
    // Without tabs the strip keeps the height of one, so that its pop-up menu
    // (with "Dateinamen unten anzeigen") stays within reach.
    control->addTab(QStringLiteral("X"));
    // Has to be measured while the trial tab is there, because an empty strip would not give the
    // height of a tab.
    control->setMinimumHeight(control->sizeHint().height());
    control->removeTab(0);
    // Connected after the trial tab has gone, so that adding and removing it does not reach
    // onTabChosen().
    connect(control, &TabStrip::currentChanged, this, &TFmain::onTabChosen);
    memoLayout->addWidget(control);

    Memo = new SecretMemo(MemoBox);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // While the text is edited, the Tab key types a tab instead of moving the focus to the next
    // widget.
    Memo->setTabChangesFocus(false);
    // This property also tells whether a document is being edited: MemoKeyDown() and MemoChange()
    // leave Modified alone as long as it is set.
    Memo->setReadOnly(true);
    Memo->setUndoRedoEnabled(true);
    QFont memoFont(QStringLiteral("Lucida Console"));
    memoFont.setStyleHint(QFont::TypeWriter);
    // The list replaces the single family given above. Qt takes the first family that is
    // installed, and the TypeWriter hint steers the choice if none of them is.
    memoFont.setFamilies({QStringLiteral("Lucida Console"), QStringLiteral("DejaVu Sans Mono"),
                          QStringLiteral("Liberation Mono"), QStringLiteral("Monospace")});
    memoFont.setPixelSize(kMemoFontPixels);
    Memo->setFont(memoFont);
    // The distance is in pixels, so eight characters are the width of one blank times 8: a blank
    // 7.8 pixels wide puts the tab stops 62.4 pixels apart. It is measured with memoFont, so
    // another font or size for the memo needs it computed again.
    Memo->setTabStopDistance(QFontMetricsF(memoFont).horizontalAdvance(QLatin1Char(' ')) * 8);
    Memo->setContextMenuPolicy(Qt::CustomContextMenu);
    Memo->setAccessibleName(QStringLiteral("Text des Dokuments"));
    Memo->installEventFilter(this);
    connect(Memo, &QPlainTextEdit::textChanged, this, &TFmain::MemoChange);
    memoLayout->addWidget(Memo, 1);
    layout->addWidget(MemoBox, 1);
    setCentralWidget(central);

    auto* status = statusBar();
    status->setObjectName(QStringLiteral("Status"));
    status->setSizeGripEnabled(true);
    const char* panelNames[3] = {"StatusRole", "StatusMode", "StatusMessage"};
    // A screen reader announces each panel by what it shows.
    const QString panelCaptions[3] = {QStringLiteral("Rolle"), QStringLiteral("Modus"),
                                      QStringLiteral("Meldung")};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(status);
        StatusPanels[i]->setObjectName(QLatin1String(panelNames[i]));
        StatusPanels[i]->setAccessibleName(panelCaptions[i]);
        StatusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Without this a label guesses the format, and a message with characters such as < in it
        // could be drawn as markup.
        StatusPanels[i]->setTextFormat(Qt::PlainText);
        // Role and mode keep 90 pixels each; the message panel takes the rest through its stretch
        // factor of 1 below.
        if (i < 2)
            StatusPanels[i]->setFixedWidth(90);
        status->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
    }
    StatusPanels[1]->setAlignment(Qt::AlignCenter);
}

// Makes an action that calls a member function of this window. The lambda drops the check state
// that triggered() carries, so the handlers take no argument. The callers pass the member's own
// name as object name, and the window owns the action.
QAction* TFmain::makeAction(const QString& name, const QString& text, void (TFmain::*handler)())
{
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return action;
}

// Makes the actions first, then adds them to the menu bar, the tool bar and the two pop-up menus.
// Editing and saving have two actions each, such as btedit for the menu and btedit1 for the tool
// bar, with their own captions and hints; these pairs must be switched together, which
// setEditCommandsEnabled() and setSaveCommandsEnabled() do. An action that stands in several
// menus, such as mnVersions, is one object and is switched once for all of them.
void TFmain::buildCommands()
{
    const QStyle* style = this->style();
    auto icon = [style](CommandPicture picture) { return CommandIcon(picture, style); };

    btdir = makeAction(QStringLiteral("btdir"), QStringLiteral("&Verzeichnis wechseln"), &TFmain::btdirClick);
    btdir->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    btdir->setIcon(icon(CommandPicture::ChangeFolder));
    btverzneu = makeAction(QStringLiteral("btverzneu"), QStringLiteral("Verzeichnis &erstellen"),
                           &TFmain::btverzneuClick);
    btverzneu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    btverzneu->setIcon(icon(CommandPicture::NewFolder));
    // A hidden command cannot be run by its handler either, since allowed() asks for visibility
    // too.
    btverzneu->setVisible(false);
    bteditbaum = makeAction(QStringLiteral("bteditbaum"), QStringLiteral("Struktur bearbeiten"),
                            &TFmain::bteditbaumClick);
    // Ctrl+E belongs to this command; "&Bearbeiten" only shows it.
    bteditbaum->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    bteditbaum->setIcon(icon(CommandPicture::EditCatalogue));
    btsuchen = makeAction(QStringLiteral("btsuchen"), QStringLiteral("Suchen"), &TFmain::btsuchenClick);
    btsuchen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    btsperren = makeAction(QStringLiteral("btsperren"), QStringLiteral("Sperren"), &TFmain::btsperrenClick);
    btsperren->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    btsperren->setEnabled(false);  // until a login has given a role
    Beenden1 = makeAction(QStringLiteral("Beenden1"), QStringLiteral("Beenden"), &TFmain::Beenden1Click);
    Beenden1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    Beenden1->setIcon(icon(CommandPicture::Quit));

    // The text after a tab shows in the menu's shortcut column without being a shortcut.
    btedit = makeAction(QStringLiteral("btedit"),
                        QStringLiteral("&Bearbeiten\t") +
                            QKeySequence(Qt::CTRL | Qt::Key_E).toString(QKeySequence::NativeText),
                        &TFmain::bteditClick);
    btedit->setIcon(icon(CommandPicture::Edit));
    btsave = makeAction(QStringLiteral("btsave"), QStringLiteral("&Speichern"), &TFmain::btsaveClickCommand);
    btsave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    btsave->setIcon(icon(CommandPicture::Save));
    btcopy = makeAction(QStringLiteral("btcopy"), QStringLiteral("In die Zwischenablage &kopieren"),
                        &TFmain::btcopyClick);
    btcopy->setIcon(icon(CommandPicture::Copy));
    ber1 = makeAction(QStringLiteral("ber1"), QStringLiteral("Über"), &TFmain::ber1Click);
    ber1->setIcon(icon(CommandPicture::About));

    btedit1 = makeAction(QStringLiteral("btedit1"), QStringLiteral("Bearbeiten"), &TFmain::bteditClick);
    btedit1->setToolTip(QStringLiteral("Memo bearbeiten"));
    // Takes the picture from the menu's action, which therefore has to be made first; btsave1 and
    // btcopy1 do the same.
    btedit1->setIcon(btedit->icon());
    btsave1 = makeAction(QStringLiteral("btsave1"), QStringLiteral("Speichern"), &TFmain::btsaveClickCommand);
    btsave1->setToolTip(QStringLiteral("Memo speichern und verschlüsseln"));
    btsave1->setIcon(btsave->icon());
    btDateineu =
        makeAction(QStringLiteral("btDateineu"), QStringLiteral("Neue Datei"), &TFmain::btDateineuClick);
    btDateineu->setToolTip(QStringLiteral("Neue Datei anlegen"));
    // The same command in the tool bar and the "Datei" menu, so both show and
    // allow it alike; the key is one no other command uses.
    btDateineu->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    btDateineu->setIcon(icon(CommandPicture::NewDocument));
    // Two separate switches: whether the command is offered at all, and whether it can be used at
    // the moment. The tree's selection handler clears only the second, and allowed() asks for
    // both.
    btDateineu->setVisible(false);
    btDateineu->setEnabled(false);
    btcopy1 = makeAction(QStringLiteral("btcopy1"), QStringLiteral("Zwischenablage"), &TFmain::btcopyClick);
    btcopy1->setToolTip(QStringLiteral("Memo in die Zwischenablage kopieren"));
    btcopy1->setIcon(btcopy->icon());

    EingabeRckgngig1 = makeAction(QStringLiteral("EingabeRckgngig1"), QStringLiteral("&Eingabe Rückgängig"),
                                  &TFmain::EingabeRckgngig1Click);
    EingabeRckgngig1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Backspace));
    EingabeRckgngig1->setShortcutContext(Qt::WidgetShortcut);  // while the memo has the focus
    EingabeRckgngig1->setIcon(icon(CommandPicture::Undo));
    // A shortcut with the widget context works only in a widget that has the action, so the memo
    // gets it directly; standing in the pop-up menu alone would not give the memo Alt+Backspace.
    Memo->addAction(EingabeRckgngig1);
    indieZwischenablagekopieren1 =
        makeAction(QStringLiteral("indieZwischenablagekopieren1"),
                   QStringLiteral("in die &Zwischenablage kopieren"), &TFmain::btcopyClick);
    indieZwischenablagekopieren1->setIcon(btcopy->icon());
    ausderZwischenablage1 =
        makeAction(QStringLiteral("ausderZwischenablage1"),
                   QStringLiteral("&aus der Zwischenablage einfügen"), &TFmain::ausderZwischenablage1Click);
    ausderZwischenablage1->setIcon(icon(CommandPicture::Paste));
    mnPasswortErzeugen = makeAction(QStringLiteral("mnPasswortErzeugen"),
                                    QStringLiteral("Passwort &erzeugen…"), &TFmain::mnPasswortErzeugenClick);
    mnPasswortErzeugen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));

    mnRename =
        makeAction(QStringLiteral("mnRename"), QStringLiteral("&Datei umbenennen"), &TFmain::mnRenameClick);
    mnRename->setIcon(icon(CommandPicture::Rename));
    MnDelete =
        makeAction(QStringLiteral("MnDelete"), QStringLiteral("Datei löschen"), &TFmain::MnDeleteClick);
    MnDelete->setIcon(icon(CommandPicture::Delete));
    mnResolve = makeAction(QStringLiteral("mnResolve"), QStringLiteral("Konfliktkopie auf&lösen…"),
                           &TFmain::mnResolveClick);
    mnResolve->setEnabled(false);
    mnVersions = makeAction(QStringLiteral("mnVersions"), QStringLiteral("Frühere &Fassungen…"),
                            &TFmain::mnVersionsClick);
    mnDeleted = makeAction(QStringLiteral("mnDeleted"), QStringLiteral("&Gelöschte Dokumente…"),
                           &TFmain::mnDeletedClick);
    // Made without makeAction(), whose handlers get no argument, because setTabsAtBottom() needs
    // the new check mark.
    filenamebottom = new QAction(QStringLiteral("Dateinamen unten anzeigen"), this);
    filenamebottom->setObjectName(QStringLiteral("filenamebottom"));
    filenamebottom->setCheckable(true);
    // Choosing the item inverts its check mark; the tabs follow it.
    connect(filenamebottom, &QAction::triggered, this, [this](bool checked) { setTabsAtBottom(checked); });

    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    Datei1 = bar->addMenu(QStringLiteral("&Datei"));
    Datei1->setObjectName(QStringLiteral("Datei1"));
    Datei1->setToolTipsVisible(true);  // the hint of "&Verzeichnis wechseln" names the data folder
    Datei1->addActions({btdir, btverzneu, btDateineu, bteditbaum, btsuchen, btsperren, mnResolve, mnVersions,
                        mnDeleted, Separator(this, QStringLiteral("N1")), Beenden1});
    Memo1 = bar->addMenu(QStringLiteral("&Text"));
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->addActions({btedit, btsave, Separator(this, QStringLiteral("N2")), btcopy, mnPasswortErzeugen});
    N4 = bar->addMenu(QStringLiteral("&?"));
    N4->setObjectName(QStringLiteral("N4"));
    N4->addAction(ber1);

    ToolBar1->addActions(
        {btedit1, btsave1, btDateineu, Separator(this, QStringLiteral("ToolButton4")), btcopy1});

    MenuMemo = new QMenu(this);
    MenuMemo->setObjectName(QStringLiteral("MenuMemo"));
    MenuMemo->addActions(
        {EingabeRckgngig1, indieZwischenablagekopieren1, ausderZwischenablage1, mnPasswortErzeugen});
    // The custom policy set in buildWindow() replaces the memo's built-in menu with this signal.
    // popup() wants a screen position, hence the conversion, and returns at once without waiting
    // for a choice.
    connect(Memo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { MenuMemo->popup(Memo->mapToGlobal(at)); });

    MenuControl = new QMenu(this);
    MenuControl->setObjectName(QStringLiteral("MenuControl"));
    MenuControl->addActions(
        {mnRename, MnDelete, mnResolve, mnVersions, Separator(this, QStringLiteral("N3")), filenamebottom});
    // Earlier versions are those of the selected tab's document; not while locked or shown alone.
    for (QMenu* menu : {Datei1, MenuControl})
        connect(menu, &QMenu::aboutToShow, this,
                [this] { mnVersions->setEnabled(!locked_ && !singleFileMode_ && hasSelectedTab()); });
    connect(control, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { MenuControl->popup(control->mapToGlobal(at)); });

    // Stands at the end because the two setters touch actions of the menu, the tool bar and the
    // pop-up menu, which must all have been made. A new window thus starts with editing, saving
    // and the password generator switched off.
    setEditCommandsEnabled(false);
    setSaveCommandsEnabled(false);
}

// Whether the user could choose this command right now. The handlers ask again, so that one called
// directly, without its action, keeps to the same state.
bool TFmain::allowed(const QAction* command)
{
    return command->isVisible() && command->isEnabled();
}

// Runs a command and shows an exception that leaves it as an error message. Nothing is rolled back
// here: what the command had changed before it threw stays changed.
void TFmain::guarded(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& error) {
        // what() is read as UTF-8, so an exception text with umlauts has to be in that encoding.
        ShowApplicationError(dialogs_, QString::fromUtf8(error.what()));
    } catch (...) {
        // Nothing may escape into the event loop.
        ShowApplicationError(dialogs_, QStringLiteral("Unbekannter Fehler"));
    }
}

void TFmain::endProgram()
{
    // Set before the dialogs are told, so that a tree click still waiting in the queue is dropped
    // by onTreeClicked().
    ended_ = true;
    dialogs_.endProgram();
}

// `panel` must be 0 for the role, 1 for the mode or 2 for the message; it is used directly as the
// index of the three labels.
QString TFmain::statusText(int panel) const
{
    return StatusPanels[panel]->text();
}

void TFmain::setStatusText(int panel, const QString& text)
{
    SetSpokenText(StatusPanels[panel], text);
}

void TFmain::setEditCommandsEnabled(bool enabled)
{
    btedit->setEnabled(enabled);
    btedit1->setEnabled(enabled);
}

void TFmain::setSaveCommandsEnabled(bool enabled)
{
    btsave->setEnabled(enabled);
    btsave1->setEnabled(enabled);
    mnPasswortErzeugen->setEnabled(enabled);  // it inserts into the text being edited
}

// A function in the start options takes precedence over the real screen. Callers have to expect 0,
// which is the answer when there is no primary screen.
int TFmain::ColorDepth() const
{
    if (options_.colorDepth)
        return options_.colorDepth();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 0;
}

// Sees the events of the memo, the tree and the tree's viewport before these do. Returning true
// ends the event here; everything else goes to the base class and then on to the widget as usual.
bool TFmain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Memo && event->type() == QEvent::KeyPress) {
        // Comes before the copy, so that a key copyFromMemo() handles also raises Modified while
        // editing, although the event ends there.
        MemoKeyDown();
        if (copyFromMemo(static_cast<QKeyEvent*>(event)))
            return true;
    } else if (watched == Tree && event->type() == QEvent::KeyPress) {
        // Enter or Space shows the selected entry as a click does; the arrow keys only select.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            // A row can be current without being selected, for instance after a Ctrl+click that
            // took the selection away. Selecting it first gives onTreeClicked() the same state as
            // a mouse click would.
            if (Tree->currentItem() && !Tree->currentItem()->isSelected())
                Tree->currentItem()->setSelected(true);
            onTreeClicked();
            // The key ends here, so the tree does not act on it a second time in its own way.
            return true;
        }
    } else if (watched == Tree->viewport()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseButtonDblClick) {
            // Only the left button selects and shows an entry; the others
            // leave the tree and what is shown as they are.
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
                return true;
            // Only the release counts, and the call is queued so that the tree has finished with
            // the event before the handler runs. A double click arrives as press, release, double
            // click and release, and so shows the entry twice.
            if (type == QEvent::MouseButtonRelease)
                // The press has already selected the row; any click shows the selected node anew.
                QMetaObject::invokeMethod(this, &TFmain::onTreeClicked, Qt::QueuedConnection);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Reached directly from a key or later through the queue. In the second case the program may have
// been ended in between, hence the look at ended_.
void TFmain::onTreeClicked()
{
    if (!ended_)
        guarded([this] { TreeClick(); });
}

void TFmain::MemoKeyDown()
{
    // Every key counts while editing, also one that changes nothing.
    if (!Memo->isReadOnly())
        Modified = true;
}

void TFmain::MemoChange()
{
    // Any change of the text counts while editing, also one made with the
    // mouse: a drop, a middle-button paste, the pop-up menu's paste and undo.
    if (!Memo->isReadOnly() && !fillingMemo_)
        Modified = true;
}

// Sets the text on behalf of the program. setPlainText() emits textChanged, which reaches
// MemoChange() while the flag is up, so a text put in here does not count as the user's change
// even if the memo is already editable. The rollback restores the flag's former value when the
// function is left, also by an exception. setPlainText() clears the undo history too, so undo
// cannot bring back the text shown before.
void TFmain::fillMemo(const QString& text)
{
    const QScopedValueRollback filling(fillingMemo_, true);
    Memo->setPlainText(text);
}

// --- The commands of other windows -----------------------------------------

void TFmain::runWindowCommand(const QAction* command, const std::function<void(CommandView&)>& work)
{
    // An empty function in commands_ makes the command do nothing; calling it would throw
    // std::bad_function_call.
    if (!allowed(command) || !work)
        return;
    guarded([this, &work] { work(*this); });
}

// The work comes from outside: main fills the window's commands with ProgramCommands(). The action
// passed here is the one whose state decides, so action and function must belong to the same
// command.
void TFmain::bteditbaumClick()
{
    runWindowCommand(bteditbaum, commands_.editCatalogue);
}
void TFmain::btDateineuClick()
{
    runWindowCommand(btDateineu, commands_.newDocument);
}
void TFmain::mnRenameClick()
{
    runWindowCommand(mnRename, commands_.renameDocument);
}
void TFmain::MnDeleteClick()
{
    runWindowCommand(MnDelete, commands_.deleteDocument);
}
void TFmain::mnResolveClick()
{
    runWindowCommand(mnResolve, commands_.resolveConflictCopy);
}
void TFmain::mnVersionsClick()
{
    runWindowCommand(mnVersions, commands_.earlierVersions);
}
void TFmain::mnDeletedClick()
{
    runWindowCommand(mnDeleted, commands_.deletedDocuments);
}
void TFmain::btdirClick()
{
    runWindowCommand(btdir, commands_.changeFolder);
}
void TFmain::btsuchenClick()
{
    // The search belongs to this window and not to commands_, so the handler checks both the
    // action and the role itself before it shows the panel.
    if (allowed(btsuchen) && MayRun(AccessRole(Role), Command::ReadDocuments))
        search_->present();
}
void TFmain::btverzneuClick()
{
    runWindowCommand(btverzneu, commands_.createFolder);
}

// --- Tab position ------------------------------------------------------------

void TFmain::filenamebottomClick()
{
    // trigger() inverts the check mark and emits triggered(), whose handler moves the tabs;
    // calling setTabsAtBottom() alone would leave the mark as it was.
    filenamebottom->trigger();
}

void TFmain::setTabsAtBottom(bool bottom)
{
    // The cast relies on the layout that buildWindow() gave the memo box; another kind of layout
    // there has to be changed here too.
    auto* layout = static_cast<QVBoxLayout*>(MemoBox->layout());
    // Removed before the positions are counted. The tool bar is then at 0 and the memo at 1: at
    // the bottom the strip goes in at 2, behind the memo, and at the top at 1, which moves the
    // memo to 2. Removing it from the layout neither deletes it nor changes its parent, and the
    // same choice made twice gives the same order.
    layout->removeWidget(control);
    layout->insertWidget(bottom ? layout->indexOf(Memo) + 1 : layout->indexOf(Memo), control);
    // The shape has to follow the place, so that the tabs open towards the memo on either side.
    control->setShape(bottom ? QTabBar::RoundedSouth : QTabBar::RoundedNorth);
}

}  // namespace zh
