#include "documents/edit_lock.h"

#include "platform/atomic_file.h"
#include "platform/exclusive_lock.h"
#include "platform/file_error.h"
#include "platform/read_file.h"
#include "platform/secure_random.h"
#include "platform/short_file_names.h"
#include "platform/temp_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

namespace zh {
namespace {

constexpr qint64 kLockFileReadLimit = 4096;
// An edit lasts hours at most; a lock older than a day is forgotten.
constexpr qint64 kStaleAfterSeconds = 24 * 60 * 60;

QString UserName()
{
#ifndef Q_OS_WIN
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
#endif
    for (const char* variable : {"USER", "LOGNAME", "USERNAME"})
        if (const QString name = qEnvironmentVariable(variable); !name.isEmpty())
            return name;
    return QStringLiteral("?");
}

// One "key=value" line each; values are single lines by construction. The
// random "lock" value names this one lock: a lock taken over within the same
// millisecond by the same process (the window and a test, say) still tells
// its holder that it is no longer theirs.
// The document's whole name follows, as the lock file's own name may hold
// only its start (platform/short_file_names.h).
QByteArray LockContent(const QDateTime& now, const QString& documentPath)
{
    const auto line = [](const char* key, const QString& value) {
        QString single = value;
        single.remove(u'\n').remove(u'\r');
        return QByteArray(key) + '=' + single.toUtf8() + '\n';
    };
    return line("user", UserName()) + line("host", QSysInfo::machineHostName()) +
        line("pid", QString::number(QCoreApplication::applicationPid())) +
        line("since", now.toUTC().toString(Qt::ISODateWithMs)) +
        line("lock", QString::fromLatin1(SecureRandomBytes(8).toHex())) +
        line("name", QFileInfo(documentPath).fileName());
}

std::optional<EditLockHolder> ParseLockContent(const QByteArray& content)
{
    EditLockHolder holder;
    bool pidRead = false;
    for (const QByteArray& line : content.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals);
        const QString value = QString::fromUtf8(line.mid(equals + 1));
        if (key == "user")
            holder.user = value;
        else if (key == "host")
            holder.host = value;
        else if (key == "pid")
            holder.pid = value.toLongLong(&pidRead);
        else if (key == "since")
            holder.since = QDateTime::fromString(value, Qt::ISODateWithMs);
    }
    if (holder.user.isEmpty() || holder.host.isEmpty() || !pidRead || !holder.since.isValid())
        return std::nullopt;
    holder.since = holder.since.toUTC();
    return holder;
}

bool IsStale(const EditLockHolder& holder, const QDateTime& now)
{
    const bool thisHost = holder.host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
    return (thisHost && ProcessEnded(holder.pid)) || holder.since.secsTo(now) > kStaleAfterSeconds;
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
    const QString prefix = QStringLiteral(".zhlock-");
    QString name = prefix + Escaped(document.fileName());
    if (!FitsFileNameLimit(name))
        name = prefix + ShortenedName(document.fileName(), kMostFileNameBytes - prefix.size(), Escaped);
    return document.dir().filePath(name);
}

std::optional<EditLockHolder> ReadEditLock(const QString& documentPath, const QDateTime& now)
{
    QByteArray content;
    try {
        content = ReadWholeFile(EditLockPath(documentPath), kLockFileReadLimit);
    } catch (const FileReadError& error) {
        if (error.failure() == ReadFailure::Missing)
            return std::nullopt;
    }
    std::optional<EditLockHolder> holder = ParseLockContent(content);
    if (!holder)
        return EditLockHolder{{}, {}, 0, {}, true};
    holder->stale = IsStale(*holder, now);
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
    const QByteArray content = LockContent(now, documentPath);
    const std::optional<EditLockHolder> holder = ReadEditLock(documentPath, now);
    if (holder && !holder->stale && !takeOver)
        return *holder;
    try {
        if (!holder)
            CreateFileAtomically(lockPath, content);
        else
            WriteFileAtomically(lockPath, content);
    } catch (const FileError& error) {
        // Named after the document: the lock file is hidden and means nothing to the user.
        throw FileError(CannotLockMessage(documentPath, error.osError()), error.osError());
    }
    return EditLock(documentPath, content);
}

QString EditLockHolderText(const EditLockHolder& holder)
{
    if (holder.user.isEmpty())
        return QStringLiteral("unbekannt (Sperrdatei nicht lesbar)");
    return QStringLiteral("%1 auf %2 (Prozess %3) seit %4")
        .arg(holder.user, holder.host, QString::number(holder.pid),
             holder.since.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
}

QString EditLockedMessage(const QString& documentPath, const EditLockHolder& holder)
{
    return QStringLiteral("Das Dokument %1 wird von %2 bearbeitet!")
        .arg(QDir::toNativeSeparators(documentPath), EditLockHolderText(holder));
}

}  // namespace zh
