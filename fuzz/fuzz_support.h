#pragma once
// Helpers shared by the fuzz targets: a check that stops the run with a
// message when a property fails, and a scratch file for the readers that
// take a path.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace zh::fuzz {

// Stops the run so that the fuzzer records the input that broke the property.
inline void Check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

// A folder of its own in memory-backed storage where there is one (fsync is
// then cheap), removed when the run ends. Ends with "/".
inline const std::string& ScratchFolder()
{
    static const std::string folder = [] {
        std::string pattern = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        pattern += "/zh-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        static std::string made;
        made = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        return pattern + "/";
    }();
    return folder;
}

// Replaces the file `name` in the scratch folder by the bytes and returns its path.
inline std::string ScratchFile(const char* name, const uint8_t* data, size_t size)
{
    const std::string path = ScratchFolder() + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += size_t(n);
    }
    ::close(fd);
    return path;
}

}  // namespace zh::fuzz
