/*
 * Turns two hexadecimal texts into a cipher key and vector, and finds those texts in the
 * environment or in a key file. loadCipherKey settles on one source and hands both texts to
 * parseCipherKey, which checks length and digits the same way for either; loadCipherKey then puts
 * the source's name in front of a parse error. formatCipherKeyFile produces text that the file
 * loop can read back.
 */
#include "server/config/cipher_key.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/config/crypto.h"
#include "server/core/strings.h"

namespace vakor::config {
namespace {

constexpr std::size_t kKeyHexDigits = 64;
constexpr std::size_t kIvHexDigits = 32;

std::string envOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

Result<CipherKey> parseCipherKey(std::string_view keyHex, std::string_view ivHex) {
    keyHex = trim(keyHex);
    ivHex = trim(ivHex);
    if (keyHex.size() != kKeyHexDigits) {
        return Error{"cipher key must be " + std::to_string(kKeyHexDigits) + " hex digits, got " +
                     std::to_string(keyHex.size())};
    }
    if (ivHex.size() != kIvHexDigits) {
        return Error{"cipher vector must be " + std::to_string(kIvHexDigits) + " hex digits, got " +
                     std::to_string(ivHex.size())};
    }
    // The copies below do no bounds checking, so the lengths must be settled first: 64 digits
    // decode to 32 bytes and 32 digits to 16.
    auto key = crypto::hexDecode(keyHex);
    if (!key) return wrap("cipher key", key.error());
    auto iv = crypto::hexDecode(ivHex);
    if (!iv) return wrap("cipher vector", iv.error());
    CipherKey out;
    std::copy(key->begin(), key->end(), out.key.begin());
    std::copy(iv->begin(), iv->end(), out.iv.begin());
    return out;
}

std::string formatCipherKeyFile(const CipherKey& key) {
    std::string keyBytes(key.key.begin(), key.key.end());
    std::string ivBytes(key.iv.begin(), key.iv.end());
    return "key=" + crypto::hexEncode(keyBytes) + "\niv=" + crypto::hexEncode(ivBytes) + "\n";
}

Result<CipherKey> loadCipherKey(const std::string& exeDir) {
    std::string keyHex = envOrEmpty("VAKOR_CIPHER_KEY");
    std::string ivHex = envOrEmpty("VAKOR_CIPHER_IV");
    // One variable is enough to choose the environment. The other then stays empty and fails the
    // length check with "got 0", so a key and a vector from different sources are never combined.
    if (!keyHex.empty() || !ivHex.empty()) {
        auto parsed = parseCipherKey(keyHex, ivHex);
        if (!parsed) return wrap("VAKOR_CIPHER_KEY/VAKOR_CIPHER_IV", parsed.error());
        return parsed;
    }
    std::filesystem::path path = std::filesystem::path(exeDir) / kCipherKeyFile;
    std::ifstream file(path);
    if (!file) {
        return Error{"no cipher key: set VAKOR_CIPHER_KEY and VAKOR_CIPHER_IV or write " + path.string()};
    }
    std::string line;
    while (std::getline(file, line)) {
        auto text = trim(line);
        auto eq = text.find('=');
        if (eq == std::string_view::npos) continue;
        auto name = asciiLower(trim(text.substr(0, eq)));
        auto value = std::string(trim(text.substr(eq + 1)));
        // Both texts are still empty before the loop, so a name the file lacks is reported as 0
        // digits. If a name is repeated, the later line wins.
        if (name == "key") keyHex = value;
        if (name == "iv") ivHex = value;
    }
    auto parsed = parseCipherKey(keyHex, ivHex);
    if (!parsed) return wrap(path.string(), parsed.error());
    return parsed;
}

}  // namespace vakor::config
