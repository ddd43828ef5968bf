#pragma once
// The AES primitives behind TZH_rijndael, as free functions on the round key
// arrays. Round keys are 15 rows of eight words (only the first four words of
// rows 0 to rounds are used), passed flat with a stride of RowWords. A word
// holds a state column with row r in bits 8r..8r+7.
//
// Two paths compute identical results: the portable table path, and a path on
// the processor's AES instructions where the processor has them.

#include <cstddef>
#include <cstdint>

namespace zh::aes {

inline constexpr std::size_t RowWords = 8;
inline constexpr std::size_t Rows = 15;

// FIPS 197 key expansion of keyBytes (at most 32) bytes, zero-extended to 16,
// 24 or 32 bytes; enc gets the round keys, dec the round keys of the
// equivalent inverse cipher. Returns the number of rounds (10, 12 or 14).
unsigned ExpandKey(const std::uint8_t* key, std::size_t keyBytes, std::uint32_t* enc, std::uint32_t* dec);

// The table path.
void TableEncryptBlock(const std::uint32_t* enc, unsigned rounds, const std::uint8_t* in, std::uint8_t* out);
void TableDecryptBlock(const std::uint32_t* dec, unsigned rounds, const std::uint8_t* in, std::uint8_t* out);
// CFB with 8-bit segments over count bytes; chain is the 16-byte chaining
// block, updated. in and out may be the same buffer.
void TableEncryptCfb8(const std::uint32_t* enc, unsigned rounds, std::uint8_t* chain, const std::uint8_t* in,
                      std::uint8_t* out, std::size_t count);
void TableDecryptCfb8(const std::uint32_t* enc, unsigned rounds, std::uint8_t* chain, const std::uint8_t* in,
                      std::uint8_t* out, std::size_t count);

}  // namespace zh::aes
