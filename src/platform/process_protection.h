#pragma once
// Keeps the secrets a running program holds out of core dumps and away from
// other processes of the same user that would attach to it.

namespace zh {

// Makes the process not dumpable (no core file, no ptrace attach by an
// unprivileged process, /proc/<pid>/mem closed to others) and sets the core
// size limit to 0. Called first thing in each program's main(). Sanitizer
// builds stay dumpable, because the leak checker attaches at exit.
void ProtectProcessMemory();

}  // namespace zh
