/*
 * Expands AES keys and runs single blocks and CFB-8 streams with table lookups. A block is held as
 * four 32-bit columns with row 0 in the low byte, and a lookup in a middle round does the byte
 * substitution and column mixing together. ExpandKey has to run first: it fills the round keys for
 * both directions and returns the round count the other functions take. That count selects a
 * template instance, so the round loops have a fixed length.
 */
#include "crypto/aes_core.h"

#include <cstring>

#include "crypto/aes_tables.h"
#include "crypto/secure_wipe.h"

namespace zh::aes {
namespace {

inline std::uint32_t LoadColumn(const std::uint8_t* p)
{
    // Built byte by byte, so the result does not depend on the machine's byte order and p needs no
    // alignment.
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
        (std::uint32_t{p[3]} << 24);
}

inline void StoreColumn(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline std::uint32_t B0(std::uint32_t w)
{
    return w & 0xff;
}
inline std::uint32_t B1(std::uint32_t w)
{
    return (w >> 8) & 0xff;
}
inline std::uint32_t B2(std::uint32_t w)
{
    return (w >> 16) & 0xff;
}
inline std::uint32_t B3(std::uint32_t w)
{
    return w >> 24;
}

std::uint32_t SubWord(std::uint32_t w)
{
    return std::uint32_t{Sbox[B0(w)]} | (std::uint32_t{Sbox[B1(w)]} << 8) |
        (std::uint32_t{Sbox[B2(w)]} << 16) | (std::uint32_t{Sbox[B3(w)]} << 24);
}

// Td<r>[S[x]] is InvMixColumns applied to x standing in row r.
std::uint32_t InvMixColumn(std::uint32_t w)
{
    return Td0[Sbox[B0(w)]] ^ Td1[Sbox[B1(w)]] ^ Td2[Sbox[B2(w)]] ^ Td3[Sbox[B3(w)]];
}

struct State {
    std::uint32_t s0, s1, s2, s3;
};

// The rounds 1 to Rounds - 1 of the cipher on a state that already holds the
// first round key.
template <unsigned Rounds>
inline State EncryptMiddleRounds(const std::uint32_t* rk, State s)
{
    for (unsigned r = 1; r < Rounds; ++r) {
        const std::uint32_t* k = rk + r * RowWords;
        // Taking row r from r columns further on is ShiftRows: t0 reads s0, s1, s2, s3, while t3
        // starts at s3 and wraps to s0, s1, s2.
        const std::uint32_t t0 = Te0[B0(s.s0)] ^ Te1[B1(s.s1)] ^ Te2[B2(s.s2)] ^ Te3[B3(s.s3)] ^ k[0];
        const std::uint32_t t1 = Te0[B0(s.s1)] ^ Te1[B1(s.s2)] ^ Te2[B2(s.s3)] ^ Te3[B3(s.s0)] ^ k[1];
        const std::uint32_t t2 = Te0[B0(s.s2)] ^ Te1[B1(s.s3)] ^ Te2[B2(s.s0)] ^ Te3[B3(s.s1)] ^ k[2];
        const std::uint32_t t3 = Te0[B0(s.s3)] ^ Te1[B1(s.s0)] ^ Te2[B2(s.s1)] ^ Te3[B3(s.s2)] ^ k[3];
        // Replaced only once all four are ready, because each new column reads all four old ones.
        s = {t0, t1, t2, t3};
    }
    return s;
}

template <unsigned Rounds>
void EncryptBlockImpl(const std::uint32_t* rk, const std::uint8_t* in, std::uint8_t* out)
{
    // The whole input is loaded before anything is stored, so in and out may be the same buffer.
    State s{LoadColumn(in) ^ rk[0], LoadColumn(in + 4) ^ rk[1], LoadColumn(in + 8) ^ rk[2],
            LoadColumn(in + 12) ^ rk[3]};
    s = EncryptMiddleRounds<Rounds>(rk, s);
    const std::uint32_t* k = rk + Rounds * RowWords;
    // The last round has no MixColumns, so it takes plain S-box bytes, with the same column shifts
    // as the middle rounds.
    auto last = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        return std::uint32_t{Sbox[B0(a)]} | (std::uint32_t{Sbox[B1(b)]} << 8) |
            (std::uint32_t{Sbox[B2(c)]} << 16) | (std::uint32_t{Sbox[B3(d)]} << 24);
    };
    StoreColumn(out, last(s.s0, s.s1, s.s2, s.s3) ^ k[0]);
    StoreColumn(out + 4, last(s.s1, s.s2, s.s3, s.s0) ^ k[1]);
    StoreColumn(out + 8, last(s.s2, s.s3, s.s0, s.s1) ^ k[2]);
    StoreColumn(out + 12, last(s.s3, s.s0, s.s1, s.s2) ^ k[3]);
}

template <unsigned Rounds>
void DecryptBlockImpl(const std::uint32_t* dk, const std::uint8_t* in, std::uint8_t* out)
{
    // Starts at the last row of keys and works back to row 0. The middle rows must have been
    // through InvMixColumn, so the encryption array does not work here.
    const std::uint32_t* k = dk + Rounds * RowWords;
    std::uint32_t s0 = LoadColumn(in) ^ k[0], s1 = LoadColumn(in + 4) ^ k[1];
    std::uint32_t s2 = LoadColumn(in + 8) ^ k[2], s3 = LoadColumn(in + 12) ^ k[3];
    for (unsigned r = Rounds - 1; r >= 1; --r) {
        k = dk + r * RowWords;
        // InvShiftRows goes the other way round from encryption: row r comes from r columns back,
        // so t0 reads s0, s3, s2, s1.
        const std::uint32_t t0 = Td0[B0(s0)] ^ Td1[B1(s3)] ^ Td2[B2(s2)] ^ Td3[B3(s1)] ^ k[0];
        const std::uint32_t t1 = Td0[B0(s1)] ^ Td1[B1(s0)] ^ Td2[B2(s3)] ^ Td3[B3(s2)] ^ k[1];
        const std::uint32_t t2 = Td0[B0(s2)] ^ Td1[B1(s1)] ^ Td2[B2(s0)] ^ Td3[B3(s3)] ^ k[2];
        const std::uint32_t t3 = Td0[B0(s3)] ^ Td1[B1(s2)] ^ Td2[B2(s1)] ^ Td3[B3(s0)] ^ k[3];
        s0 = t0, s1 = t1, s2 = t2, s3 = t3;
    }
    auto last = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        return std::uint32_t{InvSbox[B0(a)]} | (std::uint32_t{InvSbox[B1(b)]} << 8) |
            (std::uint32_t{InvSbox[B2(c)]} << 16) | (std::uint32_t{InvSbox[B3(d)]} << 24);
    };
    StoreColumn(out, last(s0, s3, s2, s1) ^ dk[0]);
    StoreColumn(out + 4, last(s1, s0, s3, s2) ^ dk[1]);
    StoreColumn(out + 8, last(s2, s1, s0, s3) ^ dk[2]);
    StoreColumn(out + 12, last(s3, s2, s1, s0) ^ dk[3]);
}

// First byte of the encryption of the chaining block: all a CFB-8 step needs.
// Only column 0 of the second-last round and byte 0 of the last round are
// computed.
template <unsigned Rounds>
inline std::uint8_t EncryptFirstByte(const std::uint32_t* rk, std::uint32_t c0, std::uint32_t c1,
                                     std::uint32_t c2, std::uint32_t c3)
{
    // With Rounds = 10 this call runs rounds 1 to 8, t0 below is column 0 of round 9, and the
    // return line is byte 0 of round 10. Column 0 is enough because ShiftRows leaves row 0 in
    // place.
    State s = EncryptMiddleRounds<Rounds - 1>(rk, State{c0 ^ rk[0], c1 ^ rk[1], c2 ^ rk[2], c3 ^ rk[3]});
    const std::uint32_t* k = rk + (Rounds - 1) * RowWords;
    const std::uint32_t t0 = Te0[B0(s.s0)] ^ Te1[B1(s.s1)] ^ Te2[B2(s.s2)] ^ Te3[B3(s.s3)] ^ k[0];
    return static_cast<std::uint8_t>(Sbox[B0(t0)] ^ rk[Rounds * RowWords]);
}

template <unsigned Rounds, bool Decrypt>
void Cfb8Impl(const std::uint32_t* rk, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
              std::size_t count)
{
    // The chaining block stays in four locals during the loop and is stored back at the end, so a
    // stream split over several calls gives the same bytes as one call.
    std::uint32_t c0 = LoadColumn(chain), c1 = LoadColumn(chain + 4);
    std::uint32_t c2 = LoadColumn(chain + 8), c3 = LoadColumn(chain + 12);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t t = EncryptFirstByte<Rounds>(rk, c0, c1, c2, c3);
        // Read before out[i] is written: with a shared buffer the store would destroy the cipher
        // byte that decryption still has to shift in.
        const std::uint8_t x = in[i];
        const std::uint8_t y = static_cast<std::uint8_t>(x ^ t);
        out[i] = y;
        // The ciphertext feeds the chain in both directions: it is the input when decrypting and
        // the output when encrypting.
        const std::uint32_t cipherByte = Decrypt ? x : y;
        // Shift the chaining block one byte towards its start.
        c0 = (c0 >> 8) | (c1 << 24);
        c1 = (c1 >> 8) | (c2 << 24);
        c2 = (c2 >> 8) | (c3 << 24);
        // The new cipher byte lands in the top byte of the last column, which is chain[15].
        c3 = (c3 >> 8) | (cipherByte << 24);
    }
    StoreColumn(chain, c0);
    StoreColumn(chain + 4, c1);
    StoreColumn(chain + 8, c2);
    StoreColumn(chain + 12, c3);
}

template <bool Decrypt>
void Cfb8(const std::uint32_t* rk, unsigned rounds, std::uint8_t* chain, const std::uint8_t* in,
          std::uint8_t* out, std::size_t count)
{
    switch (rounds) {
    case 10: Cfb8Impl<10, Decrypt>(rk, chain, in, out, count); break;
    case 12: Cfb8Impl<12, Decrypt>(rk, chain, in, out, count); break;
    case 14: Cfb8Impl<14, Decrypt>(rk, chain, in, out, count); break;
    // Any other round count leaves out and chain untouched; ExpandKey returns only 10, 12 or 14.
    default: break;
    }
}

}  // namespace

// Both enc and dec must have room for Rows * RowWords words, whatever the key size.
unsigned ExpandKey(const std::uint8_t* key, std::size_t keyBytes, std::uint32_t* enc, std::uint32_t* dec)
{
    // The zero fill pads keys of in-between lengths: 20 bytes are used as a 24-byte key ending in
    // four zeros. Anything beyond 32 bytes is ignored.
    std::uint8_t work[32] = {};
    if (keyBytes > sizeof work)
        keyBytes = sizeof work;
    std::memcpy(work, key, keyBytes);

    const unsigned nk = keyBytes <= 16 ? 4 : keyBytes <= 24 ? 6 : 8;
    const unsigned rounds = nk + 6;
    // A 16-byte key gives nk 4, 10 rounds and 44 words; a 32-byte key gives nk 8, 14 rounds and 60
    // words, which is the full size of w.
    const unsigned total = 4 * (rounds + 1);

    std::uint32_t w[60];
    for (unsigned i = 0; i < nk; ++i)
        w[i] = LoadColumn(work + 4 * i);
    std::uint32_t rcon = 1;
    for (unsigned i = nk; i < total; ++i) {
        std::uint32_t temp = w[i - 1];
        if (i % nk == 0) {
            // With row 0 in the low byte, RotWord is a rotation right by 8 bits, and rcon falls on
            // row 0 without a shift.
            temp = SubWord((temp >> 8) | (temp << 24)) ^ rcon;  // RotWord, SubWord, Rcon
            rcon = detail::Times(static_cast<std::uint8_t>(rcon), 2);
        } else if (nk == 8 && i % nk == 4) {
            // Only 256-bit keys have this extra substitution, halfway through each run of eight
            // words.
            temp = SubWord(temp);
        }
        w[i] = w[i - nk] ^ temp;
    }

    // A shorter key fills fewer rows, so clearing first keeps words of an earlier, longer key from
    // staying behind.
    std::memset(enc, 0, Rows * RowWords * sizeof *enc);
    std::memset(dec, 0, Rows * RowWords * sizeof *dec);
    // Each round key starts a new row: word 13 goes to row 3, column 1.
    for (unsigned i = 0; i < total; ++i)
        enc[(i / 4) * RowWords + i % 4] = w[i];
    for (unsigned row = 0; row <= rounds; ++row) {
        for (unsigned col = 0; col < 4; ++col) {
            const std::uint32_t k = enc[row * RowWords + col];
            // DecryptBlockImpl adds the middle round keys after InvMixColumns, so those keys need
            // the same transform. The first and last rows are added outside it and stay as they
            // are.
            dec[row * RowWords + col] = (row == 0 || row == rounds) ? k : InvMixColumn(k);
        }
    }
    // Both buffers hold key material that would otherwise remain on the stack.
    SecureWipe(work, sizeof work);
    SecureWipe(w, sizeof w);
    return rounds;
}

void TableEncryptBlock(const std::uint32_t* enc, unsigned rounds, const std::uint8_t* in, std::uint8_t* out)
{
    switch (rounds) {
    case 10: EncryptBlockImpl<10>(enc, in, out); break;
    case 12: EncryptBlockImpl<12>(enc, in, out); break;
    case 14: EncryptBlockImpl<14>(enc, in, out); break;
    default: break;
    }
}

// Takes the dec array from ExpandKey, unlike the other three functions, which take enc.
void TableDecryptBlock(const std::uint32_t* dec, unsigned rounds, const std::uint8_t* in, std::uint8_t* out)
{
    switch (rounds) {
    case 10: DecryptBlockImpl<10>(dec, in, out); break;
    case 12: DecryptBlockImpl<12>(dec, in, out); break;
    case 14: DecryptBlockImpl<14>(dec, in, out); break;
    default: break;
    }
}

void TableEncryptCfb8(const std::uint32_t* enc, unsigned rounds, std::uint8_t* chain, const std::uint8_t* in,
                      std::uint8_t* out, std::size_t count)
{
    Cfb8<false>(enc, rounds, chain, in, out, count);
}

// Decryption also encrypts the chaining block to get its key stream, hence the encryption keys.
void TableDecryptCfb8(const std::uint32_t* enc, unsigned rounds, std::uint8_t* chain, const std::uint8_t* in,
                      std::uint8_t* out, std::size_t count)
{
    Cfb8<true>(enc, rounds, chain, in, out, count);
}

}  // namespace zh::aes
