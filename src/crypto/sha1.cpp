/*
 * Computes SHA-1 over data that arrives in pieces of any length. Start loads the initial state,
 * AddBytes compresses whole 64-byte blocks and keeps the remainder in Block, and Finish pads,
 * writes the 20 digest bytes and wipes. Between calls BufferFill stays below 64, which the padding
 * relies on. started_ guards the order: adding or finishing without Start throws, and after Finish
 * a new Start is needed.
 */
#include "crypto/sha1.h"

#include <cstring>
#include <string_view>

#include "crypto/secure_wipe.h"

namespace zh {
namespace {

// n must lie between 1 and 31, since 0 would shift right by the full 32 bits, which is undefined;
// the calls here use 1, 5 and 30.
constexpr std::uint32_t Rotl(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Reading byte by byte gives the same word on any host byte order and needs no alignment, as p may
// point anywhere in a caller's buffer.
inline std::uint32_t LoadBe(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

inline void StoreBe(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Takes each bit from c where b has a 1 and from d where b has a 0.
constexpr std::uint32_t Ch(std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    return d ^ (b & (c ^ d));
}
constexpr std::uint32_t Parity(std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    return b ^ c ^ d;
}
// Each result bit is the value that at least two of the three inputs share.
constexpr std::uint32_t Maj(std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    return (b & c) | (d & (b | c));
}

// The message schedule runs in a ring of 16 words; w is left holding message
// material, which the caller clears.
void Compress(std::array<std::uint32_t, 5>& state, const std::uint8_t* p, std::uint32_t* w)
{
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

// From t = 16 on, the slots t+13, t+8, t+2 and t modulo 16 hold the words t-3, t-8, t-14 and t-16.
// For t = 16 these are slots 13, 8, 2 and 0, and the result overwrites slot 0, which no later step
// needs. Each use stores into the ring, so every t must be expanded once and in rising order.
#define ZH_W(t)                                                                                              \
    ((t) < 16                                                                                                \
         ? (w[(t)&15] = LoadBe(p + 4 * ((t)&15)))                                                            \
         : (w[(t)&15] = Rotl(w[((t) + 13) & 15] ^ w[((t) + 8) & 15] ^ w[((t) + 2) & 15] ^ w[(t)&15], 1)))
#define ZH_STEP(a, b, c, d, e, f, k, t)                                                                      \
    e += Rotl(a, 5) + f(b, c, d) + (k) + ZH_W(t);                                                            \
    b = Rotl(b, 30)
// The variables stay put and their names rotate instead; after five steps each name is back in its
// place, so the next group starts with the same order.
#define ZH_FIVE(f, k, t)                                                                                     \
    ZH_STEP(a, b, c, d, e, f, k, (t));                                                                       \
    ZH_STEP(e, a, b, c, d, f, k, (t) + 1);                                                                   \
    ZH_STEP(d, e, a, b, c, f, k, (t) + 2);                                                                   \
    ZH_STEP(c, d, e, a, b, f, k, (t) + 3);                                                                   \
    ZH_STEP(b, c, d, e, a, f, k, (t) + 4)

    ZH_FIVE(Ch, 0x5A827999u, 0);
    ZH_FIVE(Ch, 0x5A827999u, 5);
    ZH_FIVE(Ch, 0x5A827999u, 10);
    // Step 15 loads the last message word; steps 16 to 19 already derive theirs from the ring.
    ZH_FIVE(Ch, 0x5A827999u, 15);
    ZH_FIVE(Parity, 0x6ED9EBA1u, 20);
    ZH_FIVE(Parity, 0x6ED9EBA1u, 25);
    ZH_FIVE(Parity, 0x6ED9EBA1u, 30);
    ZH_FIVE(Parity, 0x6ED9EBA1u, 35);
    ZH_FIVE(Maj, 0x8F1BBCDCu, 40);
    ZH_FIVE(Maj, 0x8F1BBCDCu, 45);
    ZH_FIVE(Maj, 0x8F1BBCDCu, 50);
    ZH_FIVE(Maj, 0x8F1BBCDCu, 55);
    ZH_FIVE(Parity, 0xCA62C1D6u, 60);
    ZH_FIVE(Parity, 0xCA62C1D6u, 65);
    ZH_FIVE(Parity, 0xCA62C1D6u, 70);
    ZH_FIVE(Parity, 0xCA62C1D6u, 75);

#undef ZH_FIVE
#undef ZH_STEP
#undef ZH_W

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

}  // namespace

TZH_sha1::~TZH_sha1()
{
    // The qualified call avoids virtual dispatch during destruction. Finish and Wipe have already
    // cleared everything when the flag is down.
    if (started_)
        TZH_sha1::Wipe();
}

void TZH_sha1::Start()
{
    // Wipe lowers started_, so the flag is raised after it. A message begun earlier and not
    // finished is discarded.
    Wipe();
    State = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    started_ = true;
}

void TZH_sha1::Wipe()
{
    BitCountHigh = 0;
    BitCountLow = 0;
    BufferFill = 0;
    SecureWipe(State.data(), sizeof State);
    SecureWipe(Block.data(), sizeof Block);
    started_ = false;
}

void TZH_sha1::CompressBlock()
{
    std::uint32_t w[16];
    Compress(State, Block.data(), w);
    SecureWipe(w, sizeof w);
    // Finish depends on these zeros: when its padding spills into a second block, bytes 0 to 55 of
    // that block must be zero.
    SecureWipe(Block.data(), sizeof Block);
    BufferFill = 0;
}

void TZH_sha1::AddBytes(const void* data, std::size_t count)
{
    if (!started_)
        throw EZH_hash("Hash not initialized");
    // The length is a 64-bit bit count in two halves. A low half that comes out smaller than
    // before has wrapped and carries one: 0xFFFFFFF8 plus one byte gives 0 and raises the high
    // half by 1.
    const std::uint64_t bits = static_cast<std::uint64_t>(count) * 8;
    const std::uint32_t low = BitCountLow + static_cast<std::uint32_t>(bits);
    BitCountHigh += static_cast<std::uint32_t>(bits >> 32) + (low < BitCountLow ? 1 : 0);
    BitCountLow = low;

    const auto* p = static_cast<const std::uint8_t*>(data);
    // With 60 bytes waiting and 10 arriving, 4 complete the block and 6 are left for the code
    // below. An exact fit is compressed at once, so Block is never left full.
    if (BufferFill > 0) {
        const std::size_t room = 64 - BufferFill;
        if (count < room) {
            std::memcpy(Block.data() + BufferFill, p, count);
            BufferFill += static_cast<std::uint32_t>(count);
            return;
        }
        std::memcpy(Block.data() + BufferFill, p, room);
        CompressBlock();
        p += room;
        count -= room;
    }
    if (count >= 64) {
        // Whole blocks straight from the caller's buffer; the same result as
        // passing each through Block.
        std::uint32_t w[16];
        for (; count >= 64; p += 64, count -= 64)
            Compress(State, p, w);
        SecureWipe(w, sizeof w);
    }
    std::memcpy(Block.data(), p, count);
    BufferFill = static_cast<std::uint32_t>(count);
}

void TZH_sha1::Finish(void* digest)
{
    if (!started_)
        throw EZH_hash("Hash not initialized");
    // The marker always fits, as BufferFill is at most 63; at 63 the memset below clears nothing.
    Block[BufferFill] = 0x80;
    std::memset(Block.data() + BufferFill + 1, 0, 63 - BufferFill);
    // Bytes 56 to 63 are reserved for the length. With 55 bytes buffered the marker lands at 55
    // and one block suffices; with 56 it would occupy the length field, so this block goes first.
    if (BufferFill >= 56)
        CompressBlock();
    StoreBe(Block.data() + 56, BitCountHigh);
    StoreBe(Block.data() + 60, BitCountLow);
    CompressBlock();
    auto* out = static_cast<std::uint8_t*>(digest);
    for (int i = 0; i < 5; ++i)
        StoreBe(out + 4 * i, State[i]);
    Wipe();
}

bool TZH_sha1::ClassKnownAnswerTest()
{
    struct Vector {
        std::string_view message;
        std::uint8_t digest[DigestBytes];
    };
    // The second message is 56 bytes long, so it also exercises the extra padding block in Finish.
    static constexpr Vector kVectors[] = {
        {"abc", {0xA9, 0x99, 0x3E, 0x36, 0x47, 0x06, 0x81, 0x6A, 0xBA, 0x3E,
                 0x25, 0x71, 0x78, 0x50, 0xC2, 0x6C, 0x9C, 0xD0, 0xD8, 0x9D}},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         {0x84, 0x98, 0x3E, 0x44, 0x1C, 0x3B, 0xD2, 0x6E, 0xBA, 0xAE,
          0x4A, 0xA1, 0xF9, 0x51, 0x29, 0xE5, 0xE5, 0x46, 0x70, 0xF1}},
    };
    bool passed = true;
    for (const Vector& v : kVectors) {
        TZH_sha1 hash;
        std::uint8_t digest[DigestBytes];
        hash.Start();
        hash.AddText(v.message);
        hash.Finish(digest);
        passed = passed && std::memcmp(digest, v.digest, DigestBytes) == 0;
    }
    return passed;
}

}  // namespace zh
