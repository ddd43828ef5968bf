// Base64 decoding of any text: never writes beyond its bound, and what it
// decodes encodes back to a text that decodes to the same bytes.

#include "crypto/base64.h"
#include "fuzz_support.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zh;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The raw decoder into a buffer of exactly the documented bound, so that
    // AddressSanitizer catches a single byte written past it.
    std::vector<char> out(size / 4 * 3);
    const std::size_t written = DecodeBase64Bytes(text.data(), out.data(), size);
    fuzz::Check(written <= out.size(), "decoder stays within 3 bytes per group");

    const std::string bytes = DecodeBase64Text(text);
    fuzz::Check(bytes == std::string(out.data(), written), "text decoder agrees with the byte decoder");

    const std::string encoded = EncodeBase64Text(bytes);
    fuzz::Check(encoded.size() == Base64EncodedSize(bytes.size()), "encoded length");
    fuzz::Check(DecodeBase64Text(encoded) == bytes, "decode(encode(bytes)) == bytes");
    return 0;
}
