#pragma once
// "Passwort erzeugen": a new password or passphrase (access/password_generator.h)
// with its entropy, made anew with "Neu" and handed to the caller with
// "Einfügen". Created for one use; the caller reads password() after an
// accepted modal run and then lets the dialog go, which wipes what it showed.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zh {

class PasswordGeneratorDialog : public QDialog {
    Q_OBJECT

public:
    explicit PasswordGeneratorDialog(QWidget* owner = nullptr);
    ~PasswordGeneratorDialog() override;

    // The password shown; empty when the settings allow none.
    QString password() const;

    QRadioButton* characters = nullptr;
    QRadioButton* passphrase = nullptr;
    QSpinBox* length = nullptr;
    QCheckBox* upper = nullptr;
    QCheckBox* lower = nullptr;
    QCheckBox* digits = nullptr;
    QCheckBox* special = nullptr;
    QCheckBox* avoidLookalikes = nullptr;
    QSpinBox* words = nullptr;
    QLineEdit* separator = nullptr;
    QLineEdit* output = nullptr;
    QLabel* strength = nullptr;
    QPushButton* regenerate = nullptr;
    QPushButton* insert = nullptr;
    QPushButton* cancel = nullptr;

private:
    // Draws a new password under the settings shown, or says why none can be made.
    void generate();
    void wipeShown();
};

}  // namespace zh
