#include "catalogue/ui/catalogue_editor.h"

#include "access/roles.h"
#include "access/ui/security_dialog.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_edits.h"
#include "catalogue/catalogue_sizing.h"
#include "catalogue/catalogue_text.h"
#include "catalogue/ui/key_renewal_window.h"
#include "documents/document_backups.h"
#include "documents/document_files.h"
#include "documents/key_mark.h"
#include "platform/cp1252.h"
#include "platform/file_error.h"
#include "platform/path_status.h"
#include "platform/read_file.h"
#include "platform/secret_bytes.h"
#include "session/session.h"
#include "ui/command_icons.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <exception>

namespace zh {

namespace {

constexpr int kToolBarHeight = 29;
constexpr int kTreeIndent = 19;
constexpr QRect kGroupBox(0, 30, 300, 86);  // left follows the tree
constexpr int kHintTop = 120;
constexpr int kEditorNodeType = QTreeWidgetItem::UserType + 1;

const QString kCaptionLabel = QStringLiteral("Beschreibung");
const QString kFileLabel = QStringLiteral("Datei");

// A node of the editor's tree with the record it owns.
class EditorNode : public QTreeWidgetItem {
public:
    explicit EditorNode(Tfedit::Tdaten data)
        : QTreeWidgetItem(QStringList(DecodeCp1252(data.caption)), kEditorNodeType)
        , record(std::move(data))
    {
    }

    Tfedit::Tdaten record;
};

int ToWidgetSize(int pixels)
{
    return std::clamp(pixels, 0, QWIDGETSIZE_MAX);
}

QIcon KeyIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 90, 20), 1.2));
    p.setBrush(QColor(230, 190, 60));
    p.drawEllipse(QRectF(1.5, 4.5, 7, 7));
    p.drawRect(QRectF(8, 7, 7, 2));
    p.drawRect(QRectF(12, 9, 1.5, 2.5));
    p.drawRect(QRectF(14, 9, 1.5, 3));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(3.5, 6.5, 2.5, 2.5));
    p.end();
    return QIcon(pixmap);
}

// A flat edit that reads like a label: the section letter and the entry number.
QLineEdit* LabelLikeField(const QString& name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    field->setPalette(palette);
    field->setEnabled(false);
    return field;
}

QToolButton* PictureButton(const QString& name, const QIcon& icon, const QString& hint, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(icon);
    button->setToolTip(hint);
    button->setEnabled(false);
    return button;
}

// The question when a file to import reads as valid UTF-8 and differently as
// Windows-1252; the differing line is cut short so that the box stays small.
QString EncodingQuestion(const QString& source, const EncodingDifference& difference)
{
    constexpr qsizetype kShown = 60;
    auto shown = [](const QString& line) {
        return line.size() > kShown ? line.left(kShown) + QStringLiteral("…") : line;
    };
    return QStringLiteral("Die Datei %1 ergibt als UTF-8 einen anderen Text als in Windows-1252.\n\n"
                          "Zeile %2 als UTF-8: %3\n"
                          "Zeile %2 als Windows-1252: %4\n\n"
                          "In welchem Zeichensatz ist die Datei geschrieben?")
        .arg(QDir::toNativeSeparators(source))
        .arg(difference.line)
        .arg(shown(difference.asUtf8), shown(difference.asWindows1252));
}

}  // namespace

Tfedit::Tfedit(Dialogs& dialogs, Session& session, std::function<void(bool running)> keyRenewalRunning,
               QWidget* owner)
    : QDialog(owner)
    , dialogs_(dialogs)
    , session_(session)
    , keyRenewalRunning_(std::move(keyRenewalRunning))
    , catalogueBackup_(CatalogueBackupSession(session_.CatalogueFile, BackupPolicy{session_.BackupsKept, {}}))
{
    setObjectName(QStringLiteral("fedit"));
    setWindowTitle(QStringLiteral("Zettelhort konfigurieren"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    buildWindow();
    FormCreate();
}

Tfedit::~Tfedit() = default;

void Tfedit::buildWindow()
{
    buildToolBar();
    line_ = new QFrame(this);
    line_->setFrameShape(QFrame::HLine);
    line_->setFrameShadow(QFrame::Sunken);

    Tree = new QTreeWidget(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setHeaderHidden(true);
    Tree->setColumnCount(1);
    Tree->setIndentation(kTreeIndent);
    Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree->setSelectionMode(QAbstractItemView::SingleSelection);
    Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tree->setMouseTracking(true);  // the row under the mouse is highlighted
    QPalette treePalette = Tree->palette();
    // the selection stays visible when the tree loses the focus
    treePalette.setColor(QPalette::Inactive, QPalette::Highlight,
                         treePalette.color(QPalette::Active, QPalette::Highlight));
    treePalette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         treePalette.color(QPalette::Active, QPalette::HighlightedText));
    Tree->setPalette(treePalette);
    // Only a click of the left mouse button fills the fields (the view
    // reports no other button as a click); a right click selects without
    // it, and the arrow keys leave them too. Enter or Space fills them as a click does.
    connect(Tree, &QTreeWidget::itemClicked, this, &Tfedit::TreeClick);
    Tree->installEventFilter(this);
    Tree->setAccessibleName(QStringLiteral("Struktur"));

    ed = new QGroupBox(QStringLiteral("Bearbeiten"), this);
    ed->setObjectName(QStringLiteral("ed"));
    Label5 = new QLabel(kCaptionLabel, ed);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->move(10, 18);
    Name = new QLineEdit(ed);
    Name->setObjectName(QStringLiteral("Name"));
    Label3 = new QLabel(kFileLabel, ed);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->move(10, 40);
    pfad = new QLineEdit(ed);
    pfad->setObjectName(QStringLiteral("pfad"));
    connect(pfad, &QLineEdit::textChanged, this, &Tfedit::pfadChange);
    const QStyle* style = this->style();
    BToeffnen = PictureButton(QStringLiteral("BToeffnen"), CommandIcon(CommandPicture::ChangeFolder, style),
                              QStringLiteral("Auswahl der zu verschlüsselnden Datei"), ed);
    connect(BToeffnen, &QToolButton::clicked, this, &Tfedit::BToeffnenClick);
    btneu = PictureButton(QStringLiteral("btneu"), CommandIcon(CommandPicture::NewDocument, style),
                          QStringLiteral("Neue Datei anlegen"), ed);
    connect(btneu, &QToolButton::clicked, this, &Tfedit::btneuClick);
    section = LabelLikeField(QStringLiteral("section"), ed);
    section->setGeometry(5, 59, 15, 19);
    id = LabelLikeField(QStringLiteral("id"), ed);
    id->setGeometry(22, 59, 20, 19);
    delFile = new QCheckBox(QStringLiteral("Original nach Verschlüsselung löschen"), ed);
    delFile->setObjectName(QStringLiteral("delFile"));
    delFile->setToolTip(QStringLiteral("Löscht die unverschlüsselte Datei nach der Verschlüsselung"));
    delFile->setChecked(true);
    Name->setEnabled(false);
    pfad->setEnabled(false);
    Label5->setBuddy(Name);
    Label3->setBuddy(pfad);
    // The picture buttons and the two small fields have no caption of their own.
    BToeffnen->setAccessibleName(BToeffnen->toolTip());
    btneu->setAccessibleName(btneu->toolTip());
    section->setAccessibleName(QStringLiteral("Abschnitt"));
    id->setAccessibleName(QStringLiteral("Nummer"));

    lHinweis =
        new QLabel(QStringLiteral("Im Dateinamen * Verwenden, um mehr als eine Datei anzuzeigen!"), this);
    lHinweis->setObjectName(QStringLiteral("lHinweis"));
    lHinweis->setWordWrap(true);
    placeFields();

    // The design's line buffer for the import. It stays empty and hidden: the
    // import works on the file's bytes, so no plain text lingers in a widget.
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->hide();

    // The tree, the tool bar, the group box.
    QWidget* previous = Tree;
    for (QAction* action : {Zweigplus, Eintragplus, EintragMinus, tbedit, EintragSpeichern, PWchange}) {
        QWidget* button = ToolBar1->widgetForAction(action);
        button->setFocusPolicy(Qt::TabFocus);
        setTabOrder(previous, button);
        previous = button;
    }
    for (QWidget* field :
         std::initializer_list<QWidget*>{Name, pfad, BToeffnen, btneu, section, id, delFile}) {
        setTabOrder(previous, field);
        previous = field;
    }
}

void Tfedit::keyPressEvent(QKeyEvent* event)
{
    // The window closes only through its title bar: Esc would drop what was typed.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool Tfedit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            if (Tree->currentItem() && !Tree->currentItem()->isSelected())
                Tree->currentItem()->setSelected(true);
            TreeClick();
            return true;  // not the dialog's default button
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool Tfedit::event(QEvent* event)
{
    // A disabled field gets no mouse moves, so its tooltip request reaches
    // the window: the file field shows its file name all the same.
    if (event->type() == QEvent::ToolTip && !pfad->isEnabled()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (pfad->rect().contains(pfad->mapFrom(this, help->pos())) && !pfad->text().isEmpty()) {
            QToolTip::showText(help->globalPos(), pfad->text(), pfad);
            return true;
        }
    }
    return QDialog::event(event);
}

void Tfedit::buildToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);

    const QStyle* style = this->style();
    auto add = [this](const QString& name, const QString& caption, const QString& hint, const QIcon& icon,
                      void (Tfedit::*handler)()) {
        auto* action = new QAction(icon, caption, this);
        action->setObjectName(name);
        action->setToolTip(hint);
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        ToolBar1->addAction(action);
        ToolBar1->widgetForAction(action)->setObjectName(name);
        // Named by the hint: two buttons share the caption "Eintrag".
        ToolBar1->widgetForAction(action)->setAccessibleName(hint);
        return action;
    };
    auto separator = [this](const QString& name) { ToolBar1->addSeparator()->setObjectName(name); };

    separator(QStringLiteral("ToolButton2"));
    Zweigplus = add(QStringLiteral("Zweigplus"), QStringLiteral("Knoten"),
                    QStringLiteral("Erstellt einen neuen Knoten"),
                    CommandIcon(CommandPicture::NewFolder, style), &Tfedit::ZweigplusClick);
    Eintragplus = add(QStringLiteral("Eintragplus"), QStringLiteral("Eintrag"),
                      QStringLiteral("Erstellt einen neuen Eintrag"),
                      CommandIcon(CommandPicture::NewDocument, style), &Tfedit::EintragplusClick);
    separator(QStringLiteral("ToolButton4"));
    EintragMinus =
        add(QStringLiteral("EintragMinus"), QStringLiteral("Löschen"), QStringLiteral("Eintrag löschen"),
            CommandIcon(CommandPicture::Delete, style), &Tfedit::EintragMinusClick);
    tbedit = add(QStringLiteral("tbedit"), QStringLiteral("Bearbeiten"),
                 QStringLiteral("Ermöglicht die Bearbeitung zu"), CommandIcon(CommandPicture::Edit, style),
                 &Tfedit::tbeditClick);
    tbedit->setCheckable(true);
    separator(QStringLiteral("ToolButton3"));
    EintragSpeichern = add(QStringLiteral("EintragSpeichern"), QStringLiteral("Eintrag"),
                           QStringLiteral("Speichert den Eintrag"), CommandIcon(CommandPicture::Save, style),
                           &Tfedit::EintragSpeichernClick);
    PWchange = add(QStringLiteral("PWchange"), QStringLiteral("Passwort"),
                   QStringLiteral("Ändert die Passwörter"), KeyIcon(), &Tfedit::pwchangeclick);
}

void Tfedit::FormCreate()
{
    // Visible first: the window's width depends on the tool bar's.
    PWchange->setVisible(session_.Role == int(AccessRole::Administrator));
    LoadTree(session_.CatalogueFile);
    // The second node in display order: the first heading's first entry, or
    // the second heading when the first has no entries.
    QTreeWidgetItemIterator node(Tree);
    if (*node && *++node) {
        Tree->setCurrentItem(*node);
        TreeClick();
    }
}

const Tfedit::Tdaten* Tfedit::RecordOf(const QTreeWidgetItem* node)
{
    if (!node || node->type() != kEditorNodeType)
        return nullptr;
    return &static_cast<const EditorNode*>(node)->record;
}

void Tfedit::LoadTree(const QString& cataloguePath)
{
    const Catalogue catalogue = ReadCatalogue(cataloguePath);
    Tree->clear();
    QList<QTreeWidgetItem*> headings;
    for (const CatalogueHeading& heading : catalogue.headings) {
        const QByteArray letter(1, heading.section);
        auto* node = new EditorNode({{}, {}, heading.caption, letter, QByteArrayLiteral("-")});
        for (const CatalogueEntry& entry : heading.entries)
            node->addChild(new EditorNode(
                {entry.file, entry.path, entry.caption, letter, QByteArray::number(entry.number)}));
        headings.append(node);
    }
    Tree->addTopLevelItems(headings);
    Tree->expandAll();
    nodeCount_ = catalogue.nodeCount();

    const EditorGeometry geometry = EditorGeometryFor(catalogue.width, nodeCount_);
    treeWidth_ = ToWidgetSize(geometry.treeWidth);
    groupLeft_ = ToWidgetSize(geometry.groupBoxLeft);
    hintLeft_ = ToWidgetSize(geometry.hintLeft);
    // Never narrower than the tool bar and the group box need, so that no
    // command hides behind the tool bar's overflow button.
    resize(std::max(ToWidgetSize(geometry.windowWidth), contentWidth()), ToWidgetSize(geometry.windowHeight));
    placeControls();
}

void Tfedit::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeControls();
}

void Tfedit::placeControls()
{
    // The tool bar grows with a larger font; everything below it moves down with it.
    const int bar = std::max(kToolBarHeight, ToolBar1->sizeHint().height());
    const int shift = bar - kToolBarHeight;
    ToolBar1->setGeometry(0, 0, width(), bar);
    line_->setGeometry(0, bar, width(), 2);
    Tree->setGeometry(0, bar + 2, treeWidth_, std::max(0, height() - bar - 2));
    ed->setGeometry(groupLeft_, kGroupBox.top() + shift, groupWidth_, kGroupBox.height());
    // The hint breaks into a second line rather than run past the window's edge.
    const int hintWidth = std::max(0, width() - hintLeft_ - 10);
    lHinweis->setGeometry(hintLeft_, kHintTop + shift, hintWidth, lHinweis->heightForWidth(hintWidth));
}

void Tfedit::placeFields()
{
    // The design's places fit its 8-point font. With a larger font the
    // fields move right of their labels and get narrower, the check box moves
    // left, and the group box widens as far as they still need.
    const int labels = Label5->x() + std::max(Label5->sizeHint().width(), Label3->sizeHint().width());
    const int fieldsLeft = std::max(80, labels + 6);
    const int fieldsWidth = std::max(140, 240 - fieldsLeft);
    Name->setGeometry(fieldsLeft, 15, fieldsWidth, 21);
    pfad->setGeometry(fieldsLeft, 37, fieldsWidth, 21);
    BToeffnen->setGeometry(fieldsLeft + fieldsWidth + 5, 40, 23, 22);
    btneu->setGeometry(fieldsLeft + fieldsWidth + 30, 40, 23, 22);
    groupWidth_ = std::max(kGroupBox.width(), btneu->geometry().right() + 6);
    const int boxWidth = std::max(207, delFile->sizeHint().width());
    const int idRight = id->geometry().right();
    delFile->setGeometry(std::clamp(groupWidth_ - 6 - boxWidth, idRight + 6, fieldsLeft), 60, boxWidth, 17);
    groupWidth_ = std::max(groupWidth_, delFile->geometry().right() + 6);
}

int Tfedit::contentWidth() const
{
    return std::max(ToolBar1->sizeHint().width(), groupLeft_ + groupWidth_ + 10);
}

void Tfedit::run(Command command, const std::function<void()>& operation)
{
    if (!MayRun(AccessRole(session_.Role), command)) {
        ShowError(dialogs_, CommandRefusedMessage());
        return;
    }
    try {
        // Every command but the password change writes into the data folder.
        if (command != Command::ChangePasswords)
            session_.checkKeyMarkForWrite();
        operation();
    } catch (const std::exception& error) {
        ShowApplicationError(dialogs_, QString::fromUtf8(error.what()));
    }
}

// --- The fields -----------------------------------------------------------------

void Tfedit::TreeClick()
{
    const QList<QTreeWidgetItem*> selected = Tree->selectedItems();
    const Tdaten* record = selected.isEmpty() ? nullptr : RecordOf(selected.front());
    if (!record)
        return;
    addingEntry_ = false;
    section->setText(DecodeCp1252(record->section));
    id->setText(DecodeCp1252(record->id));
    pfad->setText(DecodeCp1252(record->file));
    Name->setText(DecodeCp1252(record->caption));
    read_ = {record->caption, record->file};
}

void Tfedit::pfadChange()
{
    // The field's tooltip always shows the whole file name, also when it is cut off.
    pfad->setToolTip(pfad->text());
}

void Tfedit::clearFields()
{
    addingEntry_ = false;
    for (QLineEdit* field : {Name, pfad, section, id})
        field->clear();
    read_ = {};
}

bool Tfedit::stillAsRead(const FieldTarget& target)
{
    // A new entry is not in the catalogue yet: its heading must be.
    const std::optional<int> number = addingEntry_ ? std::nullopt : target.entry;
    if (StillAsRead(session_.CatalogueFile, target.section, number, read_))
        return true;
    refuseChangedMeanwhile();
    return false;
}

void Tfedit::refuseChangedMeanwhile()
{
    ShowNote(dialogs_, ChangedMeanwhileMessage());
    LoadTree(session_.CatalogueFile);
    clearFields();
}

std::optional<Tfedit::FieldTarget> Tfedit::fieldTarget() const
{
    const Cp1252Encoding letter = EncodeCp1252(section->text());
    if (!letter.ok() || letter.bytes.size() != 1)
        return std::nullopt;
    const QString number = id->text();
    if (number == u"-")
        return FieldTarget{letter.bytes.front(), std::nullopt};
    bool ok = false;
    const int n = number.toInt(&ok, 10);
    if (!ok || n < 0 || number != QString::number(n))
        return std::nullopt;
    return FieldTarget{letter.bytes.front(), n};
}

std::optional<QByteArray> Tfedit::storableText(const QLineEdit* field, const QString& label)
{
    return storableText(field->text(), label);
}

std::optional<QByteArray> Tfedit::storableText(const QString& text, const QString& label)
{
    std::variant<QByteArray, QString> storable = StorableCatalogueText(text, label);
    if (const QString* problem = std::get_if<QString>(&storable)) {
        ShowError(dialogs_, *problem);
        return std::nullopt;
    }
    return std::move(std::get<QByteArray>(storable));
}

bool Tfedit::captionSavable()
{
    const std::optional<FieldTarget> target = fieldTarget();
    if (!target)
        return true;  // the save does nothing
    if (target->entry && Name->text().isEmpty()) {
        ShowNote(dialogs_, EmptyCaptionMessage());
        return false;
    }
    return storableText(Name, kCaptionLabel).has_value();
}

// --- Edit mode ------------------------------------------------------------------

void Tfedit::setEditMode(bool on)
{
    editMode_ = on;
    tbedit->setChecked(on);
    for (QWidget* control : {static_cast<QWidget*>(Name), static_cast<QWidget*>(pfad),
                             static_cast<QWidget*>(BToeffnen), static_cast<QWidget*>(btneu)})
        control->setEnabled(on);
}

void Tfedit::tbeditClick()
{
    setEditMode(!editMode_);
}

// --- Catalogue operations --------------------------------------------------------

void Tfedit::ZweigplusClick()
{
    run(Command::EditCatalogue, [this] {
        const std::optional<QString> caption = dialogs_.askText(QStringLiteral("Neue Überschrift eingeben"),
                                                                QStringLiteral("Beschriftung:"), QString());
        if (!caption)
            return;
        const std::optional<QByteArray> bytes = storableText(*caption, kCaptionLabel);
        if (!bytes)
            return;
        if (!catalogueBackup_.change([&] { return AddHeading(session_.CatalogueFile, *bytes); })) {
            ShowNote(dialogs_, TooManyHeadingsMessage());
            return;
        }
        LoadTree(session_.CatalogueFile);
    });
}

void Tfedit::EintragplusClick()
{
    run(Command::EditCatalogue, [this] {
        const std::optional<FieldTarget> target = fieldTarget();
        if (!target || target->entry) {
            ShowNote(dialogs_, QStringLiteral("Wählen Sie erst einen Zweig aus!"));
            return;
        }
        if (!stillAsRead(*target))
            return;
        Name->clear();
        section->setEnabled(false);
        id->setEnabled(false);
        // On outright, whatever the state was: the new entry's caption is typed next.
        setEditMode(true);
        id->setText(QString::number(NewEntryNumber(session_.CatalogueFile, target->section)));
        addingEntry_ = true;
        Name->setFocus();
    });
}

void Tfedit::EintragSpeichernClick()
{
    run(Command::EditCatalogue, [this] { saveFields(); });
}

void Tfedit::saveFields()
{
    // Fields that name nothing (before any click, after a deletion) save nothing.
    const std::optional<FieldTarget> target = fieldTarget();
    if (!target)
        return;
    const std::optional<QByteArray> caption = storableText(Name, kCaptionLabel);
    if (!caption)
        return;
    CheckedChange change = CheckedChange::Done;
    RecordAsRead saved{*caption, {}};
    if (target->entry) {
        const std::optional<QByteArray> file = storableText(pfad, kFileLabel);
        if (!file)
            return;
        saved.file = *file;
        if (addingEntry_) {
            // A new entry takes the number that is free when it is saved:
            // another editor may have taken the one shown meanwhile.
            // The heading the entry was started in (read_) must still be there.
            int number = 0;
            change = catalogueBackup_.change([&] {
                return AddEntryIfHeadingUnchanged(session_.CatalogueFile, target->section, read_, *caption,
                                                  *file, number);
            });
            if (change == CheckedChange::Done)
                id->setText(QString::number(number));
        } else {
            change = catalogueBackup_.change([&] {
                return SaveEntryIfUnchanged(session_.CatalogueFile, target->section, *target->entry, read_,
                                            *caption, *file);
            });
        }
    } else {
        change = catalogueBackup_.change(
            [&] { return SaveHeadingIfUnchanged(session_.CatalogueFile, target->section, read_, *caption); });
    }
    switch (change) {
    case CheckedChange::Done: break;
    case CheckedChange::RefusedEmptyCaption: ShowNote(dialogs_, EmptyCaptionMessage()); return;
    case CheckedChange::ChangedMeanwhile: refuseChangedMeanwhile(); return;
    }
    // The fields now show what the catalogue holds at their place.
    addingEntry_ = false;
    read_ = std::move(saved);
    section->setEnabled(true);
    id->setEnabled(true);
    LoadTree(session_.CatalogueFile);
    // Off outright: the save ends the editing of this record.
    setEditMode(false);
}

void Tfedit::EintragMinusClick()
{
    run(Command::EditCatalogue, [this] {
        const std::optional<FieldTarget> target = fieldTarget();
        if (!target)
            return;
        if (!target->entry) {
            const bool yes = AskYesNo(dialogs_,
                                      QStringLiteral("Wollen Sie die Sektion \"%1\" mit allen Untereinträgen "
                                                     "wirklich löschen?")
                                          .arg(Name->text()));
            if (yes && catalogueBackup_.change([&] {
                    return DeleteHeadingIfUnchanged(session_.CatalogueFile, target->section, read_);
                }) == CheckedChange::ChangedMeanwhile) {
                refuseChangedMeanwhile();
                return;
            }
            LoadTree(session_.CatalogueFile);
            if (yes)
                clearFields();
            return;
        }
        if (!AskYesNo(dialogs_,
                      QStringLiteral("Wollen Sie den Eintrag \"%1\" wirklich löschen?").arg(Name->text())))
            return;
        // A new entry not saved yet is only dropped.
        if (!addingEntry_ && catalogueBackup_.change([&] {
                return DeleteEntryIfUnchanged(session_.CatalogueFile, target->section, *target->entry, read_);
            }) == CheckedChange::ChangedMeanwhile) {
            refuseChangedMeanwhile();
            return;
        }
        LoadTree(session_.CatalogueFile);
        // The number may now belong to the entry moved into the gap: name nothing.
        clearFields();
    });
}

// --- Documents ---------------------------------------------------------------------

void Tfedit::BToeffnenClick()
{
    run(Command::ImportDocument, [this] { importDocument(); });
}

void Tfedit::importDocument()
{
    // Fields that name nothing (before any click, after a deletion) get no document.
    const std::optional<FieldTarget> fields = fieldTarget();
    if (!fields || !captionSavable() || !stillAsRead(*fields))
        return;
    OpenFileRequest request;
    request.caption = QStringLiteral("Datei öffnen!");
    request.folder = session_.ImportDir;
    request.filter = QStringLiteral("Alle Dateien (*)");
    request.presetFile = lastImport_.isEmpty() ? QStringLiteral("anlauf.ini") : lastImport_;
    request.defaultSuffix = QStringLiteral("ini");
    request.mustExist = false;  // a missing file fails in the reading, before anything is written
    const QString source = dialogs_.chooseOpenFile(request);
    if (source.isEmpty())
        return;
    lastImport_ = source;
    const QString name = ImportTargetName(source);
    if (const std::optional<QString> problem = ImportNameProblem(name)) {
        ShowError(dialogs_, *problem);
        return;
    }
    const QString target = session_.DataDir + name;
    // Never over an existing document, nor over the chosen file itself.
    if (PathTaken(target)) {
        ShowError(dialogs_, ExistsAlreadyMessage(target));
        return;
    }
    QByteArray bytes = ReadWholeFile(source, kDocumentReadLimit);
    WipeOnExit wipeBytes(bytes);
    const std::optional<PlainTextEncoding> encoding = importEncoding(source, bytes);
    if (!encoding)
        return;  // cancelled: nothing imported, the plain file stays
    pfad->setText(name);
    EncryptFileTo(source, bytes, *encoding, target);
    // Only now, with the document whole on disk, may the plain file go.
    if (delFile->isChecked() && !QFile::remove(source))
        throw FileError(
            QStringLiteral("Datei %1 kann nicht gelöscht werden").arg(QDir::toNativeSeparators(source)), 0);
    saveFields();
}

std::optional<PlainTextEncoding> Tfedit::importEncoding(const QString& source, QByteArrayView bytes)
{
    std::optional<EncodingDifference> difference = EncodingAmbiguity(bytes);
    if (!difference)
        return PlainTextEncoding::Windows1252;
    WipeOnExit wipeUtf8(difference->asUtf8);
    WipeOnExit wipeWindows1252(difference->asWindows1252);
    QString text = EncodingQuestion(source, *difference);
    WipeOnExit wipeText(text);
    switch (dialogs_.showMessage(
        {QStringLiteral("Bestätigung"),
         text,
         MessageIcon::Question,
         {QStringLiteral("UTF-8"), QStringLiteral("Windows-1252"), QStringLiteral("Abbrechen")}})) {
    case 0: return PlainTextEncoding::Utf8;
    case 1: return PlainTextEncoding::Windows1252;
    default: return std::nullopt;
    }
}

void Tfedit::EncryptFileTo(const QString& source, QByteArrayView bytes, PlainTextEncoding encoding,
                           const QString& target)
{
    DocumentText plain = PlainTextLines(bytes, encoding, source);
    EncryptPlainFile(plain, target, session_.documentKeys());
}

void Tfedit::btneuClick()
{
    run(Command::ImportDocument, [this] { newDocument(); });
}

void Tfedit::newDocument()
{
    const std::optional<FieldTarget> fields = fieldTarget();
    if (!fields || !captionSavable() || !stillAsRead(*fields))
        return;
    const std::optional<QString> answer =
        dialogs_.askText(QStringLiteral("Neuer Eintrag"), QStringLiteral("Datei-Name:"), QString());
    if (!answer)
        return;
    if (const std::optional<QString> problem = FileNameProblem(*answer)) {
        ShowError(dialogs_, *problem);
        return;
    }
    const QString name = *answer + QStringLiteral(".vl");
    if (!storableText(name, QStringLiteral("Datei-Name")))
        return;
    const QString path = session_.DataDir + name;
    if (PathTaken(path)) {
        ShowError(dialogs_, ExistsAlreadyMessage(path));
        return;
    }
    session_.createEmptyDocument(path);
    pfad->setText(name);
    saveFields();
}

void Tfedit::pwchangeclick()
{
    run(Command::ChangePasswords, [this] {
        QByteArray& loginDigest = session_.KeyFileDigestRead;
        // The editor opens only after a login, which read the key file's format.
        const KeyFileFormat format = session_.KeyFileFormatRead.value_or(KeyFileFormat::Plain);
        const KeyRenewal renew = [&](const Tpass& pass) {
            // The session then holds the key file written (for sealed
            // documents with a new signing key) and its digest.
            return RenewKeyInWindow(dialogs_, session_, pass, keyRenewalRunning_, this);
        };
        // A key file of version 2 keeps its version and signing key.
        std::optional<DocumentSigning> signing = session_.signingToKeep();
        QByteArray noSeed;
        WipeOnExit wipeSeed(signing ? signing->signingSeed : noSeed);
        zh::pwchangeclick(dialogs_, session_.KeyFile, session_.KeySequence, format, loginDigest, this, renew,
                          std::nullopt, signing);
    });
}

}  // namespace zh
