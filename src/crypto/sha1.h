#pragma once
// SHA-1 (FIPS 180-4). The state, counters and buffered bytes are cleared when
// a digest is finished, and the buffered block and the message schedule after
// every compression.

#include <array>
#include <cstdint>

#include "crypto/hash.h"

namespace zh {

class TZH_sha1 : public TZH_hash {
public:
    static constexpr int ClassId = 2;
    static constexpr std::string_view ClassAlgorithm{"SHA1"};
    static constexpr int ClassHashSize = 160;
    static constexpr std::size_t DigestBytes = ClassHashSize / 8;
    static bool ClassKnownAnswerTest();

    TZH_sha1() = default;
    ~TZH_sha1() override;

    int Id() const override { return ClassId; }
    std::string_view Algorithm() const override { return ClassAlgorithm; }
    int HashSize() const override { return ClassHashSize; }
    bool KnownAnswerTest() const override { return ClassKnownAnswerTest(); }

    void Start() override;
    void Finish(void* digest) override;
    void Wipe() override;
    void AddBytes(const void* data, std::size_t count) override;

private:
    void CompressBlock();

    std::uint32_t BitCountHigh = 0;
    std::uint32_t BitCountLow = 0;
    std::uint32_t BufferFill = 0;
    std::array<std::uint32_t, 5> State{};
    std::array<std::uint8_t, 64> Block{};
};

}  // namespace zh
