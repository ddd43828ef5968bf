/*
 * Holds at most one editing lock and keeps it alive with a timer. begin() gives up a former lock,
 * takes the new one, if need be after a question, and starts the timer. Each tick runs renewNow(),
 * which renews the lock or, when that fails, drops it and tells the lost handler. Lock and timer
 * belong together: whoever drops the lock also stops the timer.
 */
#include "app/edit_session.h"

#include "ui/dialogs.h"

#include <QFileInfo>

#include <variant>

namespace zh {

namespace {

LockedAnswer AskLockedByAnother(Dialogs& dialogs, const QString& documentPath, const EditLockHolder& holder)
{
    // Return and Esc both leave the other's lock alone.
    MessageRequest question{QStringLiteral("Bestätigung"),
                            LockedByAnotherQuestion(documentPath, holder),
                            MessageIcon::Question,
                            {QStringLiteral("Sperre &übernehmen"), QStringLiteral("Nur &anzeigen")}};
    // Counts from 0 in the button list above, so 1 is "Nur anzeigen"; every answer but 0 is read
    // as showing only.
    question.defaultButton = 1;
    const int answer = dialogs.showMessage(question);
    return answer == 0 ? LockedAnswer::TakeOver : LockedAnswer::ShowOnly;
}

}  // namespace

EditSession::EditSession(Dialogs& dialogs) : dialogs_(dialogs)
{
    QObject::connect(&renewTimer_, &QTimer::timeout, [this] { renewNow(); });
}

void EditSession::renewNow()
{
    if (!lock_ || lock_->renew())
        return;
    // Copied before the reset, because the lock that knows the path is gone afterwards and the
    // note needs it to read the present holder.
    const QString documentPath = lock_->documentPath();
    lock_.reset();
    renewTimer_.stop();
    if (lost_)
        lost_(LockTakenOverNote(ReadEditLock(documentPath)));
}

EditSession::Start EditSession::begin(const QString& documentPath)
{
    // Comes before the test of locking_, so a lock taken earlier is released even when locking has
    // been switched off since.
    end();
    if (!locking_)
        return {true, {}};
    // Who held it before, to tell when a stale lock was taken.
    const std::optional<EditLockHolder> before = ReadEditLock(documentPath);
    // With false the result is either the lock or the holder that stands in its way.
    std::variant<EditLock, EditLockHolder> taken = AcquireEditLock(documentPath, false);
    if (const auto* holder = std::get_if<EditLockHolder>(&taken)) {
        if (AskLockedByAnother(dialogs_, documentPath, *holder) == LockedAnswer::ShowOnly)
            return {false, {}};
        // This assignment destroys the value `holder` points to, so `holder` must not be read from
        // here on.
        taken = AcquireEditLock(documentPath, true);
        lock_.emplace(std::get<EditLock>(std::move(taken)));
        renewTimer_.start(CurrentEditLockTiming().renewEvery);
        return {true, {}};
    }
    lock_.emplace(std::get<EditLock>(std::move(taken)));
    renewTimer_.start(CurrentEditLockTiming().renewEvery);
    return {true, before && before->stale ? StaleLockTakenNote(*before) : QString()};
}

void EditSession::end()
{
    renewTimer_.stop();
    if (lock_) {
        lock_->release();
        lock_.reset();
    }
}

QString LockedByAnotherQuestion(const QString& documentPath, const EditLockHolder& holder)
{
    return QStringLiteral("Das Dokument \"%1\" wird gerade bearbeitet von %2.\n\n"
                          "Möchten Sie die Sperre übernehmen oder das Dokument nur anzeigen?")
        .arg(QFileInfo(documentPath).completeBaseName(), EditLockHolderText(holder));
}

QString StaleLockTakenNote(const EditLockHolder& holder)
{
    return QStringLiteral("Verwaiste Sperre übernommen (%1)").arg(EditLockHolderText(holder));
}

QString LockTakenOverNote(const std::optional<EditLockHolder>& holder)
{
    if (!holder)
        return QStringLiteral("Ihre Bearbeitungssperre wurde inzwischen entfernt");
    return QStringLiteral("Ihre Bearbeitungssperre hat inzwischen %1 übernommen").arg(EditLockHolderText(*holder));
}

}  // namespace zh
