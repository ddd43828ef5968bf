/*
 * Shows the backups of one document, the text of the chosen one and its differences from the
 * stored version, and can put a backup back. Three things are kept together: versions_ with its
 * tree rows, the stored version (stored_, storedStamp_, storedProblem_) and shownRow_, the row
 * that restoreChosen acts on. Choosing a row leads to showVersion, which reads and decrypts the
 * backup at that moment and compares it with stored_. storedStamp_ is also the condition of a
 * restore: the file is replaced only if it still has that stamp. Hiding or destroying the window
 * empties the texts, and the next choice reads them again.
 */
#include "app/earlier_versions_window.h"

#include "access/roles.h"
#include "app/command_view.h"
#include "app/memo_fill.h"
#include "app/secret_memo.h"
#include "documents/document_backups.h"
#include "documents/document_keys.h"
#include "documents/document_names.h"
#include "documents/edit_lock.h"
#include "documents/line_diff.h"
#include "documents/memo_text.h"
#include "platform/file_error.h"
#include "platform/read_file.h"
#include "platform/secret_bytes.h"
#include "session/session.h"
#include "ui/dialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <variant>

namespace zh {

namespace {

// The order must match the header labels and the texts given to each new row. The state column has
// an empty heading and is filled by showVersion.
enum Column {
    TimeColumn,
    SizeColumn,
    StateColumn
};

// A document's text read for showing, or why it cannot be shown.
struct TextRead {
    DocumentText text;
    std::optional<DocumentStamp> stamp;  // of the stored bytes; nothing when they could not be read
    // Can stand beside a text, as a note on it; together with an empty text it means that nothing
    // can be shown.
    QString problem;
    // Set only when the stored bytes do not check. It alone blocks a restore: a backup that is
    // merely too large for the memo has a problem text but can still be put back.
    bool damaged = false;
};

// Reads the stored bytes at `file` as the document at `documentPath` (a
// backup was saved under the document's name), within what the memo shows.
TextRead ReadForShowing(const QString& file, const QString& documentPath, const DocumentKeys& keys)
{
    TextRead read;
    try {
        StampedBytes stored = ReadStampedFile(file, qint64(kMaxMemoStoredBytes));
        // Taken before the decryption, which may throw, so that a damaged document still has a
        // stamp to compare with when a backup is to replace it.
        read.stamp = stored.stamp;
        StoredDocumentText decrypted = ReadStoredDocument(stored.bytes, keys, documentPath);
        // On a refusal read.text stays empty, while the stamp is already set.
        if (const std::optional<QString> refusal = TooLargeForMemo(decrypted.text, file)) {
            read.problem = *refusal;
            return read;
        }
        read.text = std::move(decrypted.text);
        if (decrypted.note)
            read.problem = *decrypted.note;
    } catch (const DamagedDocumentError& error) {
        read.damaged = true;
        read.problem = error.text();
    } catch (const FileReadError& error) {
        if (error.failure() == ReadFailure::Missing) {
            read.stamp = DocumentStamp{};  // no file: a restore writes it anew
            read.problem =
                QStringLiteral("Die Datei %1 gibt es nicht mehr.").arg(QDir::toNativeSeparators(file));
        } else if (error.failure() == ReadFailure::TooLarge) {
            // The size is asked for again just for the message; if it gives no refusal, the
            // reader's own error text is used.
            read.problem = TooLargeStoredForMemo(QFileInfo(file).size(), file).value_or(error.text());
        } else {
            read.problem = error.text();
        }
    } catch (const FileError& error) {
        read.problem = error.text();
    }
    return read;
}

QString SizeText(qint64 bytes)
{
    return QStringLiteral("%1 Bytes").arg(QLocale(QLocale::German).toString(bytes));
}

// The changes as lines "- 12  text" (only in the earlier version) and
// "+ 12  text" (only in the stored one), each with its line number there.
QString ChangesText(const LineDiff& diff, const DocumentText& before, const DocumentText& after)
{
    QString text;
    // Where both texts stand: common lines move both on alike.
    std::size_t inBefore = 0;
    std::size_t inAfter = 0;
    bool first = true;
    for (const LineChange& change : diff.changes) {
        const bool removed = change.kind == LineChange::Kind::Removed;
        // The counts are unsigned, so the changes must come in the order of the texts; a line
        // before the current position would wrap round to a huge number.
        const std::size_t common = removed ? change.line - inBefore : change.line - inAfter;
        // Common lines before the first change get no "…", nor do those after the last one.
        if (common > 0 && !first)
            text += QStringLiteral("…\n");
        first = false;
        inBefore += removed ? common + 1 : common;
        inAfter += removed ? common : common + 1;
        text += removed ? u'-' : u'+';
        text += QStringLiteral(" %1  ").arg(change.line + 1, 5);
        AppendMemoLine(text, removed ? before.line(change.line) : after.line(change.line));
        text += u'\n';
    }
    return text;
}

}  // namespace

// Also used for the list of deleted documents, so both windows show a backup's time alike, in
// local time.
QString VersionTimeText(const Backup& backup)
{
    return backup.time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

EarlierVersionsWindow::EarlierVersionsWindow(CommandView& view, QString documentPath, QString tabCaption)
    : QDialog(view.commandParent())
    , view_(view)
    , path_(std::move(documentPath))
    , caption_(std::move(tabCaption))
{
    setObjectName(QStringLiteral("FruehereFassungen"));
    setWindowTitle(QStringLiteral("Frühere Fassungen von \"%1\"").arg(caption_));
    resize(760, 520);
    auto* layout = new QVBoxLayout(this);

    auto* listLabel = new QLabel(QStringLiteral("&Sicherungen (die neueste zuerst):"), this);
    layout->addWidget(listLabel);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("versions"));
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({QStringLiteral("Gesichert"), QStringLiteral("Größe"), QString()});
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAccessibleName(QStringLiteral("Sicherungen"));
    list_->header()->setStretchLastSection(true);
    list_->setMaximumHeight(150);
    listLabel->setBuddy(list_);
    // Without a current item the row is -1, which showVersion takes as no choice.
    connect(list_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { showVersion(item ? list_->indexOfTopLevelItem(item) : -1); });
    layout->addWidget(list_);

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("versionNote"));
    note_->setWordWrap(true);
    // File names and error texts appear here; as plain text, a "<" in them is not read as markup.
    note_->setTextFormat(Qt::PlainText);
    layout->addWidget(note_);

    pages_ = new QTabWidget(this);
    text_ = new SecretMemo(pages_);
    text_->setObjectName(QStringLiteral("versionText"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setAccessibleName(QStringLiteral("Text der Sicherung"));
    pages_->addTab(text_, QStringLiteral("&Text"));
    auto* changesPage = new QWidget(pages_);
    auto* changesLayout = new QVBoxLayout(changesPage);
    changesNote_ = new QLabel(changesPage);
    changesNote_->setObjectName(QStringLiteral("changesNote"));
    changesNote_->setWordWrap(true);
    changesNote_->setTextFormat(Qt::PlainText);
    changesLayout->addWidget(changesNote_);
    changes_ = new SecretMemo(changesPage);
    changes_->setObjectName(QStringLiteral("versionChanges"));
    changes_->setReadOnly(true);
    changes_->setLineWrapMode(QPlainTextEdit::NoWrap);
    changes_->setAccessibleName(QStringLiteral("Unterschiede zur gespeicherten Fassung"));
    changesLayout->addWidget(changes_);
    pages_->addTab(changesPage, QStringLiteral("&Unterschiede"));
    // A fixed character width keeps the padded line numbers and the texts after them in columns.
    for (QPlainTextEdit* memo : {text_, changes_}) {
        QFont font(QStringLiteral("Monospace"));
        font.setStyleHint(QFont::TypeWriter);
        memo->setFont(font);
    }
    layout->addWidget(pages_, 1);

    auto* buttons = new QDialogButtonBox(this);
    // The dialog is its parent, so the button also exists for a reader; the other methods can
    // enable or disable it without a null check.
    restore_ = new QPushButton(QStringLiteral("&Wiederherstellen"), this);
    restore_->setObjectName(QStringLiteral("restore"));
    restore_->setToolTip(QStringLiteral("Die gewählte Fassung wieder als Datei speichern"));
    restore_->setAutoDefault(false);
    restore_->setEnabled(false);
    // A reader has no such button; an author's is in the row of buttons.
    if (view_.session().mayRun(Command::SaveDocument))
        buttons->addButton(restore_, QDialogButtonBox::ActionRole);
    else
        restore_->hide();
    connect(restore_, &QPushButton::clicked, this, &EarlierVersionsWindow::restoreChosen);
    QPushButton* close = buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("close"));
    close->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The order matters: showVersion needs the stored version to compare with and the filled list
    // to choose from.
    readStoredVersion();
    readVersions();
    showVersion(versions_.empty() ? -1 : 0);  // the newest at once
}

EarlierVersionsWindow::~EarlierVersionsWindow()
{
    // The child widgets still exist here; the base class deletes them only after this body has
    // run.
    forgetDocumentText();
}

void EarlierVersionsWindow::hideEvent(QHideEvent* event)
{
    // Every hiding empties the window, not just closing it, so no decrypted text stays in a window
    // that is out of sight.
    forgetDocumentText();
    QDialog::hideEvent(event);
}

void EarlierVersionsWindow::forgetDocumentText()
{
    shownRow_ = -1;
    text_->clear();
    changes_->clear();
    note_->clear();
    changesNote_->clear();
    WipeSecret(stored_);
    // The missing stamp marks the stored version as not read: showVersion reads it again, and
    // restoreChosen refuses to write without it.
    storedStamp_.reset();
    storedProblem_ = QStringLiteral("Die Anzeige wurde geleert; wählen Sie die Sicherung neu.");
    const QSignalBlocker quiet(list_);
    // With no current item, a click on the same row counts as a change again and calls
    // showVersion; otherwise the emptied row could not be shown by choosing it.
    list_->setCurrentItem(nullptr);
    list_->clearSelection();
    restore_->setEnabled(false);
}

void EarlierVersionsWindow::readStoredVersion()
{
    WipeSecret(stored_);
    // The path serves both as the file to read and as the document's name for the decryption. For
    // a backup the two differ.
    TextRead read = ReadForShowing(path_, path_, view_.session().documentKeys());
    stored_ = std::move(read.text);
    storedStamp_ = read.stamp;
    // A document that does not check is compared as empty; its stamp still holds for a restore.
    storedProblem_ = read.problem;
}

void EarlierVersionsWindow::readVersions()
{
    versions_.clear();
    {
        // Emptying the tree changes its current item, which would call showVersion in the middle
        // of the refill.
        const QSignalBlocker quiet(list_);
        list_->clear();
    }
    RunShowingErrors(view_.dialogs(), [this] { versions_ = EarlierVersionsOf(path_); });
    const QSignalBlocker quiet(list_);
    for (const StoredVersion& version : versions_) {
        auto* row = new QTreeWidgetItem(list_, {VersionTimeText(version.backup), SizeText(version.size)});
        row->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        row->setToolTip(TimeColumn, QFileInfo(version.backup.path).fileName());
    }
    list_->resizeColumnToContents(TimeColumn);
    list_->resizeColumnToContents(SizeColumn);
    if (versions_.empty())
        note_->setText(QStringLiteral("Von dieser Datei gibt es keine Sicherung."));
}

// Finds a backup again after the list was read anew. Row numbers do not last: if a restore adds
// the replaced version as the newest backup, the one in row 2 moves to row 3. Gives -1 when the
// backup is no longer listed.
int EarlierVersionsWindow::rowOf(const QString& backupPath) const
{
    for (std::size_t i = 0; i < versions_.size(); ++i) {
        if (versions_[i].backup.path == backupPath)
            return int(i);
    }
    return -1;
}

// Shows the backup in the given row. The old texts, shownRow_ and the restore button are reset
// first, so each early return leaves nothing of the previous version that could be mistaken for
// this one or restored.
void EarlierVersionsWindow::showVersion(int row)
{
    text_->clear();
    changes_->clear();
    changesNote_->clear();
    shownRow_ = -1;
    restore_->setEnabled(false);
    if (row < 0 || std::size_t(row) >= versions_.size()) {
        note_->clear();
        return;
    }
    // True when the code and not the user chose the row. The signal is blocked because it would
    // call this method a second time.
    if (list_->currentItem() != list_->topLevelItem(row)) {
        const QSignalBlocker quiet(list_);
        list_->setCurrentItem(list_->topLevelItem(row));
    }
    // After a wipe (the lock) the stored version is read again for the comparison.
    if (!storedStamp_)
        readStoredVersion();
    shownRow_ = row;
    const StoredVersion& version = versions_[std::size_t(row)];
    TextRead read = ReadForShowing(version.backup.path, path_, view_.session().documentKeys());
    // Damage is known only once a backup has been read, so the mark appears when its row is
    // chosen, not when the list is filled.
    list_->topLevelItem(row)->setText(StateColumn, read.damaged ? QStringLiteral("beschädigt") : QString());
    note_->setText(read.problem.isEmpty()
                       ? QStringLiteral("Fassung vom %1 (nur lesen)").arg(VersionTimeText(version.backup))
                       : read.problem);
    // One that does not check is not put back from here (zettelhort-cli restore can).
    restore_->setEnabled(!read.damaged);
    // Only a problem without a text ends here; a note beside a readable text does not stop the
    // display or the comparison.
    if (!read.problem.isEmpty() && read.text.empty())
        return;
    FillMemo(*text_, DocumentText(read.text));  // the text is compared below

    // Without this test a stored version that could not be read would pass for an empty one, and
    // the whole backup would appear as removed lines.
    if (!storedProblem_.isEmpty() && stored_.empty()) {
        changesNote_->setText(storedProblem_);
        return;
    }
    // The backup is the earlier side: a line deleted since then appears with "-", one written
    // since then with "+".
    const LineDiff diff = DiffLines(read.text, stored_);
    if (diff.changes.empty()) {
        changesNote_->setText(QStringLiteral("Keine Unterschiede zur gespeicherten Fassung."));
        return;
    }
    QString note = QStringLiteral("„-“: nur in dieser Fassung, „+“: nur in der gespeicherten Fassung; "
                                  "die Zahl ist die Zeile in der jeweiligen Fassung.");
    if (!diff.shortest)
        note += QStringLiteral(" Zu viele Änderungen für einen genauen Vergleich: der geänderte Teil ist "
                               "ganz als entfernt und hinzugefügt gezeigt.");
    changesNote_->setText(note);
    QString shown = ChangesText(diff, read.text, stored_);
    changes_->setPlainText(shown);
    WipeSecret(shown);
    WipeSecret(read.text);
}

void EarlierVersionsWindow::restoreChosen()
{
    // The constructor hides the button of a user without the right to save, so a hidden button
    // means no restore; the right itself is checked again after that.
    if (shownRow_ < 0 || restore_->isHidden() || !PermittedFor(view_, Command::SaveDocument))
        return;
    Dialogs& dialogs = view_.dialogs();
    // A copy, because readVersions refills versions_ below and the path is still needed afterwards
    // to find the row.
    const Backup chosen = versions_[std::size_t(shownRow_)].backup;
    if (!AskYesNo(dialogs,
                  QStringLiteral("Soll die Fassung vom %1 wiederhergestellt werden?\n\n"
                                 "Die gespeicherte Fassung bleibt als Sicherung im Ordner \"%2\".")
                      .arg(VersionTimeText(chosen), kBackupFolderName)))
        return;
    RunShowingErrors(dialogs, [&] {
        Session& session = view_.session();
        // Unsaved edits are offered for saving, as a click in the tree does;
        // without a save they give way to the restored version, which shows
        // the entry anew (ending the edit and giving its editing lock up).
        // With no entry selected the window cannot show it anew: the edits
        // stay marked unsaved, and an edit under way keeps its lock, which
        // refuses the restore below.
        const bool entrySelected = view_.selectedEntryFile().has_value();
        if (session.Modified) {
            // True does not mean saved: Modified tells that. If it is still set, the edits were
            // not saved, and they are given up only when an entry is selected.
            if (!view_.AskToSave())
                return;  // the save failed: the edited text stays
            if (!session.Modified)
                readStoredVersion();  // saved just now: that is the version to keep as a backup
            else if (entrySelected)
                session.Modified = false;
        }
        if (entrySelected) {
            // Comes before the lock is taken, since this window's own edit would otherwise hold
            // it. Showing the entry anew may change the tab, so the document's tab is selected
            // again.
            view_.TreeClick();
            view_.selectTab(caption_);
        }
        // Without a stamp there is nothing to tell whether the file changed, so nothing is
        // written.
        if (!storedStamp_) {
            ShowError(dialogs, storedProblem_);
            return;
        }
        // Declared outside the block, because the lock ends with the block and the entry is shown
        // anew only after that.
        bool restored = false;
        {
            // Held while restoring, so that nobody starts editing it meanwhile.
            std::variant<EditLock, EditLockHolder> lock = AcquireEditLock(path_, false);
            if (const EditLockHolder* holder = std::get_if<EditLockHolder>(&lock)) {
                ShowError(dialogs, EditLockedMessage(path_, *holder));
                return;
            }
            session.checkKeyMarkForWrite();
            // Compares with the stamp of the version whose differences were on show, so a file
            // changed since then is left alone. If the document was missing, the stamp is the
            // empty one and the backup is written as a new file.
            restored = RestoreDocumentBackupIfUnchanged(chosen, *storedStamp_,
                                                        BackupPolicy{session.BackupsKept, {}}) ==
                ReplaceOutcome::Replaced;
        }
        if (restored && entrySelected) {
            view_.TreeClick();
            view_.selectTab(caption_);
        }
        if (restored) {
            view_.showStatusNote(
                QStringLiteral("Die Fassung vom %1 ist wiederhergestellt").arg(VersionTimeText(chosen)));
        } else {
            ShowError(dialogs,
                      QStringLiteral("Die Datei %1 wurde inzwischen anderswo geändert oder gelöscht; es "
                                     "wurde nichts wiederhergestellt. Die Unterschiede zeigen jetzt "
                                     "die neue Fassung.")
                          .arg(QDir::toNativeSeparators(path_)));
        }
        // Runs after a refused replacement too, which makes the message's promise of new
        // differences true. The stored version comes first, since showVersion compares with it;
        // the earlier returns skip this and leave the display as it was.
        readStoredVersion();
        readVersions();
        showVersion(rowOf(chosen.path));
    });
}

void ShowEarlierVersions(CommandView& view)
{
    // The right to read is enough to open the window; restoring needs the right to save.
    if (view.singleFileMode() || !PermittedFor(view, Command::ReadDocuments))
        return;
    if (!view.hasSelectedTab())
        return;
    // The selected tab's document, also one that is gone: its backups can write it anew.
    const QString caption = view.selectedTabCaption();
    const QString name = caption + kDocumentExtension;
    const QString path = view.session().findDocument(name).value_or(view.session().documentPath(name));
    EarlierVersionsWindow window(view, path, caption);
    view.dialogs().runModal(window);
}

}  // namespace zh
