/*
 * Lets the user set the three passwords of the key file, and in a reduced shape asks for the one
 * password of the login. pwchangeclick runs the change: it reads the starting state, fills the
 * dialog through FormCreate, and after OK either hands the passwords to the caller's renewal or
 * commits them to the key file and takes over the resulting key sequence and digest. Button1Click
 * only checks the entries; storing begins after the dialog has closed. A hidden pwLesen marks the
 * login shape, and showStrength, showEvent and Button1Click test for it.
 */
#include "access/ui/security_dialog.h"

#include "access/password_change.h"
#include "access/password_strength.h"
#include "access/secure_memory.h"
#include "platform/cp1252.h"
#include "platform/secret_bytes.h"
#include "ui/dialogs.h"
#include "ui/tool_window_caption.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zh {

namespace {

// Places and sizes of the dialog's controls, for the default font; a larger
// font, and what the dialog shows beyond its three fields, make it larger.
constexpr int kFieldWidth = 121;
constexpr QSize kFrameSize{186, 81};
constexpr QSize kButtonSize{75, 25};
constexpr int kButtonsTop = 15;
constexpr int kLoginOuterHeight = 110;

QLineEdit* PasswordField(const QString& name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    // Every typed character shows as "*", whatever mask the style would draw.
    field->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    field->setMaxLength(32767);  // no limit of our own: too long is refused with a message
    field->setMinimumWidth(kFieldWidth);
    field->setContextMenuPolicy(Qt::NoContextMenu);
    return field;
}

QLabel* RowLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// Takes a changed key sequence into use; the one it replaces is wiped.
void AdoptKeySequence(LockedSecret& inForce, const QByteArray& next)
{
    // An equal key sequence stays where it is; assign would only move it to new pages.
    if (!SameSecret(inForce.view(), next))
        inForce.assign(next);
}

}  // namespace

// Builds the full form with three fields. FormCreate then fills it, or MakeLoginShape cuts it down
// to the login. The renewal box and the note start hidden, because whether they apply is known
// only later.
TFSecurity::TFSecurity(Dialogs& dialogs, QWidget* owner) : QDialog(owner), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("FSecurity"));
    setWindowTitle(QStringLiteral("Passwörter setzen"));
    setModal(true);

    Button1 = new QPushButton(QStringLiteral("&OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button1->setMinimumSize(kButtonSize);
    connect(Button1, &QPushButton::clicked, this, &TFSecurity::Button1Click);
    Button2 = new QPushButton(QStringLiteral("Abbruch"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Keeps Enter on OK even while this button has the focus.
    Button2->setAutoDefault(false);
    Button2->setMinimumSize(kButtonSize);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setMinimumSize(kFrameSize);
    Label1 = RowLabel(QStringLiteral("Label1"), QStringLiteral("Lesen:"), GroupBox1);
    Label2 = RowLabel(QStringLiteral("Label2"), QStringLiteral("Autor:"), GroupBox1);
    Label3 = RowLabel(QStringLiteral("Label3"), QStringLiteral("Admin:"), GroupBox1);
    pwLesen = PasswordField(QStringLiteral("pwLesen"), GroupBox1);
    pwAutor = PasswordField(QStringLiteral("pwAutor"), GroupBox1);
    pwAdmin = PasswordField(QStringLiteral("pwAdmin"), GroupBox1);
    // Each label names its field for a screen reader.
    Label1->setBuddy(pwLesen);
    Label2->setBuddy(pwAutor);
    Label3->setBuddy(pwAdmin);
    auto* rows = new QGridLayout(GroupBox1);
    rows->setContentsMargins(5, 5, 5, 5);
    rows->setVerticalSpacing(2);
    rows->addWidget(Label1, 0, 0);
    rows->addWidget(pwLesen, 0, 1);
    rows->addWidget(Label2, 1, 0);
    rows->addWidget(pwAutor, 1, 1);
    rows->addWidget(Label3, 2, 0);
    rows->addWidget(pwAdmin, 2, 1);
    strengthLesen = RowLabel(QStringLiteral("strengthLesen"), QString(), GroupBox1);
    strengthAutor = RowLabel(QStringLiteral("strengthAutor"), QString(), GroupBox1);
    strengthAdmin = RowLabel(QStringLiteral("strengthAdmin"), QString(), GroupBox1);
    rows->addWidget(strengthLesen, 0, 2);
    rows->addWidget(strengthAutor, 1, 2);
    rows->addWidget(strengthAdmin, 2, 2);
    rows->setColumnMinimumWidth(2, 230);
    showPasswords = new QCheckBox(QStringLiteral("Passwörter an&zeigen"), GroupBox1);
    showPasswords->setObjectName(QStringLiteral("showPasswords"));
    rows->addWidget(showPasswords, 3, 1, 1, 2);
    connect(showPasswords, &QCheckBox::toggled, this, [this](bool shown) {
        for (QLineEdit* field : {pwLesen, pwAutor, pwAdmin})
            field->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    const std::pair<QLineEdit*, QLabel*> strengthOf[] = {
        {pwLesen, strengthLesen}, {pwAutor, strengthAutor}, {pwAdmin, strengthAdmin}};
    // The lambda copies both pointers, so it does not depend on the local table once the
    // constructor has returned.
    for (const auto& [field, label] : strengthOf)
        connect(field, &QLineEdit::textChanged, this, [this, field, label] { showStrength(field, label); });

    newkey = new QCheckBox(QStringLiteral("Verschlüsselungs-Sequenz neu erzeugen"), this);
    newkey->setObjectName(QStringLiteral("newkey"));
    newkey->setLayoutDirection(Qt::RightToLeft);  // the caption stands left of the box
    newkey->setEnabled(false);                    // only the program sets it
    renewKey = new QCheckBox(QStringLiteral("Schlüssel erneuern und alle Dokumente neu verschlüsseln"), this);
    renewKey->setObjectName(QStringLiteral("renewKey"));
    renewKey->hide();
    note = new QLabel(this);
    note->setObjectName(QStringLiteral("note"));
    note->hide();
    // Worded for the initial value of `format_` until FormCreate sets the format of the actual key
    // file.
    strengthNote = new QLabel(StrengthNote(format_), this);
    strengthNote->setObjectName(QStringLiteral("strengthNote"));
    strengthNote->setWordWrap(true);

    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, kButtonsTop, 0, 0);
    buttons->setSpacing(5);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(GroupBox1, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(5, 0, 7, 5);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addWidget(newkey, 0, Qt::AlignLeft);
    layout->addWidget(renewKey, 0, Qt::AlignLeft);
    layout->addWidget(note);
    layout->addWidget(strengthNote);
    // Kept for showEvent, which enlarges its bottom margin in the login shape.
    content_ = layout;
    caption_ = new ToolWindowCaption(*this, layout);

    // Each call starts from the widget the call before ended on; Qt needs this order to form one
    // chain.
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, pwLesen);
    setTabOrder(pwLesen, pwAutor);
    setTabOrder(pwAutor, pwAdmin);
    setTabOrder(pwAdmin, showPasswords);
    setTabOrder(showPasswords, newkey);
    setTabOrder(newkey, renewKey);
    Button1->setFocus();
}

// Takes the starting state over into the widgets. Call it before the dialog runs, since
// Button1Click relies on `emptyKeepsSlot_` and the strength lines rely on `format_`.
void TFSecurity::FormCreate(const PasswordChangeStart& start)
{
    // Disabling the box stops the user, not the code: it merely reports whether the key sequence
    // is new.
    newkey->setChecked(start.renew);
    emptyKeepsSlot_ = start.emptyKeepsSlot();
    format_ = start.format;
    strengthNote->setText(StrengthNote(format_));
    // A missing file takes precedence over the hint on empty fields. When neither applies the text
    // is empty and the label is hidden.
    note->setText(start.fileMissing     ? KeyFileMissingNote()
                      : emptyKeepsSlot_ ? EmptyFieldKeepsSlotNote()
                                        : QString());
    note->setVisible(!note->text().isEmpty());
    // Comes after `format_` is set: filling a field emits textChanged, and showStrength then rates
    // the text under that format.
    setPasswords(start.pass);
}

// Reuses the middle row for the login: pwAutor takes the password of whichever role, and
// typedPassword() reads it from there. The other widgets are hidden and not deleted, so the
// methods that name them keep valid pointers.
void TFSecurity::MakeLoginShape()
{
    caption_->setCloseButton(false);
    setWindowTitle(QStringLiteral("Anmeldung"));
    // The column would keep its reserved 230 pixels even with its labels hidden. The cast holds
    // because the constructor gives GroupBox1 a QGridLayout.
    static_cast<QGridLayout*>(GroupBox1->layout())->setColumnMinimumWidth(2, 0);  // no strength lines
    Label2->setText(QStringLiteral("Passwort:"));
    for (QWidget* hidden :
         {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label3), static_cast<QWidget*>(pwLesen),
          static_cast<QWidget*>(pwAdmin), static_cast<QWidget*>(newkey), static_cast<QWidget*>(strengthLesen),
          static_cast<QWidget*>(strengthAutor), static_cast<QWidget*>(strengthAdmin),
          static_cast<QWidget*>(strengthNote), static_cast<QWidget*>(showPasswords)})
        hidden->hide();
    pwAutor->setFocus();
}

// Slots count from 1 and the array from 0, so slot 1 comes from pwLesen and slot 3 from pwAdmin.
// The result holds the passwords in the clear; pwchangeclick wipes it whether the storing succeeds
// or throws.
Tpass TFSecurity::passwords() const
{
    Tpass pass;
    const QLineEdit* fields[3] = {pwLesen, pwAutor, pwAdmin};
    for (int slot = 1; slot <= 3; ++slot)
        pass.slot(slot) = EncodeCp1252(fields[slot - 1]->text()).bytes;
    return pass;
}

void TFSecurity::setPasswords(const Tpass& pass)
{
    QLineEdit* fields[3] = {pwLesen, pwAutor, pwAdmin};
    for (int slot = 1; slot <= 3; ++slot)
        fields[slot - 1]->setText(DecodeCp1252(pass.slot(slot)));
}

QString TFSecurity::typedPassword() const
{
    return pwAutor->text();
}

void TFSecurity::showStrength(QLineEdit* field, QLabel* label)
{
    // isHidden() singles out a field hidden on purpose. isVisible() would not do: FormCreate fills
    // the fields before the dialog is on the screen, when none of them is visible yet.
    if (pwLesen->isHidden())
        return;  // the login judges nothing
    QString typed = field->text();
    // An empty field stores nothing new: a protected file's keeps its slot.
    const double bits = typed.isEmpty() ? 0 : PasswordStrengthBits(typed, format_);
    label->setText(typed.isEmpty() ? QString() : StrengthLine(bits));
    // Emptiness is asked first, so the 0 bits of an empty field are not coloured as weak.
    label->setStyleSheet(!typed.isEmpty() && bits < kWeakBelowBits ? QStringLiteral("color: #b00000")
                                                                   : QString());
    WipeSecret(typed);
}

void TFSecurity::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (pwLesen->isHidden()) {
        // The login's outer height, frame included, unless its font needs more.
        const int frame = frameGeometry().height() - height();
        // With a frame of 30 and a height of 60, 20 pixels are missing and go to the bottom
        // margin. A taller dialog gives zero or less and stays as it is.
        const int missing = kLoginOuterHeight - frame - height();
        if (missing > 0) {
            const QMargins margins = content_->contentsMargins();
            content_->setContentsMargins(margins.left(), margins.top(), margins.right(),
                                         margins.bottom() + missing);
            // Applies the new margin now, so that the centring below works with the changed size.
            layout()->activate();
        }
    }
    // The dialog stands in the middle of the screen, whatever its owner's place.
    if (const QScreen* screen = this->screen()) {
        // move() places the corner of the frame, not of the content, so the frame's rectangle is
        // the one to centre.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Checks the entries while the dialog is still open, so that a refused password can be corrected
// in place.
void TFSecurity::Button1Click()
{
    // The login's shape accepts whatever was typed.
    if (pwLesen->isHidden()) {
        accept();
        return;
    }
    // A renewal seals every slot anew: no field may keep an old password.
    TypedPasswords typed = EncodeNewPasswords(pwLesen->text(), pwAutor->text(), pwAdmin->text(),
                                              emptyKeepsSlot_ && !renewKey->isChecked());
    // Only `problem` is needed from here on; after OK, pwchangeclick encodes the fields anew
    // through passwords().
    typed.pass.wipe();
    if (typed.problem) {
        // Sets the result to Rejected without closing the dialog.
        setResult(0);
        ShowError(dialogs_, *typed.problem, QStringLiteral("Abbrechen"));
        return;
    }
    accept();
}

// Runs a password change from reading the key file's state to storing the new one. Returns true
// after a commit, false when the dialog or the question about a changed file is declined, and
// after a renewal whatever `renew` returned. `keySequence` takes over the starting state's value
// before the dialog opens, so it may have changed even when the result is false.
bool pwchangeclick(Dialogs& dialogs, const QString& keyFilePath, LockedSecret& keySequence,
                   std::optional<KeyFileFormat> loginFormat, QByteArray& loginDigest, QWidget* owner,
                   const KeyRenewal& renew, const std::optional<QString>& findings,
                   const std::optional<DocumentSigning>& signing)
{
    TFSecurity dialog(dialogs, owner);
    PasswordChangeStart start =
        BeginPasswordChange(keyFilePath, keySequence.view(), loginFormat, loginDigest);
    WipeOnExit wipeStartKey(start.keySequence);  // the run's copy is the locked one
    // Travels in `start` to CommitPasswordChange.
    start.signing = signing;
    // Gives the guard below a byte array to name when there is no signing data.
    QByteArray noSeed;
    WipeOnExit wipeSeed(start.signing ? start.signing->signingSeed : noSeed);
    AdoptKeySequence(keySequence, start.keySequence);
    // Without a key file the fields start empty, so nobody keeps a read
    // password by accident.
    dialog.FormCreate(start);
    // The fields hold the passwords now; `start` lives on without them for the change check and
    // the commit.
    start.pass.wipe();
    // With a new key sequence, findings replace the note that FormCreate chose.
    if (findings && start.renew) {
        dialog.note->setText(*findings);
        dialog.note->show();
    }
    // A key sequence made just now has no documents to renew.
    dialog.renewKey->setVisible(renew && !start.renew);
    if (dialogs.runModal(dialog) != QDialog::Accepted)
        return false;
    // A renewal skips the question and the commit below, and `loginDigest` is not refreshed here.
    // The box stays unchecked while it is hidden, so without an offered renewal the run goes on to
    // the commit.
    if (dialog.renewKey->isChecked()) {
        Tpass pass = dialog.passwords();
        // The lambda lets the result be const while the passwords are wiped on a throw as well as
        // on a return.
        const bool renewed = [&] {
            try {
                return renew(pass);
            } catch (...) {
                pass.wipe();
                throw;
            }
        }();
        pass.wipe();
        return renewed;
    }
    // Another program may have written the key file while the dialog was open.
    if (KeyFileChangedSince(keyFilePath, start) && !AskYesNo(dialogs, KeyFileChangedQuestion(keyFilePath)))
        return false;
    Tpass pass = dialog.passwords();
    try {
        QByteArray written = CommitPasswordChange(keyFilePath, pass, start);
        // Reached only when the commit did not throw, so a failed one leaves the key sequence in
        // force untouched.
        AdoptKeySequence(keySequence, written);
        // The locked memory holds the same bytes by now, so this copy can go.
        WipeSecret(written);
    } catch (...) {
        pass.wipe();
        throw;
    }
    pass.wipe();
    // The file just written holds this run's key sequence in every slot.
    loginDigest = KeyFileDigest(keyFilePath).value_or(QByteArray());
    return true;
}

}  // namespace zh
