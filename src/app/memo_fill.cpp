#include "app/memo_fill.h"

#include "documents/memo_text.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace zh {
namespace {

// Characters per piece: small beside a large document, large enough that the
// calls into the text document do not count.
constexpr qsizetype kPieceCharacters = 256 * 1024;

}  // namespace

void FillMemo(QPlainTextEdit& memo, DocumentText&& document)
{
    memo.setPlainText(QString());
    QTextDocument& text = *memo.document();
    const bool undo = text.isUndoRedoEnabled();
    text.setUndoRedoEnabled(false);
    {
        // One edit block: the memo's layout hears of the change once, at its end.
        QTextCursor cursor(&text);
        cursor.beginEditBlock();
        QString piece;
        // A piece ends after the line that fills it, and a small document is one piece.
        piece.reserve(std::min(kPieceCharacters + qsizetype(kMaxMemoLineBytes) + 1,
                               qsizetype(document.bytes().size() + document.lineCount())));
        const std::size_t count = document.lineCount();
        for (std::size_t i = 0; i < count;) {
            piece.resize(0);
            for (; i < count && piece.size() < kPieceCharacters; ++i) {
                if (i > 0)
                    piece += QLatin1Char('\n');
                AppendMemoLine(piece, document.line(i));
            }
            cursor.insertText(piece);
            // The text document's copy grows as the document's own goes.
            document.wipeBytesBefore(i < count ? document.lineStart(i) : document.bytes().size());
        }
        if (document.endsWithLineBreak && count > 0)
            cursor.insertText(QStringLiteral("\n"));
        cursor.endEditBlock();
        // The piece held plain text, in all of its room.
        piece.resize(piece.capacity());
        std::fill(piece.begin(), piece.end(), QChar());
    }
    document.clear();
    text.setUndoRedoEnabled(undo);
    text.setModified(false);
    memo.moveCursor(QTextCursor::Start);
}

}  // namespace zh
