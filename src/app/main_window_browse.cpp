// Browsing: a click on a catalogue entry lists its documents as tabs, and the
// chosen tab's document is decrypted into the read-only memo.

#include "app/main_window.h"

#include "access/roles.h"
#include "app/document_watch.h"
#include "app/memo_fill.h"
#include "documents/conflict_copies.h"
#include "documents/document_names.h"
#include "documents/memo_text.h"
#include "platform/cp1252.h"
#include "platform/file_error.h"
#include "ui/tab_strip.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <stdexcept>

namespace zh {

std::optional<Tdaten> TFmain::selectedRecord() const
{
    const QList<QTreeWidgetItem*> selected = Tree->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return RecordOf(selected.front());
}

std::optional<QByteArray> TFmain::selectedEntryFile() const
{
    const std::optional<Tdaten> record = selectedRecord();
    return record ? std::optional(record->file) : std::nullopt;
}

QString TFmain::selectedTabCaption() const
{
    const int index = control->currentIndex();
    return index < 0 ? QString() : control->tabData(index).toString();
}

bool TFmain::hasSelectedTab() const
{
    return control->currentIndex() >= 0;
}

void TFmain::selectTab(const QString& caption)
{
    const int index = int(tabCaptions().indexOf(caption));
    if (index >= 0)
        control->setCurrentIndex(index);
}

QStringList TFmain::tabCaptions() const
{
    QStringList captions;
    for (int i = 0; i < control->count(); ++i)
        captions.append(control->tabData(i).toString());
    return captions;
}

void TFmain::clearTabs()
{
    const QSignalBlocker quiet(control);
    while (control->count() > 0)
        control->removeTab(control->count() - 1);
    shownTab_ = -1;
}

void TFmain::addTab(const QString& caption)
{
    const QSignalBlocker quiet(control);
    const QString name = caption + kDocumentExtension;
    const std::optional<ConflictCopy> copy = ParseConflictCopy(name);
    // A conflict copy beside its original: "giro – Konfliktkopie vom 16.12.2026".
    QString shown =
        copy ? CaptionOf(copy->original) + QStringLiteral(" – ") + ConflictCopyMark(*copy) : caption;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));  // no mnemonics in file names
    const int index = control->addTab(shown);
    control->setTabData(index, caption);
    if (copy)
        control->setTabToolTip(index, name);
}

void TFmain::TreeClick()
{
    if (ended_ || locked_ || !MayRun(AccessRole(Role), Command::ReadDocuments))
        return;
    btDateineu->setEnabled(false);
    if (!AskToSave())
        return;  // the save failed: the edited text stays
    const std::optional<Tdaten> record = selectedRecord();
    if (!record) {
        enterNoDocumentState();
        return;
    }
    clearTabs();
    const QString v = DecodeCp1252(record->file);
    if (v.contains(QLatin1Char('*')))
        btDateineu->setEnabled(true);
    for (const QString& caption : session_.entryDocuments(record->file))
        addTab(caption);
    if (control->count() > 0) {
        const QSignalBlocker quiet(control);
        control->setCurrentIndex(0);
    }
    controlChange();
}

void TFmain::onTabChosen(int index)
{
    if (ended_ || locked_ || index == shownTab_)
        return;
    guarded([this, index] {
        // Unsaved changes are offered for saving first, as a click in the tree does.
        if (Modified) {
            const QString chosen = control->tabData(index).toString();
            const int previous = shownTab_;
            if (AskToSaveChanges(dialogs_)) {
                {
                    const QSignalBlocker quiet(control);
                    control->setCurrentIndex(previous);
                }
                if (!btsaveClick())
                    return;  // the edited text stays where it was
                const int again = int(tabCaptions().indexOf(chosen));
                if (again < 0)
                    return;
                const QSignalBlocker quiet(control);
                control->setCurrentIndex(again);
            }
        }
        controlChange();
    });
}

void TFmain::controlChange()
{
    if (locked_)
        return;  // what the hidden memo holds stays as it is
    fillMemo(QString());
    shownTab_ = control->currentIndex();
    if (shownTab_ < 0) {
        enterNoDocumentState();
        return;
    }
    if (!ShowDocument(selectedTabCaption() + kDocumentExtension)) {
        enterNoDocumentState();
        return;
    }
    EndEditing();
    // A conflict copy is shown read-only until it is resolved.
    const bool conflictCopy = ParseConflictCopy(selectedTabCaption() + kDocumentExtension).has_value();
    mnResolve->setEnabled(conflictCopy);
    if (conflictCopy) {
        setEditCommandsEnabled(false);
        setStatusText(2, ConflictCopyReadOnlyMessage(selectedTabCaption() + kDocumentExtension));
    }
}

bool TFmain::ShowDocument(const QString& name)
{
    if (locked_)
        return false;
    // The message about the data directory stays only when the name itself
    // is no file either.
    const std::optional<QString> path = session_.findDocument(name);
    if (!path) {
        setStatusText(2, QStringLiteral("Datei \"%1\" existiert nicht").arg(name));
        return false;
    }
    CurrentFile = *path;
    try {
        DecryptIntoMemo(*path);
    } catch (...) {
        // Nothing may be saved over a file that could not be read.
        enterNoDocumentState();
        throw;
    }
    setStatusText(1, QStringLiteral("Anzeige"));
    // A sealed document saved under another name (renamed or swapped by hand) says so.
    QStringList notes{session_.ShownNote.value_or(QString()), conflictNote_};
    notes.removeAll(QString());
    setStatusText(2, notes.join(QLatin1Char(' ')));
    return true;
}

void TFmain::DecryptIntoMemo(const QString& path)
{
    ReadDocument read = session_.showDocument(path);
    const QScopedValueRollback filling(fillingMemo_, true);
    FillMemo(*Memo, std::move(read.text));
    if (watch_)
        watch_->showDocument(path, read.stamp);
}

void TFmain::EndEditing()
{
    editSession_.end();
    Memo->setReadOnly(true);
    setSaveCommandsEnabled(false);
    setEditCommandsEnabled(true);
    Modified = false;
}

void TFmain::enterNoDocumentState()
{
    editSession_.end();
    session_.ShownStamp = {};
    if (watch_)
        watch_->forgetDocument();
    fillMemo(QString());
    Memo->setReadOnly(true);
    setSaveCommandsEnabled(false);
    setEditCommandsEnabled(false);
    mnResolve->setEnabled(false);
    Modified = false;
}

}  // namespace zh
