// Live view: the shown document and the catalogue, changed on disk by another
// program or another user, are shown anew; a change of the document being
// edited is reported at once and its text kept.

#include "app/main_window.h"

#include "app/document_watch.h"
#include "documents/key_mark.h"

#include <QAction>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace zh {

namespace {

// Where the selected node was: its heading's caption and its own, and its
// record, to find it again in a tree read anew.
struct NodePlace {
    QString heading;
    QString caption;  // empty for a heading
    std::optional<Tdaten> record;
};

std::optional<NodePlace> PlaceOf(const QTreeWidgetItem* node)
{
    if (!node)
        return std::nullopt;
    if (!node->parent())
        return NodePlace{node->text(0), {}, std::nullopt};
    return NodePlace{node->parent()->text(0), node->text(0), RecordOf(node)};
}

QTreeWidgetItem* FindPlace(QTreeWidget* tree, const NodePlace& place)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const std::optional<NodePlace> here = PlaceOf(*it);
        if (here->heading != place.heading || here->caption != place.caption)
            continue;
        if (!place.record || (here->record && here->record->file == place.record->file))
            return *it;
    }
    return nullptr;
}

}  // namespace

void TFmain::shownFileRemovedHere(const QString& path)
{
    if (CurrentFile.isEmpty() ||
        QFileInfo(path).absoluteFilePath() != QFileInfo(CurrentFile).absoluteFilePath())
        return;
    session_.ShownStamp = DocumentStamp{};  // no file
    if (watch_)
        watch_->showDocument(CurrentFile, session_.ShownStamp);
}

void TFmain::startLiveView(bool on)
{
    if (!watch_) {
        watch_ = new DocumentWatch(this);
        connect(watch_, &DocumentWatch::documentChanged, this, &TFmain::onDocumentChangedOnDisk);
        connect(watch_, &DocumentWatch::catalogueChanged, this, &TFmain::onCatalogueChangedOnDisk);
    }
    watch_->setEnabled(on);
}

void TFmain::keyRenewalRunning(bool running)
{
    if (watch_)
        watch_->setPaused(running);
    if (running || ended_ || !Memo->isReadOnly() || CurrentFile.isEmpty() || !keyMarkProblem().isEmpty())
        return;
    // The same text, stored anew: read with the new key, and stamped as the save will check it.
    guarded([this] {
        if (singleFileMode_)
            ShowDocument(singleFile_);
        else
            controlChange();
    });
}

QString TFmain::keyMarkProblem() const
{
    try {
        const std::optional<StoredKeyMark> stored = ReadKeyMark(DataDir);
        if (stored && stored->renewing)
            return KeyRenewalUnderWayMessage(DataDir);
        session_.checkKeyMark();
    } catch (const FileError& error) {
        return error.text();
    }
    return {};
}

void TFmain::onDocumentChangedOnDisk()
{
    if (ended_)
        return;
    if (!Memo->isReadOnly()) {
        // The typed text stays; the save will ask before it writes over the other version.
        setStatusText(2, EditedDocumentChangedNote());
        return;
    }
    // A renewal of the key elsewhere rewrites the documents: what the memo
    // shows stays, rather than the new bytes decrypted with this run's key.
    if (const QString problem = keyMarkProblem(); !problem.isEmpty()) {
        setStatusText(2, problem);
        return;
    }
    guarded([this] {
        if (singleFileMode_) {
            if (ShowDocument(singleFile_))
                EndEditing();
            else
                enterNoDocumentState();
        } else {
            controlChange();
        }
    });
    // A document that is gone has its own message already.
    if (statusText(2).isEmpty())
        setStatusText(2, DocumentChangedNote());
}

void TFmain::onCatalogueChangedOnDisk()
{
    if (ended_ || singleFileMode_)
        return;
    const QList<QTreeWidgetItem*> selected = Tree->selectedItems();
    const std::optional<NodePlace> place = PlaceOf(selected.isEmpty() ? nullptr : selected.front());
    const bool patternCommand = btDateineu->isEnabled();
    guarded([this] { LoadTree(); });
    if (!place)
        return;
    if (QTreeWidgetItem* again = FindPlace(Tree, *place)) {
        Tree->setCurrentItem(again);
        // Still the entry whose pattern the new-document command makes documents in.
        btDateineu->setEnabled(patternCommand);
    }
}

}  // namespace zh
