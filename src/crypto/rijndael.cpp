/*
 * Runs AES on round keys kept in the object, through either hardware or table routines. ExpandKey
 * has to come first: it fills both key schedules, the round count and the hardware_ flag that the
 * block and CFB-8 methods then read. The CFB-8 methods also pass ChainBlock, which carries the
 * stream from one call to the next. Wiping clears both schedules and the round count.
 */
#include "crypto/rijndael.h"

#include <cstring>

#include "crypto/aes_hw.h"
#include "crypto/aes_path.h"
#include "crypto/byte_pointers.h"
#include "crypto/secure_wipe.h"

namespace zh {

TZH_rijndael::~TZH_rijndael()
{
    WipeOwnFields();
}

void TZH_rijndael::WipeOwnFields()
{
    rounds_ = 0;
    // The full arrays are cleared, whatever number of rounds the last key used.
    SecureWipe(EncRoundKeys.data(), sizeof EncRoundKeys);
    SecureWipe(DecRoundKeys.data(), sizeof DecRoundKeys);
}

void TZH_rijndael::Wipe()
{
    WipeOwnFields();
    TZH_blockcipher128::Wipe();
}

void TZH_rijndael::ExpandKey(const void* key, std::uint32_t sizeBits)
{
    rounds_ = aes::ExpandKey(Bytes(key), sizeBits / 8, EncRoundKeys[0].data(), DecRoundKeys[0].data());
    // The path is chosen once per key, so the calls made under one key use the same routines.
    hardware_ = SelectedAesPath() == AesPath::Hardware;
}

void TZH_rijndael::EncryptBlock(const void* in, void* out) const
{
    RequireKey();
    if (hardware_)
        return aes::HardwareEncryptBlock(Enc(), rounds_, Bytes(in), Bytes(out));
    aes::TableEncryptBlock(Enc(), rounds_, Bytes(in), Bytes(out));
}

void TZH_rijndael::DecryptBlock(const void* in, void* out) const
{
    RequireKey();
    if (hardware_)
        return aes::HardwareDecryptBlock(Dec(), rounds_, Bytes(in), Bytes(out));
    aes::TableDecryptBlock(Dec(), rounds_, Bytes(in), Bytes(out));
}

void TZH_rijndael::EncryptCfb8(const void* in, void* out, std::size_t count)
{
    RequireKey();
    if (hardware_)
        return aes::HardwareEncryptCfb8(Enc(), rounds_, ChainBlock.data(), Bytes(in), Bytes(out), count);
    aes::TableEncryptCfb8(Enc(), rounds_, ChainBlock.data(), Bytes(in), Bytes(out), count);
}

void TZH_rijndael::DecryptCfb8(const void* in, void* out, std::size_t count)
{
    RequireKey();
    if (hardware_)
        return aes::HardwareDecryptCfb8(Enc(), rounds_, ChainBlock.data(), Bytes(in), Bytes(out), count);
    // CFB runs the block cipher forwards in both directions, as decryption needs the same key
    // stream that encryption combined with the text. That is why the encryption keys are passed
    // here too, and DecRoundKeys serve only DecryptBlock.
    aes::TableDecryptCfb8(Enc(), rounds_, ChainBlock.data(), Bytes(in), Bytes(out), count);
}

bool TZH_rijndael::ClassKnownAnswerTest()
{
    // FIPS 197, appendix C: plaintext 00112233...eeff under the keys 000102...
    struct Vector {
        std::uint32_t keyBits;
        std::uint8_t cipher[16];
    };
    static constexpr Vector kVectors[] = {
        {128,
         {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30, 0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a}},
        {192,
         {0xdd, 0xa9, 0x7c, 0xa4, 0x86, 0x4c, 0xdf, 0xe0, 0x6e, 0xaf, 0x70, 0xa0, 0xec, 0x0d, 0x71, 0x91}},
        {256,
         {0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf, 0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89}},
    };
    std::uint8_t key[32];
    std::uint8_t plain[16];
    // One array serves all three vectors, since a 128-bit key takes its first 16 bytes and a
    // 192-bit key its first 24.
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 16; ++i)
        plain[i] = static_cast<std::uint8_t>(0x11 * i);

    bool passed = true;
    for (const Vector& v : kVectors) {
        TZH_rijndael cipher;
        // No initialisation vector is needed, as single blocks do not use the chain. Only the path
        // selected for this key is tested.
        cipher.SetKey(key, v.keyBits);
        std::uint8_t block[16];
        cipher.EncryptBlock(plain, block);
        passed = passed && std::memcmp(block, v.cipher, 16) == 0;
        // Decrypting in place also checks that input and output may be the same block.
        cipher.DecryptBlock(block, block);
        passed = passed && std::memcmp(block, plain, 16) == 0;
        cipher.Wipe();
    }
    return passed;
}

}  // namespace zh
