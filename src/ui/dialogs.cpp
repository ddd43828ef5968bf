/*
 * Builds the program's standard message boxes and implements the dialogs with Qt's widgets. The
 * free functions fill a MessageRequest, pass it to whichever Dialogs they are given, and read the
 * answer as an index into the request's button list. They know nothing of Qt's boxes, so they work
 * the same with any implementation. QtDialogs turns each request into a modal dialog over the
 * active window and translates its outcome back.
 */
#include "ui/dialogs.h"

#include "platform/message_text.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace zh {

void ShowNote(Dialogs& dialogs, const QString& text)
{
    dialogs.showMessage({kApplicationTitle, text, MessageIcon::None, {QStringLiteral("OK")}});
}

// Only index 0 counts as Ja: both Nein (1) and a box closed without a button (-1) give false.
bool AskYesNo(Dialogs& dialogs, const QString& text)
{
    return dialogs.showMessage({QStringLiteral("Bestätigung"),
                                text,
                                MessageIcon::Question,
                                {QStringLiteral("&Ja"), QStringLiteral("&Nein")}}) == 0;
}

bool AskToSaveChanges(Dialogs& dialogs)
{
    MessageRequest question{QStringLiteral("Bestätigung"),
                            QStringLiteral("Sollen die Änderungen gespeichert werden?"),
                            MessageIcon::Question,
                            {QStringLiteral("&Ja"), QStringLiteral("&Nein")}};
    question.escapable = false;
    // Ends only on 0 or 1, so an implementation of Dialogs that keeps returning -1 would never let
    // this return.
    for (;;) {
        // Neither answer may be taken for the user: a box closed some other way asks again.
        const int answer = dialogs.showMessage(question);
        if (answer == 0 || answer == 1)
            return answer == 0;
    }
}

void ShowError(Dialogs& dialogs, const QString& text, const QString& button)
{
    dialogs.showMessage({QStringLiteral("Fehler"), text, MessageIcon::Error, {button}});
}

void ShowInformation(Dialogs& dialogs, const QString& text)
{
    dialogs.showMessage(
        {QStringLiteral("Information"), text, MessageIcon::Information, {QStringLiteral("OK")}});
}

QString ApplicationErrorText(const QString& text)
{
    return AsSentence(text);
}

void ShowApplicationError(Dialogs& dialogs, const QString& text)
{
    dialogs.showMessage(
        {kApplicationTitle, ApplicationErrorText(text), MessageIcon::Error, {QStringLiteral("OK")}});
}

// Catches only what derives from std::exception; anything else passes through to the caller. The
// message is read as UTF-8. Whatever the command did before it threw stays done.
void RunShowingErrors(Dialogs& dialogs, const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& error) {
        ShowApplicationError(dialogs, QString::fromUtf8(error.what()));
    }
}

namespace {

QMessageBox::Icon ToQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Qt's own choosers speak Qt's German; a desktop's native one ignores it.
constexpr QFileDialog::Option kQtOwnDialog = QFileDialog::DontUseNativeDialog;

// Compares absolute, cleaned paths, so "/a/b/../c" counts as "/a/c". The added slash keeps "/a/bc"
// from passing as a folder inside "/a/b".
bool IsInside(const QString& folder, const QString& root)
{
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    const QString cleanFolder = QDir::cleanPath(QDir(folder).absolutePath());
    return cleanFolder == cleanRoot || cleanFolder.startsWith(cleanRoot + QLatin1Char('/'));
}

}  // namespace

int QtDialogs::showMessage(const MessageRequest& request)
{
    QMessageBox box(ToQtIcon(request.icon), request.caption, request.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Kept in the order of the request, so that a position in this list is the answer, however the
    // platform arranges the buttons on screen.
    QList<QPushButton*> buttons;
    for (const QString& caption : request.buttons)
        buttons.append(box.addButton(caption, QMessageBox::AcceptRole));
    if (!buttons.isEmpty()) {
        // A default index outside the list falls back to the first button. The check for an empty
        // list is needed because front() and back() require an element.
        box.setDefaultButton(buttons.value(request.defaultButton, buttons.front()));
        // Without an escape button among buttons of the accept role, Esc and
        // the close box leave the box open.
        if (request.escapable)
            box.setEscapeButton(buttons.back());
    }
    box.exec();
    // The clicked button is asked for because exec() gives no usable index for buttons with custom
    // captions. If no button of the list was clicked, indexOf finds nothing and the answer is -1.
    return static_cast<int>(buttons.indexOf(static_cast<QPushButton*>(box.clickedButton())));
}

std::optional<QString> QtDialogs::askText(const QString& caption, const QString& prompt, const QString& text)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(text);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Abbrechen"));
    // The dialog offers no access to its edit field, so it is looked up as a child. The limit
    // stops typing at 255 characters; the cut on return enforces it even if no field was found.
    if (auto* edit = dialog.findChild<QLineEdit*>())
        edit->setMaxLength(kMaxInputLength);
    // Cancel gives no value at all, which callers can tell from an empty text confirmed with OK.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue().left(kMaxInputLength);
}

QString QtDialogs::chooseOpenFile(const OpenFileRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow(), request.caption, request.folder, request.filter);
    dialog.setOption(kQtOwnDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.presetFile.isEmpty())
        dialog.selectFile(request.presetFile);
    // front() below needs at least one entry, so an accepted dialog without a file counts as
    // Cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().front();
}

QString QtDialogs::chooseFolder(const QString& title, const QString& root)
{
    // Asks until the choice lies within root or the user cancels, opening at root each time. With
    // root "/data/notes", choosing "/data/old" shows the error and asks again.
    for (;;) {
        const QString folder = QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, root,
                                                                 QFileDialog::ShowDirsOnly | kQtOwnDialog);
        if (folder.isEmpty() || IsInside(folder, root))
            return folder;
        ShowError(*this,
                  QStringLiteral("Bitte ein Verzeichnis in %1 wählen.").arg(QDir::toNativeSeparators(root)));
    }
}

int QtDialogs::runModal(QDialog& dialog)
{
    return dialog.exec();
}

void QtDialogs::endProgram()
{
    // exit() has no effect while no event loop is running, so the flag is what records a call made
    // before the loop starts.
    ended_ = true;
    QCoreApplication::exit(0);
}

}  // namespace zh
