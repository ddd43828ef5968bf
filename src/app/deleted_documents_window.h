#pragma once
// "Gelöschte Dokumente…" (authors): the backups that Sicherung keeps of
// documents whose file is gone, newest first for each; one chosen is written
// back byte for byte through the checked restore, or every copy of its
// document is removed for good after a question. It shows names and times
// only, no text.

#include "documents/document_versions.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace zh {

class CommandView;

class DeletedDocumentsWindow : public QDialog {
    Q_OBJECT

public:
    explicit DeletedDocumentsWindow(CommandView& view);

    // Writes the chosen backup back as its document, never over a file made meanwhile.
    void restoreChosen();
    // Removes every backup of the chosen document, after a question.
    void removeChosen();

private:
    void readList();
    const StoredVersion* chosen() const;

    CommandView& view_;
    std::vector<StoredVersion> versions_;
    QTreeWidget* list_ = nullptr;
    QLabel* note_ = nullptr;
    QPushButton* restore_ = nullptr;
    QPushButton* remove_ = nullptr;
};

// The command: the window, for authors.
void ShowDeletedDocuments(CommandView& view);

}  // namespace zh
