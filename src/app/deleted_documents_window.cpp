/*
 * Lists the backups of documents whose file is gone and restores or removes them. readList fills
 * versions_ and the tree in the same order, so a row number is also an index into versions_;
 * chosen relies on that to turn the current row into a version. Both actions start from chosen,
 * check the user's right, work inside RunShowingErrors and then call readList again, so the list
 * shows what is on disk afterwards.
 */
#include "app/deleted_documents_window.h"

#include "access/roles.h"
#include "app/command_view.h"
#include "app/earlier_versions_window.h"
#include "documents/document_backups.h"
#include "documents/document_names.h"
#include "session/session.h"
#include "ui/dialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <functional>

namespace zh {

DeletedDocumentsWindow::DeletedDocumentsWindow(CommandView& view) : QDialog(view.commandParent()), view_(view)
{
    setObjectName(QStringLiteral("GeloeschteDokumente"));
    setWindowTitle(QStringLiteral("Gelöschte Dokumente"));
    resize(560, 380);
    auto* layout = new QVBoxLayout(this);
    auto* label =
        new QLabel(QStringLiteral("&Sicherungen gelöschter Dokumente (je die neueste zuerst):"), this);
    layout->addWidget(label);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("deleted"));
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels(
        {QStringLiteral("Dokument"), QStringLiteral("Gesichert"), QStringLiteral("Größe")});
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAccessibleName(QStringLiteral("Sicherungen gelöschter Dokumente"));
    // The "&" in the label makes Alt+S move the focus to its buddy, the list.
    label->setBuddy(list_);
    layout->addWidget(list_, 1);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("deletedNote"));
    note_->setWordWrap(true);
    note_->setTextFormat(Qt::PlainText);
    layout->addWidget(note_);

    auto* buttons = new QDialogButtonBox(this);
    restore_ = buttons->addButton(QStringLiteral("&Wiederherstellen"), QDialogButtonBox::ActionRole);
    restore_->setObjectName(QStringLiteral("restore"));
    // In a QDialog a button with autoDefault can be pressed by Return; without it, Return in the
    // list neither restores nor removes.
    restore_->setAutoDefault(false);
    connect(restore_, &QPushButton::clicked, this, &DeletedDocumentsWindow::restoreChosen);
    remove_ = buttons->addButton(QStringLiteral("Endgültig &entfernen"), QDialogButtonBox::ActionRole);
    remove_->setObjectName(QStringLiteral("remove"));
    remove_->setToolTip(QStringLiteral("Alle Sicherungen des Dokuments löschen"));
    remove_->setAutoDefault(false);
    connect(remove_, &QPushButton::clicked, this, &DeletedDocumentsWindow::removeChosen);
    QPushButton* close = buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("close"));
    close->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Connected once both buttons exist, because the handler uses them, and before readList. The
    // item is null when no row is current, which disables both buttons.
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        restore_->setEnabled(item != nullptr);
        remove_->setEnabled(item != nullptr);
    });
    readList();
}

void DeletedDocumentsWindow::readList()
{
    // Both are emptied before the read, so a read that throws leaves no old row without its
    // version.
    versions_.clear();
    list_->clear();
    RunShowingErrors(view_.dialogs(),
                     [this] { versions_ = DeletedDocumentVersions(view_.session().DataDir); });
    const QLocale german(QLocale::German);
    // Rows are appended in the order of versions_ and the tree is not sorted; sorting it would
    // make chosen return the wrong backup.
    for (const StoredVersion& version : versions_) {
        auto* row = new QTreeWidgetItem(list_,
                                        {CaptionOf(version.backup.original), VersionTimeText(version.backup),
                                         QStringLiteral("%1 Bytes").arg(german.toString(version.size))});
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int column = 0; column < 3; ++column)
        list_->resizeColumnToContents(column);
    note_->setText(versions_.empty()
                       ? QStringLiteral("Von keinem gelöschten Dokument gibt es eine Sicherung.")
                       : QString());
    restore_->setEnabled(false);
    remove_->setEnabled(false);
}

const StoredVersion* DeletedDocumentsWindow::chosen() const
{
    // With no current item the index is -1 and the result is null. The pointer leads into
    // versions_ and is invalid after the next readList.
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    return row < 0 || std::size_t(row) >= versions_.size() ? nullptr : &versions_[std::size_t(row)];
}

void DeletedDocumentsWindow::restoreChosen()
{
    const StoredVersion* version = chosen();
    if (!version || !PermittedFor(view_, Command::SaveDocument))
        return;
    // A copy, so that the work below does not depend on an element of versions_.
    const Backup backup = version->backup;
    Dialogs& dialogs = view_.dialogs();
    RunShowingErrors(dialogs, [&] {
        Session& session = view_.session();
        session.checkKeyMarkForWrite();
        // The path the backup is written back to; the lock check and the message about an existing
        // file both refer to it.
        const QString target = RestoreTargetOf(backup);
        if (const std::optional<QString> refused = RefuseWhileLocked(target)) {
            ShowError(dialogs, *refused);
            return;
        }
        // A stamp of no file: a document made meanwhile under the name is never replaced.
        if (RestoreDocumentBackupIfUnchanged(
                backup, DocumentStamp{}, BackupPolicy{session.BackupsKept, {}}) != ReplaceOutcome::Replaced) {
            ShowError(dialogs,
                      QStringLiteral("Die Datei %1 gibt es inzwischen wieder; es wurde nichts "
                                     "wiederhergestellt.")
                          .arg(QDir::toNativeSeparators(target)));
            return;
        }
        view_.showStatusNote(QStringLiteral("\"%1\" ist wiederhergestellt (Fassung vom %2)")
                                 .arg(CaptionOf(backup.original), VersionTimeText(backup)));
        // The entry shown lists it again; unsaved edits are not asked about for that.
        if (!session.Modified && view_.selectedEntryFile())
            view_.TreeClick();
    });
    // The returns above leave only the lambda, so the list is read again after a refusal too, and
    // a document that exists again can drop out of it.
    readList();
}

void DeletedDocumentsWindow::removeChosen()
{
    const StoredVersion* version = chosen();
    if (!version || !PermittedFor(view_, Command::DeleteDocument))
        return;
    const QString original = version->backup.original;
    // Counts the rows of the same document for the wording: with three backups of it the question
    // speaks of "alle 3 Sicherungen", with one of "die Sicherung". The removal goes by the
    // original's path, so it covers them all and not just the chosen row.
    const auto copies = std::count_if(versions_.begin(), versions_.end(),
                                      [&](const StoredVersion& v) { return v.backup.original == original; });
    Dialogs& dialogs = view_.dialogs();
    // The caption is filled in last, so a "%1" or "%2" within a document's name is not taken for a
    // placeholder.
    const QString question = copies == 1
        ? QStringLiteral("Soll die Sicherung von \"%1\" endgültig entfernt werden? ").arg(CaptionOf(original))
        : QStringLiteral("Sollen alle %1 Sicherungen von \"%2\" endgültig entfernt werden? ")
              .arg(copies)
              .arg(CaptionOf(original));
    if (!AskYesNo(dialogs,
                  question + QStringLiteral("Das Dokument kann danach nicht mehr wiederhergestellt werden.")))
        return;
    RunShowingErrors(dialogs, [&] { RemoveDeletedDocumentVersions(view_.session().DataDir, original); });
    readList();
}

void ShowDeletedDocuments(CommandView& view)
{
    // Opening the window needs the right to delete. Restoring asks for the right to save as well,
    // so whoever may open the window may still be refused there.
    if (view.singleFileMode() || !PermittedFor(view, Command::DeleteDocument))
        return;
    DeletedDocumentsWindow window(view);
    view.dialogs().runModal(window);
}

}  // namespace zh
