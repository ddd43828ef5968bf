#pragma once
// Faults injected into the file system calls of this test process, for files
// in one folder only. The test executable's own definitions of open, read,
// write, fsync and rename take the place of the C library's, so the program's
// code meets the fault exactly as it would meet a real one, also when the
// tests run as root. Unarmed, every call goes straight to the system.
//
// Built as a module and preloaded into another program (zettelhort-cli), the
// same definitions are armed by that program's environment: see
// ArmInEnvironment().

#include <QProcessEnvironment>
#include <QString>

namespace zh::test {

enum class Fault {
    TempNotCreated,  // creating a file fails (EACCES)
    DiskFull,        // the first write stores half its bytes, the next fails (ENOSPC)
    SyncFails,       // fsync fails (EIO)
    RenameFails,     // rename fails (EIO), also the one that never replaces
    ReadFails,       // a read fails (EIO) once it reaches a byte offset, as at a bad sector
    ShortReads,      // every read returns fewer bytes than asked, as it legally may
    ExistsAsDenied,  // an exclusive create of a name that exists fails with EPERM, not EEXIST,
                     // as on a network mount whose cache does not know the name yet
};

// Arms a fault for the object's lifetime, for the files in `folder` whose
// names start with `namesStartingWith`. The first `sparedFiles` files created
// there, and what is done with them, are left alone: the writes of a command
// that come before the one the fault is meant for.
class InjectedFault {
public:
    // readFailsAt: for ReadFails, the offset of the first byte that cannot be read.
    InjectedFault(Fault fault, const QString& folder, const QString& namesStartingWith = {},
                  int sparedFiles = 0, long long readFailsAt = 0);
    ~InjectedFault();
    InjectedFault(const InjectedFault&) = delete;
    InjectedFault& operator=(const InjectedFault&) = delete;

    // How often the fault struck.
    int hits() const;
};

// Arms a read fault in a program the module is preloaded into, through the
// program's environment, for the files as InjectedFault takes them.
void ArmInEnvironment(QProcessEnvironment& environment, Fault fault, const QString& folder,
                      const QString& namesStartingWith, long long readFailsAt = 0);

// Lowers the largest file size the process may write, so that a write stops
// part-way with EFBIG, as on a full disk (SIGXFSZ ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long savedCurrent_ = 0;
    void (*savedHandler_)(int) = nullptr;
};

}  // namespace zh::test
