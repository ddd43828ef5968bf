#include "platform/no_replace_move.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace zh {
namespace {

// The errors by which a file system says it lacks a way, not that it failed.
bool Unsupported(int error, NoReplaceMove way)
{
    if (way == NoReplaceMove::Rename)
        return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
    // Without hard links (FAT and the like) link() fails with EPERM.
    return error == EPERM || error == ENOSYS || error == EOPNOTSUPP;
}

int RenameNoReplace(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0 ? 0 : errno;
}

int LinkThenUnlink(const char* from, const char* to)
{
    if (::link(from, to) != 0)
        return errno;
    (void)::unlink(from);  // left over, it is removed by the caller or as stale
    return 0;
}

// Once the name is claimed no other creator can take it; the rename then
// replaces only the empty file made here.
int ClaimThenRename(const char* from, const char* to)
{
    const int fd = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    if (::rename(from, to) != 0) {
        const int error = errno;
        (void)::unlink(to);
        return error;
    }
    return 0;
}

}  // namespace

int MoveWithoutReplacing(const char* from, const char* to, NoReplaceMove first)
{
    if (first == NoReplaceMove::Rename) {
        const int error = RenameNoReplace(from, to);
        if (!Unsupported(error, NoReplaceMove::Rename))
            return error;
        first = NoReplaceMove::Link;
    }
    if (first == NoReplaceMove::Link) {
        const int error = LinkThenUnlink(from, to);
        if (error == 0 || !Unsupported(error, NoReplaceMove::Link))
            return error;
    }
    return ClaimThenRename(from, to);
}

}  // namespace zh
