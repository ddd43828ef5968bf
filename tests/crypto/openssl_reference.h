/*
 * Computes AES, SHA-1 and Base64 results with OpenSSL, to hold other implementations against.
 * OpenSslCrypt does the cipher work, for a cipher looked up by OpenSslAes or taken from OpenSSL
 * directly. DocumentKey builds on these: it hashes the key text first, then encrypts a zero block
 * under that key to get the initialisation vector. A cipher that is missing or fails is reported
 * as std::runtime_error.
 */
#pragma once
// OpenSSL as an independent reference for the tests and benchmarks.

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zh::test {

inline const EVP_CIPHER* OpenSslAes(const char* mode, std::size_t keyBytes)
{
    // 24 bytes and "cfb8" give "aes-192-cfb8". The cipher returned belongs to OpenSSL and isn't
    // freed by the caller.
    const std::string name = "aes-" + std::to_string(keyBytes * 8) + "-" + mode;
    const EVP_CIPHER* cipher = EVP_get_cipherbyname(name.c_str());
    if (cipher == nullptr)
        throw std::runtime_error("OpenSSL lacks " + name);
    return cipher;
}

// Runs an OpenSSL cipher without padding over data.
inline std::string OpenSslCrypt(const EVP_CIPHER* type, std::string_view key, std::string_view iv,
                                std::string_view data, bool encrypt)
{
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                              &EVP_CIPHER_CTX_free);
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const auto* v = iv.empty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.data());
    if (EVP_CipherInit_ex(ctx.get(), type, nullptr, k, v, encrypt ? 1 : 0) != 1)
        throw std::runtime_error("EVP_CipherInit_ex failed");
    // Without padding, a block mode such as ECB needs whole blocks of 16 bytes; otherwise
    // EVP_CipherFinal_ex fails and this throws.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    std::string out(data.size() + 32, '\0');
    int n = 0, tail = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char*>(data.data()),
                         int(data.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), o + n, &tail) != 1)
        throw std::runtime_error("EVP_CipherUpdate failed");
    out.resize(std::size_t(n + tail));
    return out;
}

inline std::string OpenSslSha1(std::string_view data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha1(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), size);
}

inline std::string OpenSslBase64(std::string_view data)
{
    // Four characters for every three bytes begun, plus the zero byte EVP_EncodeBlock writes: 4
    // bytes need 8 + 1. The resize then drops the zero byte.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
    out.resize(std::size_t(n));
    return out;
}

// The document stream's cipher: AES-192 under the SHA-1 digest of the key
// text followed by four zero bytes, with the encryption of the zero block as
// initialisation vector.
struct DocumentKey {
    // Must stay declared before iv, whose initialiser uses it; members are initialised in order of
    // declaration. 20 digest bytes and 4 zero bytes make the 24 of AES-192.
    std::string key;
    std::string iv;
    explicit DocumentKey(std::string_view keyText)
        : key(OpenSslSha1(keyText) + std::string(4, '\0'))
        , iv(OpenSslCrypt(EVP_aes_192_ecb(), key, {}, std::string(16, '\0'), true))
    {
    }
};

}  // namespace zh::test
