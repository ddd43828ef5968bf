#pragma once
// "Suchen": a window beside the main window that searches the entry captions
// and every document the tree lists for a text, off the window's thread, and
// shows a found line in the main window with the match selected. The lines
// it found are plain text: they are wiped when the list is cleared, when the
// window closes and when the search window goes.

#include "app/search_view.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class QCheckBox;
class QHideEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QTreeWidget;

namespace zh {

class Session;
struct FoundLine;
struct SearchJob;

class SearchPanel : public QDialog {
    Q_OBJECT

public:
    // Searches what the session's catalogue lists; `view` shows what it found.
    SearchPanel(const Session& session, SearchView& view, QWidget* parent);
    ~SearchPanel() override;

    // Shows the search window with its field ready for typing.
    void present();
    // Searches for the field's text; nothing while a search runs.
    void startSearch();
    // Stops a running search; what it found so far is shown.
    void cancelSearch();
    bool running() const { return thread_ != nullptr; }
    // Shows the found line of this row in the main window, asking to save
    // unsaved changes first as a click in the tree does.
    void showFound(int row);
    // Stops the search and wipes what it found; the window stays where it is
    // (for a window that must show nothing any more).
    void forget();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing the window stops the search and wipes what it found.
    void hideEvent(QHideEvent* event) override;

private:
    void stop();
    void finished();
    void setProgress(int percent);
    void clearFound();
    const Session& session_;
    SearchView& view_;
    QLineEdit* text_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QPushButton* search_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTreeWidget* results_ = nullptr;
    QLabel* summary_ = nullptr;

    std::shared_ptr<SearchJob> job_;
    QThread* thread_ = nullptr;
    std::vector<FoundLine> found_;
};

}  // namespace zh
