/*
 * Puts its own open, read, write, fsync and rename in front of the C library's and lets them fail
 * in one chosen way for matching files. InjectedFault, or the environment at load time, fills the
 * file-scope state that the replacements consult on every call. That state exists once, so only
 * one InjectedFault may live at a time: a second overwrites the first, and the end of either
 * disarms both. Calls given a path match it directly, while calls given a descriptor look its path
 * up first. What is not struck goes on through syscall(), since calling the library name here
 * would come back to the replacement itself.
 */
#include "fault_injection.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zh::test {
namespace {

// Tested before armedPrefix is touched, so calls made while the process is still starting, before
// that string is constructed, pass through.
std::atomic<bool> armed{false};
Fault armedFault = Fault::TempNotCreated;
std::string armedPrefix;  // the folder with a trailing "/", and the start of a file name
std::atomic<int> hitCount{0};
int halfWrittenFd = -1;        // DiskFull: the file whose first write stored half
long long readFailOffset = 0;  // ReadFails: the first byte that cannot be read
int sparedLeft = 0;            // files still to be created without a fault
std::vector<std::string> sparedPaths;

bool Spared(const char* path)
{
    return std::find(sparedPaths.begin(), sparedPaths.end(), path) != sparedPaths.end();
}

// The busy mark of the folder's short lock (".zhlock.busy" and its kin) is
// not what the faults aim at: they aim at the write it guards.
bool BusyMark(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return std::strncmp(slash ? slash + 1 : path, ".zhlock.", 8) == 0;
}

// Matches the path only, as the caller spelled it; whether a fault is in force is for Strikes() to
// say.
bool Armed(const char* path)
{
    return path && std::strncmp(path, armedPrefix.c_str(), armedPrefix.size()) == 0 && !Spared(path) &&
        !BusyMark(path);
}

// A descriptor carries no name, so the kernel's link for it under /proc is read back into a path.
bool FdArmed(int fd)
{
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink() writes no terminator; the byte held back leaves room for it.
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    return Armed(target);
}

bool Strikes(Fault fault)
{
    return armed.load() && armedFault == fault;
}

int Fail(int error)
{
    ++hitCount;
    errno = error;
    return -1;
}

int OpenFile(const char* path, int flags, mode_t mode)
{
    // Must come before the fault check: a path entered here no longer counts as Armed(), so this
    // very creation passes. With sparedLeft at 1, the first new file passes and the second is
    // struck. Creating a spared path again uses up nothing.
    if ((flags & O_CREAT) && armed.load() && Armed(path) && sparedLeft > 0) {
        --sparedLeft;
        sparedPaths.emplace_back(path);
    }
    if ((flags & O_CREAT) && Strikes(Fault::TempNotCreated) && Armed(path))
        return Fail(EACCES);
    // The real call is made first, as ExistsAsDenied only changes the error of a create that has
    // truly met an existing name.
    const int fd = int(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
    // Aimed at the busy mark too: it is what such a mount refuses so.
    if (fd < 0 && errno == EEXIST && (flags & O_EXCL) && Strikes(Fault::ExistsAsDenied) && path &&
        std::strncmp(path, armedPrefix.c_str(), armedPrefix.size()) == 0)
        return Fail(EPERM);
    return fd;
}

}  // namespace

InjectedFault::InjectedFault(Fault fault, const QString& folder, const QString& namesStartingWith,
                             int sparedFiles, long long readFailsAt)
{
    readFailOffset = readFailsAt;
    sparedLeft = sparedFiles;
    sparedPaths.clear();
    armedFault = fault;
    armedPrefix = QFile::encodeName(folder).toStdString();
    // Without the slash, a folder "/tmp/a" would also match files in "/tmp/ab".
    if (armedPrefix.empty() || armedPrefix.back() != '/')
        armedPrefix += '/';
    armedPrefix += QFile::encodeName(namesStartingWith).toStdString();
    hitCount = 0;
    halfWrittenFd = -1;
    // Set last, so a thread that sees the flag also sees the settings stored before it.
    armed = true;
}

InjectedFault::~InjectedFault()
{
    armed = false;
}

int InjectedFault::hits() const
{
    return hitCount.load();
}

namespace {
constexpr char kFaultVariable[] = "ZH_READ_FAULT";  // "fails-at <offset>" or "short"
constexpr char kFolderVariable[] = "ZH_READ_FAULT_FOLDER";
constexpr char kNamesVariable[] = "ZH_READ_FAULT_NAMES";

// Arms the fault the environment names, in a program this module is
// preloaded into; the test executable's own environment names none.
struct ArmedByEnvironment {
    ArmedByEnvironment()
    {
        const QByteArray fault = qgetenv(kFaultVariable);
        const QString folder = QFile::decodeName(qgetenv(kFolderVariable));
        const QString names = QFile::decodeName(qgetenv(kNamesVariable));
        if (fault.isEmpty() || folder.isEmpty())
            return;
        // Static, so that the fault outlasts this constructor and holds until the program exits.
        if (fault == "short")
            static InjectedFault shortReads(Fault::ShortReads, folder, names);
        else if (fault.startsWith("fails-at "))
            static InjectedFault failing(Fault::ReadFails, folder, names, fault.mid(9).toLongLong());
    }
} armedByEnvironment;
}  // namespace

void ArmInEnvironment(QProcessEnvironment& environment, Fault fault, const QString& folder,
                      const QString& namesStartingWith, long long readFailsAt)
{
    environment.insert(QLatin1String(kFaultVariable),
                       fault == Fault::ShortReads ? QStringLiteral("short")
                                                  : QStringLiteral("fails-at %1").arg(readFailsAt));
    environment.insert(QLatin1String(kFolderVariable), folder);
    environment.insert(QLatin1String(kNamesVariable), namesStartingWith);
}

FileSizeLimit::FileSizeLimit(unsigned long bytes)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    savedCurrent_ = limit.rlim_cur;
    // Ignored before the limit drops, because the signal's default action ends the process; the
    // destructor undoes both in the reverse order.
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit moves. The hard limit stays, so the old value can be restored without
    // privileges.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = savedCurrent_;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, savedHandler_);
}

}  // namespace zh::test

// The interposed C library functions.
using namespace zh::test;

extern "C" int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
    va_end(args);
    return OpenFile(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
    va_end(args);
    return OpenFile(path, flags, mode);
}

extern "C" ssize_t read(int fd, void* buffer, size_t count)
{
    // A count of 1 is left alone, since shortening it to 0 would look like the end of the file. A
    // count of 3 becomes 2, and 100 becomes 5.
    if (count > 1 && Strikes(Fault::ShortReads) && FdArmed(fd)) {
        ++hitCount;
        count = std::min<size_t>(count - 1, 5);
    } else if (count > 0 && Strikes(Fault::ReadFails) && FdArmed(fd)) {
        // With readFailOffset 100, a read of 16 bytes at position 96 returns 4, and the next one,
        // at 100, fails.
        const long long at = ::lseek(fd, 0, SEEK_CUR);
        if (at >= readFailOffset)
            return Fail(EIO);
        count = std::min<size_t>(count, size_t(readFailOffset - at));  // the bytes before the bad one
    }
    return ::syscall(SYS_read, fd, buffer, count);
}

extern "C" ssize_t write(int fd, const void* buffer, size_t count)
{
    if (Strikes(Fault::DiskFull) && count > 0 && FdArmed(fd)) {
        // A first write of 10 bytes stores 5 and reports 5; the caller's next write to that
        // descriptor fails. A single byte cannot be halved, so it fails at once.
        if (halfWrittenFd == fd || count < 2)
            return Fail(ENOSPC);
        halfWrittenFd = fd;
        count /= 2;
    }
    return ::syscall(SYS_write, fd, buffer, count);
}

extern "C" int fsync(int fd)
{
    if (Strikes(Fault::SyncFails) && FdArmed(fd))
        return Fail(EIO);
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int rename(const char* from, const char* to)
{
    // The source is checked on its own because a spared file may be renamed onto a target that is
    // armed, and that rename must still succeed.
    if (Strikes(Fault::RenameFails) && !Spared(from) && (Armed(from) || Armed(to)))
        return Fail(EIO);
    return int(::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    if (Strikes(Fault::RenameFails) && !Spared(from) && (Armed(from) || Armed(to)))
        return Fail(EIO);
    return int(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}
