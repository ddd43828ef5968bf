/*
 * Holds what the ciphers share: the key check, keying from a text, the Base64 text forms and the
 * choice of a mode routine. The base SetKey looks only at the size and sets keyReady_; the key
 * bytes are left to derived classes. SetKeyFromText hashes its text and ends in the virtual
 * SetKey. The text methods hand a byte routine to the two templates, which count on output as long
 * as the input.
 */
#include "crypto/cipher.h"

#include <vector>

#include "crypto/base64.h"
#include "crypto/secure_wipe.h"

namespace zh {
namespace {

// Encrypts the text's bytes with run(in, out, count) and gives their Base64 text.
template <class Run>
std::string EncryptToBase64(std::string_view text, Run&& run)
{
    std::string bytes(text.size(), '\0');
    run(text.data(), bytes.data(), bytes.size());
    return EncodeBase64Text(bytes);
}

// Decodes the Base64 text and decrypts the bytes in place with run.
template <class Run>
std::string DecryptFromBase64(std::string_view text, Run&& run)
{
    std::string bytes = DecodeBase64Text(text);
    // The same buffer is input and output here, so a byte routine has to work in place.
    run(bytes.data(), bytes.data(), bytes.size());
    return bytes;
}

}  // namespace

TZH_cipher::~TZH_cipher()
{
    keyReady_ = false;
}

void TZH_cipher::SetKey(const void* /*key*/, std::uint32_t sizeBits, const void* /*initVector*/)
{
    // The old key goes before the size check, so a refused size leaves the cipher without one.
    if (keyReady_)
        Wipe();
    // The test for a negative maximum guards the cast, which would turn -1 into 4294967295. With a
    // maximum of 256, 130 fails because 130 % 4 is 2, and 260 because it is too large.
    if (sizeBits == 0 || sizeBits % 4 != 0 || MaxKeySize() < 0 ||
        sizeBits > static_cast<std::uint32_t>(MaxKeySize()))
        throw EZH_cipher("Invalid key size");
    keyReady_ = true;
}

void TZH_cipher::Wipe()
{
    keyReady_ = false;
}

std::string TZH_cipher::EncryptText(std::string_view text)
{
    return EncryptToBase64(text,
                           [this](const void* in, void* out, std::size_t n) { EncryptBytes(in, out, n); });
}

std::string TZH_cipher::DecryptText(std::string_view text)
{
    return DecryptFromBase64(text,
                             [this](const void* in, void* out, std::size_t n) { DecryptBytes(in, out, n); });
}

void TZH_cipher::SetKeyFromText(std::string_view text, const TZH_hashclass& hashClass)
{
    if (keyReady_)
        Wipe();
    try {
        const int hashBits = hashClass.HashSize;
        std::vector<std::uint8_t> digest(hashBits > 0 ? static_cast<std::size_t>(hashBits) / 8 : 0);
        // Declared after digest and so destroyed before it: the bytes are overwritten while the
        // vector still owns them, also when a later step throws.
        struct WipeOnExit {
            std::vector<std::uint8_t>& buffer;
            ~WipeOnExit() { SecureWipe(buffer.data(), buffer.size(), 0xFF); }
        } wipeDigest{digest};
        {
            const std::unique_ptr<TZH_hash> hash = hashClass.Create();
            hash->Start();
            hash->AddText(text);
            hash->Finish(digest.data());
        }
        const int keyBits = MaxKeySize() < hashBits ? MaxKeySize() : hashBits;
        SetKey(digest.data(), static_cast<std::uint32_t>(keyBits));
    } catch (...) {
        throw EZH_cipher("Unable to allocate sufficient memory for hash digest");
    }
}

void TZH_blockcipher::EncryptBytes(const void* in, void* out, std::size_t count)
{
    // The defaults of these routines are empty, so a mode the derived class does not override
    // writes nothing to out.
    switch (cipherMode_) {
    case cmCBC: EncryptCbc(in, out, count); break;
    case cmCFB8bit: EncryptCfb8(in, out, count); break;
    case cmCFBblock: EncryptCfbBlock(in, out, count); break;
    case cmOFB: EncryptOfb(in, out, count); break;
    case cmCTR: EncryptCtr(in, out, count); break;
    }
}

void TZH_blockcipher::DecryptBytes(const void* in, void* out, std::size_t count)
{
    switch (cipherMode_) {
    case cmCBC: DecryptCbc(in, out, count); break;
    case cmCFB8bit: DecryptCfb8(in, out, count); break;
    case cmCFBblock: DecryptCfbBlock(in, out, count); break;
    case cmOFB: DecryptOfb(in, out, count); break;
    case cmCTR: DecryptCtr(in, out, count); break;
    }
}

std::string TZH_blockcipher::EncryptText(std::string_view text)
{
    // CFB-8 takes any byte count without padding, which suits the equal-length buffers.
    return EncryptToBase64(text,
                           [this](const void* in, void* out, std::size_t n) { EncryptCfb8(in, out, n); });
}

std::string TZH_blockcipher::DecryptText(std::string_view text)
{
    return DecryptFromBase64(text,
                             [this](const void* in, void* out, std::size_t n) { DecryptCfb8(in, out, n); });
}

}  // namespace zh
