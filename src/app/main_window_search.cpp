// Showing a line the search window found: its entry, its document's tab and
// the match in the memo.

#include "app/main_window.h"

#include "documents/document_names.h"
#include "platform/cp1252.h"
#include "ui/tab_strip.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTreeWidget>

#include <algorithm>

namespace zh {

std::optional<QString> TFmain::showFoundLine(const FoundPlace& found)
{
    // The entry where it was when the search began, if the tree (made from
    // the catalogue as read) still holds it there.
    const std::vector<CatalogueHeading>& headings = session_.CatalogueRead.headings;
    const bool stillThere = found.heading >= 0 && std::size_t(found.heading) < headings.size() &&
        found.entry >= 0 && std::size_t(found.entry) < headings[std::size_t(found.heading)].entries.size() &&
        [&] {
            const CatalogueHeading& heading = headings[std::size_t(found.heading)];
            const CatalogueEntry& entry = heading.entries[std::size_t(found.entry)];
            return heading.caption == found.headingCaption && entry.caption == found.entryCaption &&
                entry.file == found.file;
        }();
    QTreeWidgetItem* heading = Tree->topLevelItem(found.heading);
    QTreeWidgetItem* node = stillThere && heading ? heading->child(found.entry) : nullptr;
    if (!node)
        return QStringLiteral("Der Eintrag \"%1\" steht nicht mehr in der Übersicht")
            .arg(DecodeCp1252(found.entryCaption));
    Tree->setCurrentItem(node);
    TreeClick();
    if (Modified || found.document.isEmpty())
        return std::nullopt;  // the save failed and the edited text stays; or the caption matched
    const QString caption = CaptionOf(found.document);
    const int tab = int(tabCaptions().indexOf(caption));
    if (tab < 0)
        return std::nullopt;
    if (tab != control->currentIndex())
        control->setCurrentIndex(tab);  // shows it as a choice of the tab does
    if (selectedTabCaption() != caption || CurrentFile.isEmpty())
        return std::nullopt;

    const QTextBlock block = Memo->document()->findBlockByNumber(int(found.line) - 1);
    if (!block.isValid())
        return std::nullopt;
    // Each byte of a line is one character of the memo, so offsets carry over.
    const qsizetype length = block.length() - 1;
    const qsizetype start = std::min(qsizetype(found.offset), length);
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + int(start));
    cursor.setPosition(block.position() + int(std::min(length, start + qsizetype(found.length))),
                       QTextCursor::KeepAnchor);
    Memo->setTextCursor(cursor);
    Memo->ensureCursorVisible();
    return std::nullopt;
}

}  // namespace zh
