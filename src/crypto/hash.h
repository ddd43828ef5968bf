#pragma once
// The hash class framework. A hash is idle until Start, running until Finish,
// and idle again afterwards. Class-level values are static members, so they
// can be read without an instance; the virtual accessors report them for an
// object. A TZH_hashclass bundles them with a factory and serves as a
// class reference (see HashClass<>).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace zh {

class EZH_hash : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TZH_hash {
public:
    static constexpr int ClassId = -1;
    static constexpr std::string_view ClassAlgorithm{};
    static constexpr int ClassHashSize = -1;  // bits
    static bool ClassKnownAnswerTest() { return false; }

    TZH_hash() = default;
    TZH_hash(const TZH_hash&) = delete;
    TZH_hash& operator=(const TZH_hash&) = delete;
    virtual ~TZH_hash() = default;

    virtual int Id() const { return ClassId; }
    virtual std::string_view Algorithm() const { return ClassAlgorithm; }
    virtual int HashSize() const { return ClassHashSize; }
    virtual bool KnownAnswerTest() const { return ClassKnownAnswerTest(); }

    virtual void Start() {}
    // Writes HashSize / 8 bytes.
    virtual void Finish(void* /*digest*/) {}
    virtual void Wipe() {}
    virtual void AddBytes(const void* /*data*/, std::size_t /*count*/) {}

    void AddText(std::string_view text) { AddBytes(text.data(), text.size()); }

    bool Started() const { return started_; }

protected:
    bool started_ = false;
};

// A class reference: the class-level values of a hash class and a way to
// make an instance of it.
struct TZH_hashclass {
    int Id;
    std::string_view Algorithm;
    int HashSize;
    bool (*KnownAnswerTest)();
    std::unique_ptr<TZH_hash> (*Create)();
};

template <class Hash>
inline constexpr TZH_hashclass HashClass{
    Hash::ClassId, Hash::ClassAlgorithm, Hash::ClassHashSize, &Hash::ClassKnownAnswerTest,
    []() -> std::unique_ptr<TZH_hash> { return std::make_unique<Hash>(); }};

}  // namespace zh
