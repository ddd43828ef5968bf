#include "platform/busy_mark.h"

#include "platform/atomic_file.h"
#include "platform/file_error.h"
#include "platform/key_value_lines.h"
#include "platform/os_error_text.h"
#include "platform/process_identity.h"
#include "platform/read_file.h"
#include "platform/secure_random.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <optional>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif


namespace zh {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a waiter looks at a mark that does not go.
constexpr milliseconds kLongestPause{50};

std::atomic<milliseconds::rep> staleAfterMs{BusyTiming{}.staleAfter.count()};
std::atomic<milliseconds::rep> renewEveryMs{BusyTiming{}.renewEvery.count()};

QByteArray MarkContent(const QByteArray& id, int renewed)
{
    return KeyValueLine("user", ThisUserName()) + KeyValueLine("host", QSysInfo::machineHostName()) +
        IdentityLines(ThisProcess()) + KeyValueLine("lock", QString::fromLatin1(id)) +
        KeyValueLine("renewed", QString::number(renewed));
}

// Makes the file with `bytes` by exclusive create; false when the name is
// taken. Written in place, without a temporary file: a reader that meets it
// half-written sees it change, as a renewal, and a mark left empty by a
// killed writer goes stale like any other. With `permissionRefusal`, a
// refusal as EPERM also counts as taken and is stored there: a network mount
// (sshfs) passes on the server's refusal to create a name that exists as
// EPERM while its own cache does not know the name yet.
bool CreateMark(const QString& path, const QByteArray& bytes, int* permissionRefusal = nullptr)
{
#ifdef Q_OS_WIN
    try {
        CreateFileAtomically(path, bytes);
        return true;
    } catch (const FileExistsError&) {
        return false;
    }
#else
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        if (errno == EPERM && permissionRefusal) {
            *permissionRefusal = errno;
            return false;
        }
        throw FileError(OsErrorText(errno), errno);
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(name.constData());
            throw FileError(OsErrorText(error), error);
        }
        done += written;
    }
    ::close(fd);
    return true;
#endif
}

// A name part that is safe in a file name whatever the mark held.
QByteArray BreakName(const QByteArray& content)
{
    const QByteArray id = LockIdOf(content);
    const bool hex = !id.isEmpty() && id.size() <= 32 &&
        std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    return hex ? id : QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex().left(16);
}

// Removes the stale mark `seen` when this waiter is the one that may (see
// the header). Returns whether it did.
bool BreakStale(const QString& path, const QByteArray& seen)
{
    const QString token = path + QStringLiteral(".broken-") + QString::fromLatin1(BreakName(seen));
    try {
        if (!CreateMark(token, {}))
            return false;  // another waiter breaks it, or broke it already
    } catch (const FileError&) {
        return false;
    }
    bool removed = false;
    if (ReadLockFileBytes(path) == std::optional<QByteArray>(seen))
        removed = QFile::remove(path);
    QFile::remove(token);
    return removed;
}

QString HolderText(const QByteArray& content)
{
    const QHash<QByteArray, QByteArray> values = ParseKeyValueLines(content);
    if (values.value("user").isEmpty())
        return QStringLiteral("unbekannt (Sperrdatei nicht lesbar)");
    return QStringLiteral("%1 auf %2, Prozess %3")
        .arg(QString::fromUtf8(values.value("user")), QString::fromUtf8(values.value("host")),
             QString::fromUtf8(values.value("pid")));
}

[[noreturn]] void GiveUp(const QString& shown, const QByteArray& content, Clock::duration untilStale)
{
    const QDateTime staleAt = QDateTime::currentDateTime().addMSecs(
        std::chrono::duration_cast<milliseconds>(std::max(untilStale, Clock::duration::zero())).count());
    throw FileError(QStringLiteral("Datei %1 wird gerade von einem anderen Programm geändert (%2; ohne "
                                   "Erneuerung gilt die Sperre ab %3 Uhr als verwaist). Bitte versuchen "
                                   "Sie es gleich noch einmal!")
                        .arg(QDir::toNativeSeparators(shown), HolderText(content),
                             staleAt.toString(QStringLiteral("HH:mm:ss"))),
                    EAGAIN);
}

}  // namespace

BusyTiming CurrentBusyTiming()
{
    return {milliseconds(staleAfterMs.load()), milliseconds(renewEveryMs.load())};
}

void SetBusyTimingForTesting(const BusyTiming& timing)
{
    staleAfterMs = timing.staleAfter.count();
    renewEveryMs = timing.renewEvery.count();
}

QString BusyMarkPath(const QString& lockFilePath)
{
    return lockFilePath + QStringLiteral(".busy");
}

BusyMark::BusyMark(QString path, milliseconds wait, const QString& shown)
    : path_(std::move(path))
    , id_(SecureRandomBytes(8).toHex())
{
    const BusyTiming timing = CurrentBusyTiming();
    const QByteArray mine = MarkContent(id_, 0);
    const Clock::time_point deadline = Clock::now() + wait;
    std::optional<QByteArray> seen;   // the mark as last read
    Clock::time_point seenSince;      // when it was first read so
    bool sawLife = false;             // it changed while this waiter watched
    milliseconds pause{1};
    for (;;) {
        int refused = 0;
        if (CreateMark(path_, mine, &refused))
            break;
        const std::optional<QByteArray> now = ReadLockFileBytes(path_);
        const Clock::time_point at = Clock::now();
        if (!now) {
            // Released meanwhile: try again at once. A name that stays taken
            // without a readable file (a dangling link) ends the wait, and so
            // does a refusal that never shows a mark: it was meant.
            if (at >= deadline) {
                if (refused)
                    throw FileError(OsErrorText(refused), refused);
                GiveUp(shown, {}, {});
            }
            if (refused)
                std::this_thread::sleep_for(kLongestPause);
            continue;
        }
        if (now != seen) {
            sawLife = sawLife || seen.has_value();
            seen = now;
            seenSince = at;
        }
        const Clock::duration unchanged = at - seenSince;
        if (ProvablyEnded(IdentityFromLines(ParseKeyValueLines(*now))) || unchanged >= timing.staleAfter) {
            BreakStale(path_, *now);
            continue;
        }
        // A holder that shows life is waited for as long as the caller
        // allows; one that does not, until its mark goes stale.
        if (at >= deadline && sawLife)
            GiveUp(shown, *now, timing.staleAfter - unchanged);
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, kLongestPause);
    }
    renewer_ = std::thread([this] { renewWhileHeld(); });
}

BusyMark::~BusyMark()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    renewer_.join();
    if (const std::optional<QByteArray> content = ReadLockFileBytes(path_); content && LockIdOf(*content) == id_)
        QFile::remove(path_);
}

void BusyMark::renewWhileHeld()
{
    std::unique_lock lock(mutex_);
    for (int renewed = 1;; ++renewed) {
        if (wake_.wait_for(lock, CurrentBusyTiming().renewEvery, [this] { return stopping_; }))
            return;
        // Only while it is still ours: a renewal never brings back a mark
        // that was removed or taken over.
        const std::optional<QByteArray> content = ReadLockFileBytes(path_);
        if (!content || LockIdOf(*content) != id_)
            return;
        try {
            WriteFileAtomically(path_, MarkContent(id_, renewed));
        } catch (const FileError&) {
            // The next round tries again; a waiter may break it meanwhile,
            // which verifyHeld() then reports.
        }
    }
}

void BusyMark::verifyHeld(const QString& shown) const
{
    const std::optional<QByteArray> content = ReadLockFileBytes(path_);
    if (!content || LockIdOf(*content) != id_)
        throw FileError(LockLostMessage(shown), 0);
}

QString LockLostMessage(const QString& shownPath)
{
    return QStringLiteral("Datei %1 wurde nicht sicher gespeichert: die Sperre des Ordners hat inzwischen "
                          "ein anderes Programm übernommen (dieses Programm war zu lange angehalten). Bitte "
                          "prüfen Sie den Inhalt und speichern Sie erneut!")
        .arg(QDir::toNativeSeparators(shownPath));
}

}  // namespace zh
