// Where the installation keeps the stored-secret key and vector: the environment variables
// VAKOR_CIPHER_KEY (64 hex digits) and VAKOR_CIPHER_IV (32 hex digits), or else the key file
// <exeDir>/Config/vakor_cipher.key holding the same two values, one per line ("key=<hex>" and
// "iv=<hex>"). Without valid ones the server refuses to start.
#pragma once

#include <string>
#include <string_view>

#include "server/config/cipher.h"
#include "server/core/result.h"

namespace vakor::config {

inline constexpr const char* kCipherKeyFile = "Config/vakor_cipher.key";

Result<CipherKey> parseCipherKey(std::string_view keyHex, std::string_view ivHex);
// The key file's text for a key, as the demo and installers write it.
std::string formatCipherKeyFile(const CipherKey& key);
// Reads the environment first, then the key file under exeDir.
Result<CipherKey> loadCipherKey(const std::string& exeDir);

}  // namespace vakor::config
