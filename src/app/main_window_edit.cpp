// Editing and saving the shown document, and the memo's clipboard and undo commands.

#include "app/main_window.h"

#include "access/roles.h"
#include "access/ui/password_generator_dialog.h"
#include "app/checked_save.h"
#include "app/clipboard_guard.h"
#include "documents/key_mark.h"
#include "documents/memo_text.h"
#include "platform/secret_bytes.h"

#include <QAction>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <stdexcept>
#include <variant>

namespace zh {

namespace {

// The memo's text as the user sees it; unlike toPlainText() this keeps
// no-break spaces, which are characters of the document like any other.
QString RawMemoText(const QPlainTextEdit* memo)
{
    return memo->document()->toRawText();
}

}  // namespace

void TFmain::bteditClick()
{
    if (!allowed(btedit) || !MayRun(AccessRole(Role), Command::EditDocument))
        return;
    EditSession::Start start;
    guarded([this, &start] { start = editSession_.begin(CurrentFile); });
    setStatusText(2, start.note);
    if (!start.editing)
        return;
    setSaveCommandsEnabled(true);
    setEditCommandsEnabled(false);
    Memo->setReadOnly(false);
    Memo->setFocus(Qt::OtherFocusReason);  // typing goes into the text at once
    setStatusText(1, QStringLiteral("Bearbeitung"));
}

void TFmain::btsaveClickCommand()
{
    if (!allowed(btsave))
        return;
    guarded([this] { btsaveClick(); });
}

bool TFmain::btsaveClick()
{
    // Saving belongs to editing: a read-only memo holds nothing to save.
    if (Memo->isReadOnly() || !MayRun(AccessRole(Role), Command::SaveDocument))
        return false;
    // After a suspend or a hang the lock may have gone: say so before the
    // save, whose own check of the stamp keeps another's version.
    editSession_.renewNow();
    CheckedSave saved;
    try {
        const std::variant<DocumentText, QString> text = MemoDocument();
        if (const QString* refused = std::get_if<QString>(&text)) {
            ShowError(dialogs_, *refused);
            return false;
        }
        try {
            session_.checkKeyMarkForWrite();
            saved =
                SaveShownDocument(dialogs_, CurrentFile, session_.ShownStamp,
                                  documentBytes(std::get<DocumentText>(text)), BackupPolicy{BackupsKept, {}});
        } catch (const KeyMarkMismatchError& refused) {
            // The folder's key was renewed since this run's login.
            saved = saveAfterKeyRenewedElsewhere(refused.text());
        }
        if (ended_ || saved.outcome == CheckedSave::Outcome::Cancelled)
            return false;  // back to editing, the text and its mark as changed kept
    } catch (const std::exception& error) {
        // The edited text stays in the memo, still editable and still
        // marked as changed; the file keeps its former content whole.
        ShowApplicationError(dialogs_, QString::fromUtf8(error.what()));
        return false;
    }
    EndEditing();
    if (singleFileMode_) {
        // The tree is hidden: show the saved file again instead of its entry.
        if (ShowDocument(singleFile_))
            EndEditing();
    } else {
        TreeClick();
    }
    if (saved.outcome == CheckedSave::Outcome::SavedElsewhere)
        setStatusText(2, SavedUnderNewNameNote(saved.newPath));
    return true;
}

std::variant<DocumentText, QString> TFmain::MemoDocument() const
{
    auto converted = DocumentFromMemoText(RawMemoText(Memo));
    if (const auto* refused = std::get_if<UnstorableCharacter>(&converted))
        return UnstorableCharacterMessage(*refused);
    return std::move(std::get<DocumentText>(converted));
}

DocumentBytesFor TFmain::documentBytes(const DocumentText& text) const
{
    // A sealed document is sealed for the name it is saved under.
    return [this, &text](const QString& path) { return session_.encrypt(text, path); };
}

bool TFmain::AskToSave()
{
    if (!Modified)
        return true;
    if (!AskToSaveChanges(dialogs_))
        return true;
    return btsaveClick();
}

void TFmain::btcopyClick()
{
    if (locked_ || !clipboard_)
        return;
    Memo->selectAll();
    QString text = RawMemoText(Memo);
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    clipboard_->copy(text);
}

bool TFmain::copyFromMemo(const QKeyEvent* key)
{
    const bool cut = key->matches(QKeySequence::Cut);
    if (!cut && !key->matches(QKeySequence::Copy))
        return false;
    QTextCursor cursor = Memo->textCursor();
    // A read-only memo cuts nothing, as the text control itself would not.
    if (locked_ || !clipboard_ || !cursor.hasSelection() || (cut && Memo->isReadOnly()))
        return true;
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    clipboard_->copy(text);
    if (cut)
        cursor.removeSelectedText();  // one step for the undo, a change for MemoChange
    return true;
}

// Both change the text while editing, and so mark it as changed (MemoChange).
void TFmain::EingabeRckgngig1Click()
{
    Memo->undo();
}

void TFmain::ausderZwischenablage1Click()
{
    if (!Memo->isReadOnly())
        Memo->paste();
}

void TFmain::mnPasswortErzeugenClick()
{
    if (!allowed(mnPasswortErzeugen) || Memo->isReadOnly() || locked_)
        return;
    PasswordGeneratorDialog dialog(this);
    if (dialogs_.runModal(dialog) != QDialog::Accepted)
        return;
    QString password = dialog.password();
    // Typed in, as it were: one step for the undo, a change for MemoChange.
    QTextCursor cursor = Memo->textCursor();
    cursor.insertText(password);
    Memo->setTextCursor(cursor);
    WipeSecret(password);
    Memo->setFocus();
}

}  // namespace zh
