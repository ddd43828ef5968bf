// The key file reader on any bytes: it returns the four values or throws
// KeyFileError, nothing else. What it reads, written back, reads the same.

#include "access/key_file.h"
#include "fuzz_support.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zh;
    const QString path = QString::fromStdString(fuzz::ScratchFile("fuzz.ovl", data, size));
    std::optional<KeyFileContents> read;
    try {
        read = ReadKeyFile(path);
    } catch (const KeyFileError&) {
        return 0;  // a file that ends too early
    }
    fuzz::Check(read.has_value(), "an existing file is never reported missing");
    if (read->protectedFile)
        return 0;  // fuzz_protected_key_file takes these further
    for (const QByteArray& value : read->pass.Passwords)
        fuzz::Check(value.size() <= kMaxKeyFileValueLength, "password length fits its byte");

    const QString copy = QString::fromStdString(fuzz::ScratchFolder() + "copy.ovl");
    const QByteArray written = WriteKeyFile(copy, read->pass, read->keySequence, false);
    fuzz::Check(written == read->keySequence, "the key sequence in force is the one written");
    const std::optional<KeyFileContents> again = ReadKeyFile(copy);
    fuzz::Check(again && again->keySequence == read->keySequence &&
                    again->pass.Passwords == read->pass.Passwords,
                "written back, the file reads the same");
    return 0;
}
