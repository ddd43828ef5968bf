// The clipboard that forgets and the lock: the window's side of both. While
// locked, every window is covered, the main window's commands are disabled,
// and the decrypted text is gone unless it holds unsaved edits.

#include "app/main_window.h"

#include "access/roles.h"
#include "access/ui/security_dialog.h"
#include "access/unlock.h"
#include "app/clipboard_guard.h"
#include "app/idle_watch.h"
#include "app/lock_cover.h"
#include "app/search_panel.h"
#include "app/session_lock_watch.h"
#include "app/text_windows.h"
#include "app/window_covers.h"
#include "platform/clock.h"
#include "platform/secret_bytes.h"
#include "platform/settings.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <exception>

namespace zh {

Clock& TFmain::clock()
{
    if (options_.clock)
        return *options_.clock;
    if (!systemClock_)
        systemClock_ = std::make_unique<SystemClock>();
    return *systemClock_;
}

void TFmain::startTimers(const Settings& settings)
{
    clipboard_ = std::make_unique<ClipboardGuard>(clock(), settings.clipboardKeep,
                                                  [this](const QString& note) { setStatusText(2, note); });
    if (settings.lockAfter.count() > 0)
        idleWatch_ =
            std::make_unique<IdleWatch>(clock(), settings.lockAfter, [this] { return lockWindow(); });
    if (settings.lockWithSession)
        new SessionLockWatch(this, [this] { lockWindow(false); });
}

void TFmain::btsperrenClick()
{
    if (!btsperren->isEnabled())
        return;
    if (locked_)
        askToUnlock();
    else
        lockWindow();
}

bool TFmain::lockWindow(bool askNow)
{
    if (locked_ || ended_ || Role == 0)
        return true;
    // An open dialog stays open and unanswered under its cover: its caller
    // goes on after the unlock, with the state it left.
    locked_ = true;
    lockKeptEdits_ = Modified;
    // Only a shown document fills the memo; an empty one leaves nothing to wipe or show again.
    lockHidDocument_ = !lockKeptEdits_ && !Memo->document()->isEmpty();
    if (lockHidDocument_)
        fillMemo(QString());  // the decrypted text leaves memory, and its undo with it
    if (!lockCover_) {
        lockCover_ = new LockCover(*this, [this] { askToUnlock(); });
        covers_ = new WindowCovers(*this, [this] { askToUnlock(); });
        covers_->letThrough(lockCover_);
        covers_->letThrough(btsperren);
    }
    lockCover_->cover();
    covers_->engage();
    if (search_)
        search_->forget();  // its found lines are document text too
    ForgetDocumentTextInAllWindows();
    if (clipboard_)
        clipboard_->clearForLock();

    // Every command but these would reveal or change text while no one is logged in.
    const QList<QAction*> keep = {btsperren, ber1, filenamebottom};
    disabledByLock_.clear();
    for (QAction* action : findChildren<QAction*>()) {
        if (action->menu() || keep.contains(action) || !action->isEnabled())
            continue;
        // "Beenden" drops unsaved edits; without any it may end the program.
        if (action == Beenden1 && !lockKeptEdits_)
            continue;
        disabledByLock_.push_back(action);
        action->setEnabled(false);
    }
    modeBeforeLock_ = statusText(1);
    setStatusText(1, QStringLiteral("Gesperrt"));
    if (askNow)
        askToUnlock();
    else
        QMetaObject::invokeMethod(this, &TFmain::askToUnlock, Qt::QueuedConnection);
    return true;
}

void TFmain::askToUnlock()
{
    if (!locked_ || ended_)
        return;
    // The unlock's own windows are not covered.
    WindowCovers::Unlocking unlocking(*covers_);
    while (locked_ && !ended_) {
        // Above whatever dialog is open, so that it can be answered.
        QWidget* above = QApplication::activeModalWidget();
        TFSecurity dialog(dialogs_, above ? above : this);
        dialog.MakeLoginShape();
        if (foreignKeyFile_) {
            dialog.note->setText(ForeignKeyFileNote());
            dialog.note->show();
        }
        if (dialogs_.runModal(dialog) != QDialog::Accepted)
            return;  // stays locked; the unlock button or "Sperren" asks again
        QString typed = dialog.typedPassword();
        UnlockResult result = UnlockResult::Refused;
        try {
            result = session_.checkUnlock(typed);
        } catch (const std::exception& error) {
            ShowApplicationError(dialogs_, QString::fromUtf8(error.what()));
            return;
        }
        if (result == UnlockResult::OtherKeySequence)
            foreignKeyFile_ = true;
        if (result == UnlockResult::Opens) {
            foreignKeyFile_ = false;
            unlockWindow();
        } else {
            ShowError(dialogs_, UnlockRefusedMessage());
        }
    }
}

void TFmain::unlockWindow()
{
    locked_ = false;
    for (QAction* action : disabledByLock_)
        action->setEnabled(true);
    disabledByLock_.clear();
    setStatusText(1, modeBeforeLock_);
    covers_->release();
    lockCover_->uncover();
    if (!lockHidDocument_)
        return;
    guarded([this] {
        if (!singleFileMode_) {
            controlChange();
        } else if (ShowDocument(singleFile_)) {
            EndEditing();
        } else {
            enterNoDocumentState();
        }
    });
}

}  // namespace zh
