#include "documents/edit_lock.h"

#include "platform/atomic_file.h"
#include "platform/exclusive_lock.h"
#include "platform/file_error.h"
#include "platform/key_value_lines.h"
#include "platform/process_identity.h"
#include "platform/read_file.h"
#include "platform/secure_random.h"
#include "platform/temp_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace zh {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr qint64 kLockFileReadLimit = 4096;
// An edit lasts hours at most; a lock of the older kind (without the keys
// of its machine) older than a day is forgotten.
constexpr qint64 kStaleAfterSeconds = 24 * 60 * 60;
// A lock that could not be read is read once more after this: on a caching
// mount a read can meet a lock in the middle of its renewal.
constexpr milliseconds kUnreadableRetry{100};

std::atomic<milliseconds::rep> staleAfterMs{EditLockTiming{}.staleAfter.count()};
std::atomic<milliseconds::rep> renewEveryMs{EditLockTiming{}.renewEvery.count()};

// What this program has seen of each lock file: since when its content is
// unchanged, on this machine's monotonic clock, and whether it saw it change.
struct Sighting {
    QByteArray content;
    Clock::time_point since;
    bool changed = false;
};
std::mutex sightingsMutex;
std::map<QString, Sighting> sightings;

Sighting Sight(const QString& lockPath, const QByteArray& content)
{
    const std::lock_guard lock(sightingsMutex);
    const auto found = sightings.find(lockPath);
    if (found == sightings.end()) {
        return sightings[lockPath] = {content, Clock::now(), false};
    }
    if (found->second.content != content)
        found->second = {content, Clock::now(), true};
    return found->second;
}

// One "key=value" line each; values are single lines by construction. The
// random "lock" value names this one lock: a lock taken over within the same
// millisecond by the same process (the window and a test, say) still tells
// its holder that it is no longer theirs.
// After the five documented lines, which older versions read, come the
// machine's keys (platform/process_identity.h) and a renewal counter.
QByteArray LockContent(const QDateTime& since, const QByteArray& id, int renewed)
{
    const ProcessIdentity self = ThisProcess();
    return KeyValueLine("user", ThisUserName()) + KeyValueLine("host", QSysInfo::machineHostName()) +
        KeyValueLine("pid", QString::number(QCoreApplication::applicationPid())) +
        KeyValueLine("since", since.toUTC().toString(Qt::ISODateWithMs)) +
        KeyValueLine("lock", QString::fromLatin1(id)) + KeyValueLine("machine", QString::fromLatin1(self.machine)) +
        KeyValueLine("boot", QString::fromLatin1(self.boot)) +
        KeyValueLine("pidns", QString::fromLatin1(self.pidNamespace)) +
        KeyValueLine("renewed", QString::number(renewed));
}

std::optional<EditLockHolder> ParseLockContent(const QByteArray& content)
{
    const QHash<QByteArray, QByteArray> values = ParseKeyValueLines(content);
    EditLockHolder holder;
    bool pidRead = false;
    holder.user = QString::fromUtf8(values.value("user"));
    holder.host = QString::fromUtf8(values.value("host"));
    holder.pid = values.value("pid").toLongLong(&pidRead);
    holder.since = QDateTime::fromString(QString::fromUtf8(values.value("since")), Qt::ISODateWithMs);
    if (holder.user.isEmpty() || holder.host.isEmpty() || !pidRead || !holder.since.isValid())
        return std::nullopt;
    holder.since = holder.since.toUTC();
    holder.renewing = values.contains("machine");
    return holder;
}

// Provably ended: a lock with its machine's keys by machine, boot, process
// namespace and process; a lock of the older kind by host name and process.
bool HolderGone(const EditLockHolder& holder, const QByteArray& content)
{
    if (!holder.renewing) {
        const bool thisHost = holder.host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
        return thisHost && ProcessEnded(holder.pid);
    }
    const ProcessIdentity identity = IdentityFromLines(ParseKeyValueLines(content));
    return SameMachineAndBoot(identity) && ProvablyEnded(identity);
}

// A lock with its machine's keys is judged without the other machine's
// clock: on this machine and boot by its process; elsewhere only after this
// program has seen it unrenewed for the stale time. A lock of the older
// kind keeps the older rule (same host name and process ended, or a day old).
bool IsStale(const EditLockHolder& holder, const QByteArray& content, const QDateTime& now)
{
    if (!holder.renewing)
        return HolderGone(holder, content) || holder.since.secsTo(now) > kStaleAfterSeconds;
    const ProcessIdentity identity = IdentityFromLines(ParseKeyValueLines(content));
    if (SameMachineAndBoot(identity))
        return ProvablyEnded(identity);
    return holder.unrenewedFor >= CurrentEditLockTiming().staleAfter;
}

QString Escaped(const QString& name)
{
    QString escaped = name;
    escaped.replace(u'%', QStringLiteral("%25")).replace(u'.', QStringLiteral("%2E"));
    return escaped;
}

}  // namespace

QString EditLockPath(const QString& documentPath)
{
    const QFileInfo document(documentPath);
    return document.dir().filePath(QStringLiteral(".zhlock-") + Escaped(document.fileName()));
}

EditLockTiming CurrentEditLockTiming()
{
    return {milliseconds(staleAfterMs.load()), milliseconds(renewEveryMs.load())};
}

void SetEditLockTimingForTesting(const EditLockTiming& timing)
{
    staleAfterMs = timing.staleAfter.count();
    renewEveryMs = timing.renewEvery.count();
}

std::optional<EditLockHolder> ReadEditLock(const QString& documentPath, const QDateTime& now)
{
    const QString lockPath = EditLockPath(documentPath);
    std::optional<QByteArray> content = ReadLockFileBytes(lockPath);
    if (!content)
        return std::nullopt;
    std::optional<EditLockHolder> holder = ParseLockContent(*content);
    if (!holder) {
        std::this_thread::sleep_for(kUnreadableRetry);
        content = ReadLockFileBytes(lockPath);
        if (!content)
            return std::nullopt;
        holder = ParseLockContent(*content);
        if (!holder)
            return EditLockHolder{{}, {}, 0, {}, true};
    }
    const Sighting sighting = Sight(lockPath, *content);
    holder->unrenewedFor = std::chrono::duration_cast<milliseconds>(Clock::now() - sighting.since);
    holder->renewalSeen = sighting.changed;
    holder->stale = IsStale(*holder, *content, now);
    return holder;
}

std::optional<EditLockHolder> LiveEditLock(const QString& documentPath, const QDateTime& now)
{
    std::optional<EditLockHolder> holder = ReadEditLock(documentPath, now);
    if (holder && holder->stale)
        return std::nullopt;
    return holder;
}

EditLock::EditLock(QString documentPath, QByteArray content)
    : documentPath_(std::move(documentPath))
    , content_(std::move(content))
{
}

EditLock::EditLock(EditLock&& other) noexcept
    : documentPath_(std::move(other.documentPath_))
    , content_(std::exchange(other.content_, {}))
{
}

EditLock& EditLock::operator=(EditLock&& other) noexcept
{
    if (this != &other) {
        release();
        documentPath_ = std::move(other.documentPath_);
        content_ = std::exchange(other.content_, {});
    }
    return *this;
}

EditLock::~EditLock()
{
    release();
}

bool EditLock::stillHeld() const
{
    if (content_.isEmpty())
        return false;
    try {
        return ReadWholeFile(EditLockPath(documentPath_), kLockFileReadLimit) == content_;
    } catch (const FileError&) {
        return false;
    }
}

bool EditLock::renew()
{
    if (content_.isEmpty())
        return false;
    try {
        const ExclusiveLock guard(FolderLockPath(documentPath_), kShortLockWait, documentPath_);
        const QString lockPath = EditLockPath(documentPath_);
        const std::optional<QByteArray> found = ReadLockFileBytes(lockPath);
        // Only while the file holds this lock's id: a renewal never brings
        // back a lock that was removed or taken over.
        if (!found || LockIdOf(*found) != LockIdOf(content_)) {
            content_.clear();
            return false;
        }
        const std::optional<EditLockHolder> mine = ParseLockContent(content_);
        const int renewed = ParseKeyValueLines(content_).value("renewed").toInt() + 1;
        QByteArray renewedContent = LockContent(mine ? mine->since : QDateTime::currentDateTimeUtc(),
                                                LockIdOf(content_), renewed);
        WriteFileAtomically(lockPath, renewedContent);
        content_ = std::move(renewedContent);
    } catch (const FileError&) {
        // Not renewed this time (the share is busy or gone); still held.
    }
    return true;
}

void EditLock::release()
{
    if (content_.isEmpty())
        return;
    const QByteArray mine = std::exchange(content_, {});
    try {
        const ExclusiveLock guard(FolderLockPath(documentPath_), kShortLockWait, documentPath_);
        const QString lockPath = EditLockPath(documentPath_);
        if (ReadWholeFile(lockPath, kLockFileReadLimit) == mine)
            QFile::remove(lockPath);
    } catch (const FileError&) {
        // Left behind, it is stale once this process is gone.
    }
}

std::variant<EditLock, EditLockHolder> AcquireEditLock(const QString& documentPath, bool takeOver,
                                                       const QDateTime& now)
{
    const ExclusiveLock guard(FolderLockPath(documentPath), kShortLockWait, documentPath);
    const QString lockPath = EditLockPath(documentPath);
    const QByteArray content = LockContent(now, SecureRandomBytes(8).toHex(), 0);
    const std::optional<EditLockHolder> holder = ReadEditLock(documentPath, now);
    if (!holder)
        CreateFileAtomically(lockPath, content);
    else if (!holder->stale && !takeOver)
        return *holder;
    else
        WriteFileAtomically(lockPath, content);
    return EditLock(documentPath, content);
}

QString EditLockHolderText(const EditLockHolder& holder)
{
    if (holder.user.isEmpty())
        return QStringLiteral("unbekannt (Sperrdatei nicht lesbar)");
    QString text = QStringLiteral("%1 auf %2 (Prozess %3) seit %4")
                       .arg(holder.user, holder.host, QString::number(holder.pid),
                            holder.since.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    // Known only from what this program saw itself: a renewal it watched.
    if (holder.renewing && holder.renewalSeen)
        text += QStringLiteral(", zuletzt erneuert vor %1 s").arg(holder.unrenewedFor.count() / 1000);
    return text;
}

QString EditLockedMessage(const QString& documentPath, const EditLockHolder& holder)
{
    return QStringLiteral("Das Dokument %1 wird von %2 bearbeitet!")
        .arg(QDir::toNativeSeparators(documentPath), EditLockHolderText(holder));
}

bool EditLockFileHolderGone(const QString& lockFilePath)
{
    try {
        const QByteArray content = ReadWholeFile(lockFilePath, kLockFileReadLimit);
        const std::optional<EditLockHolder> holder = ParseLockContent(content);
        return holder && HolderGone(*holder, content);
    } catch (const FileReadError&) {
        return false;
    }
}

}  // namespace zh
