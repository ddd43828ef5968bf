/*
 * Tests the processor once for the AES instructions and holds the path choice shared by the whole
 * process, which starts at hardware where that is supported.
 */
#include "crypto/aes_path.h"

#include <atomic>

#include "crypto/aes_hw.h"

namespace zh {

namespace aes {

bool HardwareAesSupported()
{
#if ZH_AES_HW
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1");
    }();
    return supported;
#else
    return false;
#endif
}

}  // namespace aes

namespace {

std::atomic<AesPath>& Selection()
{
    // Initialised on first use, so a call made during static initialisation already finds a valid
    // default.
    static std::atomic<AesPath> selection{aes::HardwareAesSupported() ? AesPath::Hardware : AesPath::Table};
    return selection;
}

}  // namespace

bool SelectAesPath(AesPath path)
{
    if (path == AesPath::Hardware && !aes::HardwareAesSupported())
        return false;
    Selection().store(path);
    return true;
}

AesPath SelectedAesPath()
{
    return Selection().load();
}

}  // namespace zh
