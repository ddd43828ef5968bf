#pragma once
// The cipher class framework: TZH_cipher -> TZH_blockcipher ->
// TZH_blockcipher128 -> TZH_rijndael.
//
// Class-level values are static members (ClassId, ClassAlgorithm, ...), so
// they can be read without an instance; the virtual accessors report them for
// an object. A cipher owns its key material and wipes it when destroyed.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "crypto/hash.h"

namespace zh {

class EZH_cipher : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EZH_blockcipher : public EZH_cipher {
public:
    using EZH_cipher::EZH_cipher;
};

enum TZH_ciphermode : std::uint8_t {
    cmCBC,
    cmCFB8bit,
    cmCFBblock,
    cmOFB,
    cmCTR
};

class TZH_cipher {
public:
    static constexpr int ClassId = -1;
    static constexpr std::string_view ClassAlgorithm{};
    static constexpr int ClassMaxKeySize = -1;  // bits
    static bool ClassKnownAnswerTest() { return false; }

    TZH_cipher() = default;
    TZH_cipher(const TZH_cipher&) = delete;
    TZH_cipher& operator=(const TZH_cipher&) = delete;
    virtual ~TZH_cipher();

    virtual int Id() const { return ClassId; }
    virtual std::string_view Algorithm() const { return ClassAlgorithm; }
    virtual int MaxKeySize() const { return ClassMaxKeySize; }
    virtual bool KnownAnswerTest() const { return ClassKnownAnswerTest(); }

    // Raises EZH_cipher "Invalid key size" for a size of 0, one that is not a
    // multiple of 4, or one above MaxKeySize; the cipher is then without key.
    // initVector, where given, points to BlockSize / 8 bytes.
    virtual void SetKey(const void* key, std::uint32_t sizeBits, const void* initVector = nullptr);
    virtual void Wipe();
    virtual void RestartChain() {}
    virtual void EncryptBytes(const void* /*in*/, void* /*out*/, std::size_t /*count*/) {}
    virtual void DecryptBytes(const void* /*in*/, void* /*out*/, std::size_t /*count*/) {}
    // Bytes in, Base64 out, and back.
    virtual std::string EncryptText(std::string_view text);
    virtual std::string DecryptText(std::string_view text);

    // Keys the cipher with the digest of text under the given hash class, cut
    // to MaxKeySize, without initialisation vector.
    void SetKeyFromText(std::string_view text, const TZH_hashclass& hashClass);
    template <class Hash>
    void SetKeyFromText(std::string_view text)
    {
        SetKeyFromText(text, HashClass<Hash>);
    }

    bool KeyReady() const { return keyReady_; }

private:
    bool keyReady_ = false;
};

class TZH_blockcipher : public TZH_cipher {
public:
    static constexpr int ClassBlockSize = -1;  // bits

    // EncryptBytes and DecryptBytes follow CipherMode; EncryptText and
    // DecryptText always use CFB-8 and continue the chain across calls.
    void EncryptBytes(const void* in, void* out, std::size_t count) override;
    void DecryptBytes(const void* in, void* out, std::size_t count) override;
    std::string EncryptText(std::string_view text) override;
    std::string DecryptText(std::string_view text) override;

    virtual void ExpandKey(const void* /*key*/, std::uint32_t /*sizeBits*/) {}
    virtual int BlockSize() const { return ClassBlockSize; }
    virtual void LoadInitVector(const void* /*initVector*/) {}
    virtual void ReadChainBlock(void* /*out*/) const {}
    virtual void EncryptBlock(const void* /*in*/, void* /*out*/) const {}
    virtual void DecryptBlock(const void* /*in*/, void* /*out*/) const {}

    virtual void EncryptCbc(const void* /*in*/, void* /*out*/, std::size_t /*count*/) {}
    virtual void DecryptCbc(const void* /*in*/, void* /*out*/, std::size_t /*count*/) {}
    virtual void EncryptCfb8(const void* /*in*/, void* /*out*/, std::size_t /*count*/) {}
    virtual void DecryptCfb8(const void* /*in*/, void* /*out*/, std::size_t /*count*/) {}
    virtual void EncryptCfbBlock(const void* /*in*/, void* /*out*/, std::size_t /*count*/) {}
    virtual void DecryptCfbBlock(const void* /*in*/, void* /*out*/, std::size_t /*count*/) {}
    virtual void EncryptOfb(const void* /*in*/, void* /*out*/, std::size_t /*count*/) {}
    virtual void DecryptOfb(const void* /*in*/, void* /*out*/, std::size_t /*count*/) {}
    virtual void EncryptCtr(const void* /*in*/, void* /*out*/, std::size_t /*count*/) {}
    virtual void DecryptCtr(const void* /*in*/, void* /*out*/, std::size_t /*count*/) {}

    TZH_ciphermode CipherMode() const { return cipherMode_; }
    void SetCipherMode(TZH_ciphermode mode) { cipherMode_ = mode; }

private:
    TZH_ciphermode cipherMode_ = cmCBC;
};

}  // namespace zh
