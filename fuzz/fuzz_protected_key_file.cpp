// The protected key file's parser on any bytes: it returns the structure or
// nothing, and what it returns serializes to the same bytes. A file at the
// least cost is also opened with a fixed password and, if a slot opens,
// sealed again and opened anew; a higher cost is never derived, so that no
// input can make a run slow.

#include "access/key_file.h"
#include "access/protected_key_file.h"
#include "access/unlock.h"
#include "fuzz_support.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zh;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<ProtectedKeyFile> file = ParseProtectedKeyFile(bytes);
    if (!file)
        return 0;
    fuzz::Check(SerializeProtectedKeyFile(*file) == bytes, "a parsed file serializes to its bytes");
    if (file->cost != kMinimumKeyDerivationCost)
        return 0;

    KeyFileContents stored;
    stored.protectedFile = file;
    const QString path = QStringLiteral("fuzz.ovl");
    const Unlocked unlocked = UnlockKeyFile(stored, "lesen", path);
    fuzz::Check(unlocked.role != AccessRole::None || unlocked.keySequence.isEmpty(),
                "no key sequence without a role");
    if (unlocked.role == AccessRole::None)
        return 0;
    ProtectedKeyFile again = *file;
    SealSlot(again, int(unlocked.role), DeriveSlotKey("lesen", again, path), unlocked.keySequence,
             unlocked.signingSeed);
    stored.protectedFile = again;
    fuzz::Check(UnlockKeyFile(stored, "lesen", path).keySequence == unlocked.keySequence,
                "a slot sealed again opens to the same key sequence");
    return 0;
}
