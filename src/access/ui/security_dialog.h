#pragma once
// The password dialog: three masked fields for the read, author and
// administrator passwords. The login uses the same dialog reduced to one
// field ("Anmeldung"). Created for one use; the code that shows it reads the
// fields after the modal call and then lets it go.

#include "access/key_file.h"
#include "access/password_change.h"
#include "access/secure_memory.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zh {

class Dialogs;
class ToolWindowCaption;

class TFSecurity : public QDialog {
    Q_OBJECT

public:
    TFSecurity(Dialogs& dialogs, QWidget* owner = nullptr);

    // Fills the full dialog for a password change: the stored passwords,
    // newkey ticked when the key sequence will be renewed, and a note when
    // the key file vanished or when an empty field keeps its slot.
    void FormCreate(const PasswordChangeStart& start);

    // Reshapes the dialog into the login: one field "Passwort:", no close button.
    void MakeLoginShape();

    // The three fields as stored bytes; the dialog has already refused what
    // cannot be stored, so this only fails for the login's field.
    Tpass passwords() const;
    void setPasswords(const Tpass& pass);
    // The login field's text as typed; the session turns it into the stored
    // form (session/session.h: StoredFormOfPassword). The caller wipes it.
    QString typedPassword() const;

    void Button1Click();

    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* pwLesen = nullptr;
    QLineEdit* pwAutor = nullptr;
    QLineEdit* pwAdmin = nullptr;
    QCheckBox* newkey = nullptr;
    // Renew the key and re-encrypt every document; shown only where the
    // caller can do that. While it is ticked, every field must be filled.
    QCheckBox* renewKey = nullptr;
    QLabel* note = nullptr;  // one line below the fields; hidden when there is nothing to say
    // Beside each field: how strong its new password is (access/password_strength.h),
    // and below them what the figures mean for the key file's format.
    QLabel* strengthLesen = nullptr;
    QLabel* strengthAutor = nullptr;
    QLabel* strengthAdmin = nullptr;
    QLabel* strengthNote = nullptr;
    // Shows the three fields' text, so that a typo is seen before it locks everyone out.
    QCheckBox* showPasswords = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showStrength(QLineEdit* field, QLabel* label);

    Dialogs& dialogs_;
    QVBoxLayout* content_ = nullptr;  // everything below the caption
    ToolWindowCaption* caption_ = nullptr;
    bool emptyKeepsSlot_ = false;
    KeyFileFormat format_ = KeyFileFormat::Plain;
};

// The password change: reads the key file anew (a plain one loads
// keySequence), shows the three stored passwords (a protected file's are not
// known: its fields start empty), and on OK writes a new key file in the same
// format. The key sequence is renewed only at the first start, when no login
// read a key file in this run (loginFormat empty); a key file that vanished
// later is written anew with the key sequence in force, in the login's
// format. Returns true when it wrote. Errors of the key file (reading or
// writing) are thrown to the caller; nothing is written then, and
// keySequence keeps the value in force.
// With `renew`, the dialog offers renewKey; ticked, OK hands the three new
// passwords to `renew` instead of writing them, which returns true when it renewed.
using KeyRenewal = std::function<bool(const Tpass& pass)>;
// `findings`: a note for the first start (access/first_start.h), shown below the fields.
// `signing`: a key file of version 2 keeps its documents' format and signing
// key, sealed into the author and administrator slots it writes.
bool pwchangeclick(Dialogs& dialogs, const QString& keyFilePath, LockedSecret& keySequence,
                   std::optional<KeyFileFormat> loginFormat, QByteArray& loginDigest,
                   QWidget* owner = nullptr, const KeyRenewal& renew = {},
                   const std::optional<QString>& findings = std::nullopt,
                   const std::optional<DocumentSigning>& signing = std::nullopt);

}  // namespace zh
