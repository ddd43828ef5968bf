/*
 * Turns off core dumps through two process settings and carries on if either call fails.
 */
#include "platform/process_protection.h"

#if defined(__linux__)
#include <sys/prctl.h>
#endif
#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#endif

namespace zh {

void ProtectProcessMemory()
{
#if !defined(ZH_SANITIZE)
#if defined(__linux__)
    (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
#if defined(__unix__) || defined(__APPLE__)
    // Soft and hard limit alike, so an unprivileged process cannot raise it again.
    const rlimit none{0, 0};
    (void)setrlimit(RLIMIT_CORE, &none);
#endif
#endif
}

}  // namespace zh
