#pragma once
// Block ciphers with 128-bit blocks: the initialisation vector, the running
// chaining block and the block cipher modes on top of EncryptBlock and
// DecryptBlock. Every mode operation continues from the chaining block the
// previous one left; input and output may be the same buffer.

#include <array>

#include "crypto/cipher.h"

namespace zh {

class TZH_blockcipher128 : public TZH_blockcipher {
public:
    static constexpr int ClassBlockSize = 128;
    static constexpr std::size_t BlockBytes = 16;
    using Block = std::array<std::uint8_t, BlockBytes>;

    TZH_blockcipher128() = default;
    ~TZH_blockcipher128() override;

    // Expands the key; the initialisation vector is the one given, or else
    // the encryption of the all-zero block under the new key.
    void SetKey(const void* key, std::uint32_t sizeBits, const void* initVector = nullptr) override;
    void Wipe() override;
    void RestartChain() override;
    int BlockSize() const override { return ClassBlockSize; }
    void LoadInitVector(const void* initVector) override;
    // The current chaining block, not the stored initialisation vector.
    void ReadChainBlock(void* out) const override;

    void EncryptCbc(const void* in, void* out, std::size_t count) override;
    void DecryptCbc(const void* in, void* out, std::size_t count) override;
    void EncryptCfb8(const void* in, void* out, std::size_t count) override;
    void DecryptCfb8(const void* in, void* out, std::size_t count) override;
    void EncryptCfbBlock(const void* in, void* out, std::size_t count) override;
    void DecryptCfbBlock(const void* in, void* out, std::size_t count) override;
    void EncryptOfb(const void* in, void* out, std::size_t count) override;
    void DecryptOfb(const void* in, void* out, std::size_t count) override;
    void EncryptCtr(const void* in, void* out, std::size_t count) override;
    void DecryptCtr(const void* in, void* out, std::size_t count) override;

    // Adds 1 to the chaining block read as a 128-bit big-endian number.
    void StepCounter();

protected:
    // Raises EZH_blockcipher "Cipher not initialized" unless a key is set.
    void RequireKey() const;

    Block InitVector = FilledBlock();
    Block ChainBlock = FilledBlock();

private:
    static constexpr Block FilledBlock()
    {
        Block b{};
        b.fill(0xFF);
        return b;
    }
    void WipeOwnFields();
    void RunCfb8(const void* in, void* out, std::size_t count, bool decrypt);
    void RunCfbBlock(const void* in, void* out, std::size_t count, bool decrypt);
    // The short final block of CBC and block CFB: the chaining block is
    // encrypted once more and used as a key stream.
    void XorWithNextChain(const std::uint8_t* in, std::uint8_t* out, std::size_t count);
};

}  // namespace zh
