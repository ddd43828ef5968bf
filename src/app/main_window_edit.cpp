// Editing and saving the shown document, and the memo's clipboard and undo commands.

#include "app/main_window.h"

#include "access/roles.h"
#include "crypto/document.h"
#include "documents/document_backups.h"
#include "documents/memo_text.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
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
    setSaveCommandsEnabled(true);
    setEditCommandsEnabled(false);
    Memo->setReadOnly(false);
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
    try {
        if (const std::optional<QString> refused = EncryptMemoToFile(CurrentFile)) {
            ShowError(dialogs_, *refused);
            return false;
        }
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
        return true;
    }
    TreeClick();
    return true;
}

std::optional<QString> TFmain::EncryptMemoToFile(const QString& path)
{
    auto converted = DocumentFromMemoText(RawMemoText(Memo));
    if (const auto* refused = std::get_if<UnstorableCharacter>(&converted))
        return UnstorableCharacterMessage(*refused);
    const std::string bytes =
        EncryptDocument(std::get<DocumentText>(converted),
                        std::string_view(KeySequence.constData(), std::size_t(KeySequence.size())));
    ReplaceDocument(path, QByteArray(bytes.data(), qsizetype(bytes.size())), BackupPolicy{BackupsKept, {}});
    return std::nullopt;
}

bool TFmain::AskToSave()
{
    if (!Modified)
        return true;
    if (!AskYesNo(dialogs_, QStringLiteral("Sollen die Änderungen gespeichert werden?")))
        return true;
    return btsaveClick();
}

void TFmain::btcopyClick()
{
    Memo->selectAll();
    QString text = RawMemoText(Memo);
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QGuiApplication::clipboard()->setText(text);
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

}  // namespace zh
