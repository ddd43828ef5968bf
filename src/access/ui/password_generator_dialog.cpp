/*
 * Shows a modal dialog that makes a password from character groups or a passphrase from words,
 * together with its entropy. A change of a setting or a click on the regenerate button runs
 * generate(), which reads the widgets, checks the rules and replaces the shown text. The dialog
 * keeps the result in the output field alone: password() reads it there, and generate() and the
 * destructor wipe it.
 */
#include "access/ui/password_generator_dialog.h"

#include "access/password_generator.h"
#include "access/password_strength.h"
#include "platform/secret_bytes.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace zh {

namespace {

// Returns the widget with its own type, so one expression can create, name and assign it.
template <class Widget>
Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

// Gives the controls their starting values before any signal is connected, so the setup does not
// draw a password at each step; the one generate() at the end fills the dialog.
PasswordGeneratorDialog::PasswordGeneratorDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FPasswortErzeugen"));
    setWindowTitle(QStringLiteral("Passwort erzeugen"));
    setModal(true);

    // This button and `passphrase` share the dialog as parent, so Qt lets only one of them be
    // checked.
    characters = Named(new QRadioButton(QStringLiteral("&Zeichen"), this), "characters");
    characters->setChecked(true);
    length = Named(new QSpinBox(this), "length");
    length->setRange(kMinPasswordLength, kMaxPasswordLength);
    length->setValue(PasswordRules{}.length);
    upper = Named(new QCheckBox(QStringLiteral("&Großbuchstaben (A–Z)"), this), "upper");
    lower = Named(new QCheckBox(QStringLiteral("&Kleinbuchstaben (a–z)"), this), "lower");
    digits = Named(new QCheckBox(QStringLiteral("Zi&ffern (0–9)"), this), "digits");
    special = Named(new QCheckBox(QStringLiteral("&Sonderzeichen (!#$%…)"), this), "special");
    for (QCheckBox* group : {upper, lower, digits, special})
        group->setChecked(true);
    avoidLookalikes = Named(new QCheckBox(QStringLiteral("ä&hnliche Zeichen vermeiden (0 O 1 l I)"), this),
                            "avoidLookalikes");

    passphrase = Named(new QRadioButton(QStringLiteral("&Passphrase aus Wörtern"), this), "passphrase");
    words = Named(new QSpinBox(this), "words");
    words->setRange(1, kMaxPassphraseWords);
    words->setValue(PassphraseRules{}.words);
    separator = Named(new QLineEdit(PassphraseRules{}.separator, this), "separator");
    separator->setMaxLength(8);

    output = Named(new QLineEdit(this), "output");
    output->setReadOnly(true);
    output->setAccessibleName(QStringLiteral("Erzeugtes Passwort"));
    output->setMinimumWidth(320);
    QFont fixed = output->font();
    fixed.setFamily(QStringLiteral("monospace"));
    // The hint lets Qt pick another fixed-width font where no family of that name exists.
    fixed.setStyleHint(QFont::Monospace);
    output->setFont(fixed);
    strength = Named(new QLabel(this), "strength");

    regenerate = Named(new QPushButton(QStringLiteral("&Neu"), this), "regenerate");
    // Without auto-default, Enter goes to the insert button even while this one has the focus.
    regenerate->setAutoDefault(false);
    insert = Named(new QPushButton(QStringLiteral("&Einfügen"), this), "insert");
    insert->setDefault(true);
    cancel = Named(new QPushButton(QStringLiteral("Abbrechen"), this), "cancel");
    cancel->setAutoDefault(false);

    auto* characterRows = new QFormLayout;
    auto* lengthLabel = new QLabel(QStringLiteral("&Länge:"), this);
    lengthLabel->setBuddy(length);
    characterRows->addRow(lengthLabel, length);
    auto* groups = new QVBoxLayout;
    for (QWidget* box :
         {static_cast<QWidget*>(upper), static_cast<QWidget*>(lower), static_cast<QWidget*>(digits),
          static_cast<QWidget*>(special), static_cast<QWidget*>(avoidLookalikes)})
        groups->addWidget(box);
    characterRows->addRow(groups);
    auto* wordRows = new QFormLayout;
    auto* wordsLabel = new QLabel(QStringLiteral("&Wörter:"), this);
    wordsLabel->setBuddy(words);
    wordRows->addRow(wordsLabel, words);
    auto* separatorLabel = new QLabel(QStringLiteral("&Trennzeichen:"), this);
    separatorLabel->setBuddy(separator);
    wordRows->addRow(separatorLabel, separator);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(regenerate);
    buttons->addStretch(1);
    buttons->addWidget(insert);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(characters);
    layout->addLayout(characterRows);
    layout->addWidget(passphrase);
    layout->addLayout(wordRows);
    layout->addWidget(output);
    layout->addWidget(strength);
    layout->addLayout(buttons);
    // The dialog follows the layout's size hint and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    const auto anew = [this] { generate(); };
    // Switching to the passphrase toggles this button too, so connecting it alone covers both
    // directions and draws once for each switch.
    connect(characters, &QRadioButton::toggled, this, anew);
    connect(length, &QSpinBox::valueChanged, this, anew);
    for (QCheckBox* box : {upper, lower, digits, special, avoidLookalikes})
        connect(box, &QCheckBox::toggled, this, anew);
    connect(words, &QSpinBox::valueChanged, this, anew);
    connect(separator, &QLineEdit::textChanged, this, anew);
    connect(regenerate, &QPushButton::clicked, this, anew);
    connect(insert, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    generate();
    length->setFocus();
}

// The child widgets still exist here; the base class deletes them after this body has run.
PasswordGeneratorDialog::~PasswordGeneratorDialog()
{
    wipeShown();
}

QString PasswordGeneratorDialog::password() const
{
    return output->text();
}

void PasswordGeneratorDialog::wipeShown()
{
    QString shown = output->text();
    // The field is cleared before the wipe: QString copies share a buffer, and until then the
    // field may be a second holder of it.
    output->clear();
    WipeSecret(shown);
}

void PasswordGeneratorDialog::generate()
{
    const bool byWords = passphrase->isChecked();
    // The settings of the mode not chosen are greyed out but keep their values for a switch back.
    for (QWidget* field : {static_cast<QWidget*>(length), static_cast<QWidget*>(upper),
                           static_cast<QWidget*>(lower), static_cast<QWidget*>(digits),
                           static_cast<QWidget*>(special), static_cast<QWidget*>(avoidLookalikes)})
        field->setEnabled(!byWords);
    words->setEnabled(byWords);
    separator->setEnabled(byWords);

    // The old text goes before the rules are checked, so refused settings leave the field empty
    // instead of showing a password made under other rules.
    wipeShown();
    std::optional<QString> problem;
    double bits = 0;
    if (byWords) {
        const PassphraseRules rules{words->value(), separator->text()};
        problem = PassphraseRulesProblem(rules);
        if (!problem) {
            output->setText(GeneratePassphrase(rules));
            bits = PassphraseEntropyBits(rules);
        }
    } else {
        const PasswordRules rules{length->value(),     upper->isChecked(),   lower->isChecked(),
                                  digits->isChecked(), special->isChecked(), avoidLookalikes->isChecked()};
        problem = PasswordRulesProblem(rules);
        if (!problem) {
            output->setText(GeneratePassword(rules));
            bits = PasswordEntropyBits(rules);
        }
    }
    // The number is rounded down, so 77.9 bits show as 77, while the word is chosen from the
    // unrounded value.
    strength->setText(problem ? *problem
                              : QStringLiteral("Entropie: %1 Bit – %2")
                                    .arg(std::floor(bits), 0, 'f', 0)
                                    .arg(StrengthWord(bits)));
    // Insert must not hand over the empty field, and drawing again under the same refused settings
    // would change nothing. The next generate() with allowed settings enables both buttons again.
    insert->setEnabled(!problem);
    regenerate->setEnabled(!problem);
}

}  // namespace zh
