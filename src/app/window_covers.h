#pragma once
// While the program is locked, every window of it is covered where it
// stands: the main window by its LockCover, every other shown window (a
// message box, the catalogue editor, the search window) by a panel laid over
// it with the unlock button. Nothing is closed, hidden or answered, so the
// code that opened a dialog still waits for its answer; but no input reaches
// any covered window except its panel, and no drag or drop either. A window
// that opens while locked is covered too, except those of the unlock itself.

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QWidget;

namespace zh {

class WindowCovers : public QObject {
public:
    // `mainWindow` covers itself; `askToUnlock` runs when a panel's unlock button is pressed.
    WindowCovers(QWidget& mainWindow, std::function<void()> askToUnlock);
    ~WindowCovers() override;

    // Covers every shown window and starts holding back input.
    void engage();
    // Takes the panels away and lets input through again.
    void release();
    bool engaged() const { return engaged_; }

    // Lets `object` (a cover's own control, the lock command) through while engaged.
    void letThrough(QObject* object);

    // While it lives, windows that open are the unlock's own: left uncovered.
    class Unlocking {
    public:
        explicit Unlocking(WindowCovers& covers) : covers_(covers) { ++covers_.unlocking_; }
        ~Unlocking() { --covers_.unlocking_; }
        Unlocking(const Unlocking&) = delete;
        Unlocking& operator=(const Unlocking&) = delete;

    private:
        WindowCovers& covers_;
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cover(QWidget* window);
    bool isCovered(const QWidget* window) const;
    bool passes(const QObject* receiver) const;

    QWidget& main_;
    std::function<void()> askToUnlock_;
    bool engaged_ = false;
    int unlocking_ = 0;
    std::vector<QPointer<QWidget>> covered_;  // the windows, each with its panel
    std::vector<QPointer<QWidget>> panels_;
    std::vector<QPointer<QWidget>> focus_;  // what had the focus in each window before
    std::vector<QPointer<QObject>> through_;
};

}  // namespace zh
