/*
 * Turns secrets into Base64 text of AES-256-CBC and back. encryptWith pads, enciphers and encodes;
 * decryptWith undoes these steps in reverse and checks the length and padding on the way, and both
 * use runCipher for the AES step. encryptVakor and decryptVakor do the same under one process-wide
 * key, which installCipherKey has to set first.
 */
#include "server/config/cipher.h"

#include <openssl/evp.h>

#include <memory>
#include <optional>

#include "server/config/crypto.h"

namespace vakor::config {
namespace {

constexpr std::size_t kBlockSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Written once at start-up, before any request runs, and only read afterwards.
std::optional<CipherKey> g_installedKey;

// Runs AES-256-CBC without OpenSSL's own padding, so padding errors come from unpadPKCS.
Result<std::string> runCipher(const CipherKey& key, std::string_view input, bool encrypt) {
    // The smart pointer frees the context on each return path, errors included.
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.key.data(), key.iv.data(),
                                  encrypt ? 1 : 0) != 1) {
        return Error{"aes new: cipher initialisation failed"};
    }
    // Otherwise OpenSSL would add a second padding when encrypting, and strip it before unpadPKCS
    // could see it when decrypting.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // The spare block covers the most EVP_CipherUpdate may write beyond its input; the text is cut
    // to the real length below.
    std::string out(input.size() + kBlockSize, '\0');
    int written = 0;
    int finalWritten = 0;
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), outBytes, &written, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), outBytes + written, &finalWritten) != 1) {
        return Error{"aes: cipher operation failed"};
    }
    out.resize(static_cast<std::size_t>(written + finalWritten));
    return out;
}

}  // namespace

Result<std::string> unpadPKCS(std::string_view bytes) {
    if (bytes.empty()) return Error{"empty data"};
    // Read as unsigned, so a byte above 127 does not turn negative where char is signed.
    auto n = static_cast<unsigned char>(bytes.back());
    // The last bound keeps the subtraction below from wrapping round.
    if (n == 0 || n > kBlockSize || n > bytes.size()) return Error{"invalid padding length " + std::to_string(n)};
    for (std::size_t i = bytes.size() - n; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) != n) return Error{"invalid padding byte"};
    }
    return std::string(bytes.substr(0, bytes.size() - n));
}

Result<std::string> encryptWith(const CipherKey& key, std::string_view plain) {
    if (plain.empty()) return std::string();
    // Gives 1 to 16: 5 bytes get 11 more, and a full 16 get another 16, so the last byte tells the
    // padding length in each case.
    std::size_t k = kBlockSize - plain.size() % kBlockSize;
    std::string padded(plain);
    padded.append(k, static_cast<char>(k));
    auto encrypted = runCipher(key, padded, true);
    if (!encrypted) return encrypted.error();
    return crypto::base64Encode(*encrypted);
}

Result<std::string> decryptWith(const CipherKey& key, std::string_view text) {
    auto decoded = crypto::base64Decode(text);
    if (!decoded) return wrap("base64 decode", decoded.error());
    // Padding makes even the shortest cipher text one whole block, so other lengths are refused
    // before any AES work.
    if (decoded->size() < kBlockSize || decoded->size() % kBlockSize != 0) {
        return Error{"cipher text length " + std::to_string(decoded->size()) + " is not a multiple of " +
                     std::to_string(kBlockSize)};
    }
    auto plain = runCipher(key, *decoded, false);
    if (!plain) return plain.error();
    auto unpadded = unpadPKCS(*plain);
    if (!unpadded) return wrap("invalid padding", unpadded.error());
    return unpadded;
}

void installCipherKey(const CipherKey& key) {
    // A second call replaces the key for all later calls.
    g_installedKey = key;
}

bool cipherKeyInstalled() { return g_installedKey.has_value(); }

Result<std::string> encryptVakor(std::string_view plain) {
    // Checked before the key, so an empty text succeeds even with none installed; decryptVakor
    // asks for the key first.
    if (plain.empty()) return std::string();
    if (!g_installedKey) return Error{"aes new: no cipher key installed"};
    return encryptWith(*g_installedKey, plain);
}

Result<std::string> decryptVakor(std::string_view text) {
    if (!g_installedKey) return Error{"aes new: no cipher key installed"};
    return decryptWith(*g_installedKey, text);
}

}  // namespace vakor::config
