/*
 * Runs the CBC, CFB, OFB and CTR modes over a cipher with 16-byte blocks. SetKey has to come
 * first, since the mode functions throw without a key. All modes share ChainBlock, and each call
 * leaves in it what the next one continues from, so a message can be handled in pieces of whole
 * blocks, or of any size with CFB-8. RestartChain goes back to the stored initialisation vector
 * for a new message.
 */
#include "crypto/blockcipher128.h"

#include <cstring>

#include "crypto/byte_pointers.h"
#include "crypto/secure_wipe.h"

namespace zh {
namespace {

inline void XorBlock(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::size_t count)
{
    // Each position is read before it is written, so out may be the same buffer as a or b.
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(a[i] ^ b[i]);
}

constexpr std::size_t kB = TZH_blockcipher128::BlockBytes;

}  // namespace

TZH_blockcipher128::~TZH_blockcipher128()
{
    // Calls the plain helper because a virtual Wipe called from a destructor would not reach a
    // derived class.
    WipeOwnFields();
}

void TZH_blockcipher128::WipeOwnFields()
{
    // The same value as in FilledBlock, so wiped blocks match those of a new object.
    SecureWipe(InitVector.data(), kB, 0xFF);
    SecureWipe(ChainBlock.data(), kB, 0xFF);
}

void TZH_blockcipher128::Wipe()
{
    WipeOwnFields();
    TZH_blockcipher::Wipe();
}

void TZH_blockcipher128::RequireKey() const
{
    if (!KeyReady())
        throw EZH_blockcipher("Cipher not initialized");
}

void TZH_blockcipher128::SetKey(const void* key, std::uint32_t sizeBits, const void* initVector)
{
    TZH_blockcipher::SetKey(key, sizeBits, initVector);
    ExpandKey(key, sizeBits);
    if (initVector != nullptr) {
        std::memcpy(InitVector.data(), initVector, kB);
    } else {
        InitVector.fill(0);
        // Needs the key expanded above, since the default vector is computed with the new key.
        EncryptBlock(InitVector.data(), InitVector.data());
    }
    RestartChain();
}

void TZH_blockcipher128::RestartChain()
{
    RequireKey();
    ChainBlock = InitVector;
}

void TZH_blockcipher128::LoadInitVector(const void* initVector)
{
    RequireKey();
    // Reads 16 bytes; unlike SetKey, there is no default vector for a null pointer.
    std::memcpy(InitVector.data(), initVector, kB);
    RestartChain();
}

void TZH_blockcipher128::ReadChainBlock(void* out) const
{
    RequireKey();
    std::memcpy(out, ChainBlock.data(), kB);
}

void TZH_blockcipher128::StepCounter()
{
    // The carry moves on only while a byte wraps to zero: an ending of 00 FF becomes 01 00, and a
    // block of all FF becomes all zero.
    for (int i = static_cast<int>(kB) - 1; i >= 0; --i)
        if (++ChainBlock[static_cast<std::size_t>(i)] != 0)
            break;
}

void TZH_blockcipher128::XorWithNextChain(const std::uint8_t* in, std::uint8_t* out, std::size_t count)
{
    // A whole block is encrypted even for a short count and the unused key stream is dropped, so a
    // later call starts at a new block, not in the middle of this one.
    EncryptBlock(ChainBlock.data(), ChainBlock.data());
    XorBlock(in, ChainBlock.data(), out, count);
}

void TZH_blockcipher128::EncryptCbc(const void* inVoid, void* outVoid, std::size_t count)
{
    RequireKey();
    const std::uint8_t* in = Bytes(inVoid);
    std::uint8_t* out = Bytes(outVoid);
    for (; count >= kB; count -= kB, in += kB, out += kB) {
        XorBlock(in, ChainBlock.data(), ChainBlock.data(), kB);
        EncryptBlock(ChainBlock.data(), ChainBlock.data());
        std::memcpy(out, ChainBlock.data(), kB);
    }
    // The last 1 to 15 bytes are XORed with key stream instead of being padded, so the output is
    // as long as the input.
    if (count > 0)
        XorWithNextChain(in, out, count);
}

void TZH_blockcipher128::DecryptCbc(const void* inVoid, void* outVoid, std::size_t count)
{
    RequireKey();
    const std::uint8_t* in = Bytes(inVoid);
    std::uint8_t* out = Bytes(outVoid);
    for (; count >= kB; count -= kB, in += kB, out += kB) {
        // Copied first because writing out may overwrite in, and this cipher block is still needed
        // as the next chaining block.
        Block cipher;
        std::memcpy(cipher.data(), in, kB);
        Block plain;
        DecryptBlock(cipher.data(), plain.data());
        XorBlock(plain.data(), ChainBlock.data(), out, kB);
        ChainBlock = cipher;
        SecureWipe(plain.data(), kB);
    }
    // Encrypts the chain although this is decryption: both directions hold the same last cipher
    // block here, so they get the same key stream.
    if (count > 0)
        XorWithNextChain(in, out, count);
}

// CFB with 8-bit segments: one block encryption per byte, and the cipher
// byte shifted into the chaining block.
void TZH_blockcipher128::RunCfb8(const void* inVoid, void* outVoid, std::size_t count, bool decrypt)
{
    RequireKey();
    const std::uint8_t* in = Bytes(inVoid);
    std::uint8_t* out = Bytes(outVoid);
    Block stream;
    for (std::size_t i = 0; i < count; ++i) {
        // Taken before out[i] is stored, as decryption shifts this byte into the chain even when
        // the buffers are the same.
        const std::uint8_t x = in[i];
        EncryptBlock(ChainBlock.data(), stream.data());
        const auto y = static_cast<std::uint8_t>(x ^ stream[0]);
        out[i] = y;
        // The two ranges overlap by 14 bytes, which memcpy does not allow.
        std::memmove(ChainBlock.data(), ChainBlock.data() + 1, kB - 1);
        ChainBlock[kB - 1] = decrypt ? x : y;
    }
}

void TZH_blockcipher128::EncryptCfb8(const void* in, void* out, std::size_t count)
{
    RunCfb8(in, out, count, false);
}
void TZH_blockcipher128::DecryptCfb8(const void* in, void* out, std::size_t count)
{
    RunCfb8(in, out, count, true);
}

// CFB with whole blocks: the chaining block is encrypted, XORed with the
// input, and the cipher block becomes the next chaining block.
void TZH_blockcipher128::RunCfbBlock(const void* inVoid, void* outVoid, std::size_t count, bool decrypt)
{
    RequireKey();
    const std::uint8_t* in = Bytes(inVoid);
    std::uint8_t* out = Bytes(outVoid);
    for (; count >= kB; count -= kB, in += kB, out += kB) {
        // The copy keeps the cipher block for the chain when decrypting in place, where out
        // overwrites it.
        Block input;
        std::memcpy(input.data(), in, kB);
        EncryptBlock(ChainBlock.data(), ChainBlock.data());
        XorBlock(input.data(), ChainBlock.data(), out, kB);
        // Until this step ChainBlock holds the key stream, which must give way to the ciphertext
        // before the next block.
        std::memcpy(ChainBlock.data(), decrypt ? input.data() : out, kB);
    }
    if (count > 0)
        XorWithNextChain(in, out, count);
}

void TZH_blockcipher128::EncryptCfbBlock(const void* in, void* out, std::size_t count)
{
    RunCfbBlock(in, out, count, false);
}

void TZH_blockcipher128::DecryptCfbBlock(const void* in, void* out, std::size_t count)
{
    RunCfbBlock(in, out, count, true);
}

void TZH_blockcipher128::EncryptOfb(const void* inVoid, void* outVoid, std::size_t count)
{
    RequireKey();
    const std::uint8_t* in = Bytes(inVoid);
    std::uint8_t* out = Bytes(outVoid);
    while (count > 0) {
        const std::size_t n = count < kB ? count : kB;
        // The encrypted block left in ChainBlock is both this key stream and the input for the
        // next, so data never enters the chain. A count of 20 takes two steps, of 16 and 4 bytes.
        XorWithNextChain(in, out, n);
        in += n;
        out += n;
        count -= n;
    }
}

void TZH_blockcipher128::DecryptOfb(const void* in, void* out, std::size_t count)
{
    // The key stream does not depend on the data, so a second XOR from the same starting chain
    // restores the text.
    EncryptOfb(in, out, count);
}

void TZH_blockcipher128::EncryptCtr(const void* inVoid, void* outVoid, std::size_t count)
{
    RequireKey();
    const std::uint8_t* in = Bytes(inVoid);
    std::uint8_t* out = Bytes(outVoid);
    Block stream;
    while (count > 0) {
        const std::size_t n = count < kB ? count : kB;
        EncryptBlock(ChainBlock.data(), stream.data());
        // Stepped after use: the first block encrypts the initialisation vector itself, and
        // ChainBlock then holds the next unused counter. A short last block also uses up a whole
        // counter value.
        StepCounter();
        XorBlock(in, stream.data(), out, n);
        in += n;
        out += n;
        count -= n;
    }
}

void TZH_blockcipher128::DecryptCtr(const void* in, void* out, std::size_t count)
{
    EncryptCtr(in, out, count);
}

}  // namespace zh
