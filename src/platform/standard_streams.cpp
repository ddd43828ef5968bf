/*
 * Works on descriptor 0 and on stdout directly, with the Windows or POSIX calls chosen at compile
 * time.
 */
#include "platform/standard_streams.h"

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zh {

qint64 ReadStandardInputSome(char* buffer, qint64 count)
{
    for (;;) {
#ifdef _WIN32
        const auto got = _read(0, buffer, unsigned(count));
#else
        const auto got = ::read(0, buffer, std::size_t(count));
#endif
        if (got < 0 && errno == EINTR)
            continue;
        // A pipe or terminal may give fewer bytes than asked for, so a short count is not the end.
        return got < 0 ? -1 : qint64(got);
    }
}

bool StandardInputIsTerminal()
{
#ifdef _WIN32
    return _isatty(0) != 0;
#else
    return ::isatty(0) != 0;
#endif
}

void UseRawStandardOutput()
{
    // Must run before anything is written to stdout: setvbuf is only defined then.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

}  // namespace zh
