/*
 * Asks for consent, then runs the renewal on a worker thread while a local event loop keeps the
 * window alive. The worker reports progress through atomics that a timer polls. It leaves the new
 * key, the result or an exception in plain locals, which the calling thread reads only after the
 * join; the session takes the new key there.
 */
#include "catalogue/ui/key_renewal_window.h"

#include "access/renewed_key_file.h"
#include "access/secure_memory.h"
#include "catalogue/renewal_scope.h"
#include "session/session.h"
#include "ui/dialogs.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

namespace zh {

bool RenewKeyInWindow(Dialogs& dialogs, Session& session, const Tpass& pass,
                      const std::function<void(bool running)>& running, QWidget* owner)
{
    const KeyRenewalPlan plan = session.planKeyRenewal();
    if (!AskYesNo(dialogs, plan.text() + u'\n' + RenewalQuestion()))
        return false;
    // Without backups to ask about, the second question is skipped and the flag is true. A no here
    // only clears the flag; the renewal still runs.
    const bool removeBackups = !plan.asksAboutBackups() || AskYesNo(dialogs, RemoveKeyFileBackupsQuestion());

    // The work runs beside the window: sealing a protected file takes seconds.
    std::atomic_int done{0};
    std::atomic_int total{int(plan.survey.readable.size())};
    std::atomic_bool finished{false};
    std::exception_ptr failure;
    RenewedKeyFile renewed;
    KeyRenewalResult result;
    KeyRenewalRequest request = plan.request(removeBackups);
    request.progress = [&](int now, int of) {
        done = now;
        total = of;
    };
    const auto tell = [&running](bool now) {
        if (running)
            running(now);
    };
    tell(true);
    // An exception leaving a thread's function would end the program, so it is kept and rethrown
    // on the calling thread. The flag is set last, on both ways out.
    std::thread worker([&] {
        try {
            renewed = session.makeRenewedKeyFile(pass);
            result = session.carryOver(request, renewed);
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
    });

    // The empty button text leaves out a cancel button. A maximum of 0 would show a busy
    // indicator, hence at least 1.
    QProgressDialog progress(QStringLiteral("Der Schlüssel wird erneuert …"), QString(), 0, std::max(1, total.load()),
                             owner);
    progress.setObjectName(QStringLiteral("renewalProgress"));
    progress.setWindowTitle(QStringLiteral("Schlüssel erneuern"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        progress.setMaximum(std::max(1, total.load()));
        progress.setValue(done.load());
        if (finished)
            loop.quit();
    });
    poll.start(50);
    if (!finished)
        loop.exec();
    worker.join();
    progress.close();

    if (failure) {
        renewed.wipe();
        tell(false);
        std::rethrow_exception(failure);
    }
    session.takeRenewedKeyFile(renewed);
    tell(false);
    ShowNote(dialogs, RenewalDoneText(result, plan.survey.unreadable + result.unreadable, session.KeyFile));
    return true;
}

}  // namespace zh
