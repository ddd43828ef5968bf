#pragma once
// Every modal interaction of the windows goes through Dialogs: message boxes,
// questions, one-line input, file and folder choosers, modal windows, and
// ending the program at once. QtDialogs shows the real thing; tests use
// ScriptedDialogs (scripted_dialogs.h), which records what was asked and
// answers from a script.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDialog;

namespace zh {

enum class MessageIcon {
    None,
    Information,
    Question,
    Error
};

struct MessageRequest {
    QString caption;
    QString text;
    MessageIcon icon = MessageIcon::None;
    QStringList buttons;    // captions, with their "&" marks
    int defaultButton = 0;  // the one Return chooses
    // Esc and the close box answer the last button; false: they do nothing,
    // and only a button answers.
    bool escapable = true;
};

// A chooser of a file to open.
struct OpenFileRequest {
    QString caption;
    QString folder;         // where it opens; empty: the platform's default folder
    QString filter;         // e.g. "Alle Dateien (*)"
    QString presetFile;     // the file offered: a name, or a path that also names its folder
    QString defaultSuffix;  // added, without its dot, to a typed name that has no extension
    bool mustExist = true;  // false: a name that names no file may be chosen too
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Returns the index of the chosen button, or -1 when the box was closed otherwise.
    virtual int showMessage(const MessageRequest& request) = 0;
    // One line of at most 255 characters; empty optional on Cancel.
    virtual std::optional<QString> askText(const QString& caption, const QString& prompt,
                                           const QString& text) = 0;
    // The chosen file's path; empty text on Cancel.
    virtual QString chooseOpenFile(const OpenFileRequest& request) = 0;
    // Only root and the folders below it can be chosen; empty text on Cancel.
    virtual QString chooseFolder(const QString& title, const QString& root) = 0;
    // Shows a prepared dialog modally and returns its result (QDialog::Accepted or Rejected).
    virtual int runModal(QDialog& dialog) = 0;
    // Ends the program at once: no close request, nothing saved. The caller
    // returns straight away; the program stops when control gets back to it.
    virtual void endProgram() = 0;
};

// The application title: caption of plain notes and of the error box.
inline const QString kApplicationTitle = QStringLiteral("Zettelhort");
constexpr int kMaxInputLength = 255;

// A plain note: application title, OK.
void ShowNote(Dialogs& dialogs, const QString& text);
// "Bestätigung" with "&Ja" and "&Nein"; true for Ja.
bool AskYesNo(Dialogs& dialogs, const QString& text);
// "Sollen die Änderungen gespeichert werden?" ("Bestätigung", "&Ja",
// "&Nein"); true for Ja. Esc and the close box do nothing: the question
// stays until one of its two answers is chosen.
bool AskToSaveChanges(Dialogs& dialogs);
// "Fehler" with the error icon and one button.
void ShowError(Dialogs& dialogs, const QString& text, const QString& button = QStringLiteral("OK"));
// "Information" with the information icon and OK.
void ShowInformation(Dialogs& dialogs, const QString& text);
// The box for an error that ended a command: application title, error icon,
// the text with a full stop added when its last character sorts after ".".
void ShowApplicationError(Dialogs& dialogs, const QString& text);
QString ApplicationErrorText(const QString& text);
// Runs a command of a window; what it throws ends it with ShowApplicationError.
void RunShowingErrors(Dialogs& dialogs, const std::function<void()>& command);

// The dialogs of a running program.
class QtDialogs : public Dialogs {
public:
    int showMessage(const MessageRequest& request) override;
    std::optional<QString> askText(const QString& caption, const QString& prompt,
                                   const QString& text) override;
    QString chooseOpenFile(const OpenFileRequest& request) override;
    QString chooseFolder(const QString& title, const QString& root) override;
    int runModal(QDialog& dialog) override;
    void endProgram() override;

    // True once endProgram has run; main() then neither shows the window nor
    // enters the event loop.
    bool ended() const { return ended_; }

private:
    bool ended_ = false;
};

}  // namespace zh
