#pragma once
// Rijndael with 128-bit blocks (AES, FIPS 197). A key of any valid size is
// zero-extended to the next of 128, 192 and 256 bits: the 160-bit SHA-1
// digest of a key text gives AES-192 with four zero bytes appended and 12
// rounds. The blocks run on the processor's AES instructions where it has
// them (see aes_path.h) and on lookup tables otherwise, with identical results.

#include <array>

#include "crypto/aes_core.h"
#include "crypto/blockcipher128.h"

namespace zh {

class TZH_rijndael : public TZH_blockcipher128 {
public:
    static constexpr int ClassId = 9;
    static constexpr std::string_view ClassAlgorithm{"Rijndael"};
    static constexpr int ClassMaxKeySize = 256;
    static constexpr int ClassBlockSize = 128;
    // Three FIPS 197 vectors, one per key length, each encrypted and decrypted.
    static bool ClassKnownAnswerTest();

    using RoundKeys = std::array<std::array<std::uint32_t, aes::RowWords>, aes::Rows>;

    TZH_rijndael() = default;
    ~TZH_rijndael() override;

    int Id() const override { return ClassId; }
    std::string_view Algorithm() const override { return ClassAlgorithm; }
    int MaxKeySize() const override { return ClassMaxKeySize; }
    bool KnownAnswerTest() const override { return ClassKnownAnswerTest(); }

    void Wipe() override;
    void ExpandKey(const void* key, std::uint32_t sizeBits) override;
    // Raise EZH_blockcipher "Cipher not initialized" unless a key is set.
    void EncryptBlock(const void* in, void* out) const override;
    void DecryptBlock(const void* in, void* out) const override;
    // CFB-8 with the block cipher inlined: one block encryption per byte.
    void EncryptCfb8(const void* in, void* out, std::size_t count) override;
    void DecryptCfb8(const void* in, void* out, std::size_t count) override;

    std::uint32_t Rounds() const { return rounds_; }
    bool UsesHardware() const { return hardware_; }

private:
    void WipeOwnFields();
    const std::uint32_t* Enc() const { return EncRoundKeys[0].data(); }
    const std::uint32_t* Dec() const { return DecRoundKeys[0].data(); }

    std::uint32_t rounds_ = 0;
    RoundKeys EncRoundKeys{};
    RoundKeys DecRoundKeys{};
    bool hardware_ = false;
};

}  // namespace zh
