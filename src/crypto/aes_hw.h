#pragma once
// The AES path on the processor's AES instructions (x86 AES-NI), on the same
// round key arrays as the table path and with identical results. Call these
// only when HardwareAesSupported() is true. On other processors and
// compilers, or when built with ZH_NO_AES_HW defined, ZH_AES_HW is 0,
// HardwareAesSupported() is false and the four functions are stubs that are
// never reached, so callers need no #if of their own.

#include <cstddef>
#include <cstdint>

#if !defined(ZH_NO_AES_HW) && (defined(__x86_64__) || defined(__i386__)) &&                                  \
    (defined(__GNUC__) || defined(__clang__))
#define ZH_AES_HW 1
#else
#define ZH_AES_HW 0
#endif

namespace zh::aes {

// Whether the processor has the AES instructions (and SSE4.1, which the
// path also uses).
bool HardwareAesSupported();

void HardwareEncryptBlock(const std::uint32_t* enc, unsigned rounds, const std::uint8_t* in,
                          std::uint8_t* out);
void HardwareDecryptBlock(const std::uint32_t* dec, unsigned rounds, const std::uint8_t* in,
                          std::uint8_t* out);
void HardwareEncryptCfb8(const std::uint32_t* enc, unsigned rounds, std::uint8_t* chain,
                         const std::uint8_t* in, std::uint8_t* out, std::size_t count);
void HardwareDecryptCfb8(const std::uint32_t* enc, unsigned rounds, std::uint8_t* chain,
                         const std::uint8_t* in, std::uint8_t* out, std::size_t count);

}  // namespace zh::aes
