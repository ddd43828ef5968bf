#pragma once
// Moving a finished temporary file to a new name without ever replacing what
// is there, also when another process makes that name at the same moment.
// POSIX only.

namespace zh {

// The ways, from the best: a rename that refuses an existing name; a hard
// link, which refuses one too, with the temporary name removed afterwards; and,
// where the file system has neither, an empty file claimed with O_EXCL that
// the temporary file is then renamed over.
enum class NoReplaceMove {
    Rename,
    Link,
    Claim
};

// Moves `from` to `to`, starting with `first` and falling back to the next way
// while the file system does not support one. Returns 0, or the errno:
// EEXIST when anything, a dangling link included, occupies `to`. On failure
// `from` is still there; after success it may be too (link), and is the
// caller's to remove.
int MoveWithoutReplacing(const char* from, const char* to, NoReplaceMove first = NoReplaceMove::Rename);

}  // namespace zh
