#pragma once
// What a locked main window shows: its content (tree, tabs, memo) is taken
// out of the window and kept hidden, and a panel with the unlock button
// takes its place until the window is unlocked.

#include <QPointer>
#include <QWidget>

#include <functional>

class QMainWindow;
class QPushButton;

namespace zh {

// Lays out a cover's content on `panel`: the note that the program is locked
// and the unlock button, which runs `askToUnlock`. Returns the button.
QPushButton* AddUnlockPanel(QWidget& panel, std::function<void()> askToUnlock);

class LockCover : public QWidget {
public:
    // `askToUnlock` runs when the unlock button is pressed.
    LockCover(QMainWindow& window, std::function<void()> askToUnlock);

    void cover();
    void uncover();
    bool covering() const { return content_ != nullptr; }

private:
    QMainWindow& window_;
    QPointer<QWidget> content_;  // the window's content while it is covered
    QPointer<QWidget> focus_;    // what had the focus before
};

}  // namespace zh
