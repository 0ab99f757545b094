// The stored-secret cipher shared with the recorder's own programs: Base64 text of AES-256-CBC
// with PKCS#7 padding under the installation's fixed key and vector. The key and vector are
// settings of the installation (see cipher_key.h); nothing here has a built-in default.
// Only this file and crypto.cpp include OpenSSL.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "server/core/result.h"

namespace vakor::config {

struct CipherKey {
    std::array<unsigned char, 32> key{};
    std::array<unsigned char, 16> iv{};
};

// Encrypts with the given key; an empty plaintext gives an empty text.
Result<std::string> encryptWith(const CipherKey& key, std::string_view plain);
// Decrypts a stored-secret text with the given key.
Result<std::string> decryptWith(const CipherKey& key, std::string_view text);
// Removes PKCS#7 padding: "empty data", "invalid padding length %d", "invalid padding byte".
Result<std::string> unpadPKCS(std::string_view bytes);

// The process-wide key, installed once at start-up before any request runs.
void installCipherKey(const CipherKey& key);
bool cipherKeyInstalled();
// encryptWith/decryptWith under the installed key; "aes new: no cipher key installed" without.
Result<std::string> encryptVakor(std::string_view plain);
Result<std::string> decryptVakor(std::string_view text);

}  // namespace vakor::config
