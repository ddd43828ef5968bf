#pragma once
// Who holds a lock, so that another process can tell whether the holder is
// provably gone: its machine, its boot of that machine, its process
// namespace and its process number. The machine id is confidential, so a
// lock file only ever holds a keyed hash of it (and of the boot id). A
// process counts as ended only when all three match this process's and the
// number is free; a machine without an id counts as another machine.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>

namespace zh {

struct ProcessIdentity {
    QByteArray machine;        // keyed hash of the machine id, hex; empty when the machine has none
    QByteArray boot;           // keyed hash of the boot id, hex; empty when unknown
    QByteArray pidNamespace;   // e.g. "pid:[4026531836]"; empty when unknown
    std::int64_t pid = 0;
};

// This process.
ProcessIdentity ThisProcess();

// The user this process runs as, as lock files name it.
QString ThisUserName();

// Whether `holder` is a process of this machine, this boot and this process
// namespace that no longer runs. Anything not known counts as alive.
bool ProvablyEnded(const ProcessIdentity& holder);

// Whether `holder` runs on this machine in this boot (its process may have ended).
bool SameMachineAndBoot(const ProcessIdentity& holder);

// The lines "pid=", "machine=", "boot=" and "pidns=" of a lock file, and back.
QByteArray IdentityLines(const ProcessIdentity& identity);
ProcessIdentity IdentityFromLines(const QHash<QByteArray, QByteArray>& values);

// For tests: pretend the machine and boot ids are these raw ids (both empty:
// the real ones again).
void SetMachineIdsForTesting(const QByteArray& machineId, const QByteArray& bootId);

}  // namespace zh
