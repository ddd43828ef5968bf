// Built with the AES and SSE4.1 instruction-set flags: only code that runs
// after the processor check belongs here, and nothing that other files could
// share (no standard library templates or inline functions of our headers).
#include "crypto/aes_hw.h"

#if ZH_AES_HW

#include <immintrin.h>

namespace zh::aes {
namespace {

constexpr std::size_t kRowWords = 8;  // the round key row stride of aes_core.h

inline __m128i LoadKey(const std::uint32_t* keys, unsigned row)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + row * kRowWords));
}

template <unsigned Rounds>
struct KeySchedule {
    __m128i k[Rounds + 1];
    explicit KeySchedule(const std::uint32_t* keys)
    {
        for (unsigned r = 0; r <= Rounds; ++r)
            k[r] = LoadKey(keys, r);
    }
    ~KeySchedule()
    {
        for (unsigned r = 0; r <= Rounds; ++r) {
            volatile __m128i* p = &k[r];
            *p = _mm_setzero_si128();
        }
    }

    __m128i Encrypt(__m128i b) const
    {
        b = _mm_xor_si128(b, k[0]);
        for (unsigned r = 1; r < Rounds; ++r)
            b = _mm_aesenc_si128(b, k[r]);
        return _mm_aesenclast_si128(b, k[Rounds]);
    }
};

template <unsigned Rounds>
void EncryptBlockImpl(const std::uint32_t* enc, const std::uint8_t* in, std::uint8_t* out)
{
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    b = _mm_xor_si128(b, LoadKey(enc, 0));
    for (unsigned r = 1; r < Rounds; ++r)
        b = _mm_aesenc_si128(b, LoadKey(enc, r));
    b = _mm_aesenclast_si128(b, LoadKey(enc, Rounds));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), b);
}

// The equivalent inverse cipher: the decryption keys already hold
// InvMixColumns of rows 1 to Rounds - 1, as AESDEC expects.
template <unsigned Rounds>
void DecryptBlockImpl(const std::uint32_t* dec, const std::uint8_t* in, std::uint8_t* out)
{
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    b = _mm_xor_si128(b, LoadKey(dec, Rounds));
    for (unsigned r = Rounds - 1; r >= 1; --r)
        b = _mm_aesdec_si128(b, LoadKey(dec, r));
    b = _mm_aesdeclast_si128(b, LoadKey(dec, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), b);
}

inline __m128i ShiftIn(__m128i chain, std::uint8_t byte)
{
    return _mm_insert_epi8(_mm_srli_si128(chain, 1), byte, 15);
}

// Each step needs the previous cipher byte, so encryption runs one block at a
// time with the round keys held in registers.
template <unsigned Rounds>
void EncryptCfb8Impl(const std::uint32_t* enc, std::uint8_t* chainBytes, const std::uint8_t* in,
                     std::uint8_t* out, std::size_t count)
{
    const KeySchedule<Rounds> ks(enc);
    __m128i chain = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chainBytes));
    for (std::size_t i = 0; i < count; ++i) {
        const __m128i t = ks.Encrypt(chain);
        const auto c = static_cast<std::uint8_t>(in[i] ^ static_cast<std::uint8_t>(_mm_cvtsi128_si32(t)));
        out[i] = c;
        chain = ShiftIn(chain, c);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chainBytes), chain);
}

// In decryption every chaining block is known from the cipher bytes, so
// eight blocks are encrypted side by side: block j is the chaining block
// shifted by j bytes with the next cipher bytes. A final run of three to
// seven bytes goes the same way from a padded copy.
template <unsigned Rounds>
inline __m128i DecryptCfb8Eight(const KeySchedule<Rounds>& ks, __m128i chain, __m128i next)
{
    __m128i b[8] = {chain,
                    _mm_alignr_epi8(next, chain, 1),
                    _mm_alignr_epi8(next, chain, 2),
                    _mm_alignr_epi8(next, chain, 3),
                    _mm_alignr_epi8(next, chain, 4),
                    _mm_alignr_epi8(next, chain, 5),
                    _mm_alignr_epi8(next, chain, 6),
                    _mm_alignr_epi8(next, chain, 7)};
    for (int j = 0; j < 8; ++j)
        b[j] = _mm_xor_si128(b[j], ks.k[0]);
    for (unsigned r = 1; r < Rounds; ++r)
        for (int j = 0; j < 8; ++j)
            b[j] = _mm_aesenc_si128(b[j], ks.k[r]);
    for (int j = 0; j < 8; ++j)
        b[j] = _mm_aesenclast_si128(b[j], ks.k[Rounds]);
    // Byte 0 of each block, gathered into one 64-bit key stream word.
    const __m128i b01 = _mm_unpacklo_epi8(b[0], b[1]);
    const __m128i b23 = _mm_unpacklo_epi8(b[2], b[3]);
    const __m128i b45 = _mm_unpacklo_epi8(b[4], b[5]);
    const __m128i b67 = _mm_unpacklo_epi8(b[6], b[7]);
    const __m128i stream = _mm_unpacklo_epi32(_mm_unpacklo_epi16(b01, b23), _mm_unpacklo_epi16(b45, b67));
    return _mm_xor_si128(next, stream);
}

template <unsigned Rounds>
void DecryptCfb8Impl(const std::uint32_t* enc, std::uint8_t* chainBytes, const std::uint8_t* in,
                     std::uint8_t* out, std::size_t count)
{
    const KeySchedule<Rounds> ks(enc);
    __m128i chain = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chainBytes));
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i next = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), DecryptCfb8Eight(ks, chain, next));
        chain = _mm_alignr_epi8(next, chain, 8);
    }
    // A run of one or two bytes is quicker one block after another.
    for (; count - i > 0 && count - i <= 2; ++i) {
        const __m128i t = ks.Encrypt(chain);
        const std::uint8_t c = in[i];
        out[i] = static_cast<std::uint8_t>(c ^ static_cast<std::uint8_t>(_mm_cvtsi128_si32(t)));
        chain = ShiftIn(chain, c);
    }
    const std::size_t rest = count - i;
    if (rest > 0) {
        // chain, then the last cipher bytes, then zero bytes: the new chaining
        // block starts rest bytes in.
        alignas(16) std::uint8_t window[32] = {};
        _mm_store_si128(reinterpret_cast<__m128i*>(window), chain);
        for (std::size_t j = 0; j < rest; ++j)
            window[16 + j] = in[i + j];
        const __m128i next = _mm_load_si128(reinterpret_cast<const __m128i*>(window + 16));
        alignas(16) std::uint8_t plain[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(plain), DecryptCfb8Eight(ks, chain, next));
        for (std::size_t j = 0; j < rest; ++j)
            out[i + j] = plain[j];
        chain = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + rest));
        for (std::size_t j = 0; j < 16; ++j)
            reinterpret_cast<volatile std::uint8_t*>(plain)[j] = 0;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chainBytes), chain);
}

}  // namespace

void HardwareEncryptBlock(const std::uint32_t* enc, unsigned rounds, const std::uint8_t* in,
                          std::uint8_t* out)
{
    switch (rounds) {
    case 10: EncryptBlockImpl<10>(enc, in, out); break;
    case 12: EncryptBlockImpl<12>(enc, in, out); break;
    case 14: EncryptBlockImpl<14>(enc, in, out); break;
    default: break;
    }
}

void HardwareDecryptBlock(const std::uint32_t* dec, unsigned rounds, const std::uint8_t* in,
                          std::uint8_t* out)
{
    switch (rounds) {
    case 10: DecryptBlockImpl<10>(dec, in, out); break;
    case 12: DecryptBlockImpl<12>(dec, in, out); break;
    case 14: DecryptBlockImpl<14>(dec, in, out); break;
    default: break;
    }
}

void HardwareEncryptCfb8(const std::uint32_t* enc, unsigned rounds, std::uint8_t* chain,
                         const std::uint8_t* in, std::uint8_t* out, std::size_t count)
{
    switch (rounds) {
    case 10: EncryptCfb8Impl<10>(enc, chain, in, out, count); break;
    case 12: EncryptCfb8Impl<12>(enc, chain, in, out, count); break;
    case 14: EncryptCfb8Impl<14>(enc, chain, in, out, count); break;
    default: break;
    }
}

void HardwareDecryptCfb8(const std::uint32_t* enc, unsigned rounds, std::uint8_t* chain,
                         const std::uint8_t* in, std::uint8_t* out, std::size_t count)
{
    switch (rounds) {
    case 10: DecryptCfb8Impl<10>(enc, chain, in, out, count); break;
    case 12: DecryptCfb8Impl<12>(enc, chain, in, out, count); break;
    case 14: DecryptCfb8Impl<14>(enc, chain, in, out, count); break;
    default: break;
    }
}

}  // namespace zh::aes

#else  // ZH_AES_HW

#include <cstdlib>

// Without the instructions the hardware path is never selected.
namespace zh::aes {

void HardwareEncryptBlock(const std::uint32_t*, unsigned, const std::uint8_t*, std::uint8_t*)
{
    std::abort();
}
void HardwareDecryptBlock(const std::uint32_t*, unsigned, const std::uint8_t*, std::uint8_t*)
{
    std::abort();
}
void HardwareEncryptCfb8(const std::uint32_t*, unsigned, std::uint8_t*, const std::uint8_t*, std::uint8_t*,
                         std::size_t)
{
    std::abort();
}
void HardwareDecryptCfb8(const std::uint32_t*, unsigned, std::uint8_t*, const std::uint8_t*, std::uint8_t*,
                         std::size_t)
{
    std::abort();
}

}  // namespace zh::aes

#endif  // ZH_AES_HW
