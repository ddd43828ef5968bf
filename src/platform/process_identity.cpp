/*
 * Builds the identity of the running process from hashed machine and boot ids, its process
 * namespace and its number, and converts it to and from lock file lines. A holder read from such
 * lines is compared with a freshly built identity of this process, first by machine and boot, then
 * by namespace, and only then by whether its number still runs. The ids set for tests are shared
 * state behind a mutex.
 */
#include "platform/process_identity.h"

#include "platform/key_value_lines.h"
#include "platform/temp_files.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QSysInfo>

#include <mutex>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

namespace zh {
namespace {

// The ids themselves never leave the machine: a fixed key of this program
// turns them into names that cannot be matched with other programs' records.
// It protects nothing secret and need not be secret itself.
const QByteArray kIdKey = QByteArrayLiteral("Zettelhort Sperrdatei Rechnerkennung");

std::mutex testIdsMutex;
QByteArray testMachineId;
QByteArray testBootId;

// An empty id stays empty instead of becoming a valid-looking hash, so callers can still tell that
// it is unknown. Of the 64 hex digits the first 32 are kept, which is 128 bits.
QByteArray KeyedHash(const QByteArray& id)
{
    if (id.isEmpty())
        return {};
    return QMessageAuthenticationCode::hash(id, kIdKey, QCryptographicHash::Sha256).toHex().left(32);
}

QByteArray PidNamespace()
{
#ifdef Q_OS_WIN
    return {};
#else
    // symLinkTarget() returns an absolute path, so only the part after the last slash is the
    // namespace's own text.
    return QFile::symLinkTarget(QStringLiteral("/proc/self/ns/pid")).section(u'/', -1).toLatin1();
#endif
}

}  // namespace

QString ThisUserName()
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

ProcessIdentity ThisProcess()
{
    QByteArray machine, boot;
    {
        // Both ids are copied under one lock, so a change from a test is never seen half done.
        const std::lock_guard lock(testIdsMutex);
        machine = testMachineId;
        boot = testBootId;
    }
    // Setting just one test id is enough to keep the real ones out; the other then stays empty.
    if (machine.isEmpty() && boot.isEmpty()) {
        machine = QSysInfo::machineUniqueId();
        boot = QSysInfo::bootUniqueId();
    }
    return {KeyedHash(machine), KeyedHash(machine + '/' + boot), PidNamespace(),
            QCoreApplication::applicationPid()};
}

bool SameMachineAndBoot(const ProcessIdentity& holder)
{
    const ProcessIdentity self = ThisProcess();
    // Two machines without an id would compare equal, so an empty value is ruled out first.
    return !self.machine.isEmpty() && !self.boot.isEmpty() && holder.machine == self.machine &&
        holder.boot == self.boot;
}

bool ProvablyEnded(const ProcessIdentity& holder)
{
    const ProcessIdentity self = ThisProcess();
    // A process number means something only within its namespace, so it is looked up last, once
    // all else matches.
    return SameMachineAndBoot(holder) && !self.pidNamespace.isEmpty() &&
        holder.pidNamespace == self.pidNamespace && ProcessEnded(holder.pid);
}

QByteArray IdentityLines(const ProcessIdentity& identity)
{
    return KeyValueLine("pid", QString::number(identity.pid)) +
        KeyValueLine("machine", QString::fromLatin1(identity.machine)) +
        KeyValueLine("boot", QString::fromLatin1(identity.boot)) +
        KeyValueLine("pidns", QString::fromLatin1(identity.pidNamespace));
}

// A missing key gives an empty field, and a missing or unreadable number gives pid 0. The keys
// must stay the same as in IdentityLines.
ProcessIdentity IdentityFromLines(const QHash<QByteArray, QByteArray>& values)
{
    return {values.value("machine"), values.value("boot"), values.value("pidns"),
            values.value("pid").toLongLong()};
}

void SetMachineIdsForTesting(const QByteArray& machineId, const QByteArray& bootId)
{
    const std::lock_guard lock(testIdsMutex);
    testMachineId = machineId;
    testBootId = bootId;
}

}  // namespace zh
