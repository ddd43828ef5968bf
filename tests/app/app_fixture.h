#pragma once
// A program folder in a temporary directory with a key file, a catalogue and
// documents, and a main window started on it with scripted dialogs.

#include "app/main_window.h"
#include "fake_clock.h"
#include "main_window_access.h"
#include "scripted_dialogs.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QAction;
class QMenu;
class QTreeWidgetItem;
class QWidget;

namespace zh::test {

inline const QByteArray kReadPassword = "lesen";
inline const QByteArray kAuthorPassword = "autor";
inline const QByteArray kAdminPassword = "admin";

// Headings Banken (Girokonto giro.vl, Karten karte*, Verloren fehlt.vl) and
// Internet (Mail mail.vl).
inline const QByteArray kStandardCatalogue =
    "[Config]\r\nWidth=200\r\n"
    "[A]\r\nRoot=Banken\r\n0b=Girokonto\r\n0d=giro.vl\r\n1b=Karten\r\n1d=karte*\r\n"
    "2b=Verloren\r\n2d=fehlt.vl\r\n"
    "[B]\r\nRoot=Internet\r\n0b=Mail\r\n0d=mail.vl\r\n";

class AppFixture {
public:
    AppFixture();

    QString folder() const;  // the program folder, with its separator
    QString programPath() const;
    QString path(const QString& name) const { return folder() + name; }

    // A key file with the standard passwords and a new key sequence.
    void writeKeyFile();
    void writeCatalogue(const QByteArray& text = kStandardCatalogue);
    // Encrypts Windows-1252 text into a document of the program folder (the data folder).
    void writeDocument(const QString& name, const QByteArray& plainText);
    void writeFile(const QString& name, const QByteArray& bytes);
    QByteArray readFile(const QString& name) const;
    QByteArray decryptFile(const QString& name) const;
    // giro.vl, karte1.vl, karte2.vl, mail.vl, and the standard catalogue and key file.
    void writeStandardSet();

    // The login dialog's answer: type the password and press OK.
    void scriptLogin(const QByteArray& password);
    // Creates the main window and runs its start-up.
    TFmain& start(const QStringList& arguments = {});
    // The standard set, a login with `password`, and the start: the usual opening of a test.
    TFmain& startWithStandardSet(const QByteArray& password);
    // Shows the started window and makes it the active one, so that keys and
    // clicks reach it as on the screen; false when it never became active.
    [[nodiscard]] bool showActive();
    // "Bearbeiten", then `typed` at the end of the memo, as a user types it.
    void startEditing(const QString& typed);
    TFmain& window() { return *window_; }

    // Selects the node with this caption and clicks it as the mouse does.
    void clickNode(const QString& caption);
    // A real mouse click with this button on the node's row; the window must be shown.
    void mouseClickNode(const QString& caption, Qt::MouseButton button = Qt::LeftButton);
    QTreeWidgetItem* node(const QString& caption) const;
    QString memoText() const;

    // The window's timeouts run on this clock; it moves only when a test moves it.
    FakeClock clock;
    ScriptedDialogs dialogs;
    WindowCommands commands;
    StartOptions options;  // programPath and arguments are filled in by start()
    QByteArray keySequence;
    bool started = false;

private:
    QTemporaryDir dir_;
    std::unique_ptr<TFmain> window_;
};

// A right click as the window system delivers it, so that a pop-up menu
// opens; `at` is in the widget's coordinates, and its window must be shown.
void RightClick(QWidget* widget, QPoint at);
// Clicks an item of the open pop-up menu.
void ChooseFromMenu(QMenu* menu, QAction* item);

// The message boxes' texts, for compact comparisons.
QStringList MessageTexts(const ScriptedDialogs& dialogs);

}  // namespace zh::test
