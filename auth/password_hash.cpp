/*
 * Turns a password and salt into base64 text holding the digest followed by the salt, and checks a
 * password by taking the salt back out of the stored text and computing that text again.
 */
#include "auth/password_hash.h"

#include <unicode/uchar.h>

#include "server/config/crypto.h"
#include "server/core/log.h"
#include "server/core/utf8.h"

namespace vakor::auth {
namespace {

constexpr std::size_t kDigestBytes = 32;

// Unicode simple upper-case mapping per code point (no "ß" to "SS").
std::string upperCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        appendUtf8(out, static_cast<char32_t>(u_toupper(static_cast<UChar32>(nextCodePoint(text, pos)))));
    }
    return out;
}

}  // namespace

// Upper-casing makes "Secret" and "SECRET" hash alike; changing it, or the order of password and
// salt, would stop existing stored hashes from matching.
std::string computeHash(std::string_view password, std::string_view salt) {
    std::string input = upperCase(password);
    input.append(salt);
    std::string stored = crypto::sha256(input);
    stored.append(salt);
    return crypto::base64Encode(stored);
}

bool verifyHash(std::string_view password, std::string_view storedText) {
    auto decoded = crypto::base64Decode(storedText);
    if (!decoded) {
        logWrite(LogLevel::Debug, "VERIFY_HASH | Base64 decode error: %s", decoded.error().message.c_str());
        return false;
    }
    // With fewer than 32 bytes the substr below would throw; exactly 32 passes and means an empty
    // salt.
    if (decoded->size() < kDigestBytes) {
        logWrite(LogLevel::Debug, "VERIFY_HASH | Hash too short: %zu bytes", decoded->size());
        return false;
    }
    std::string expected = computeHash(password, std::string_view(*decoded).substr(kDigestBytes));
    // Whole encoded texts are compared, lengths first, so constantTimeEqual gets inputs of equal
    // size.
    bool match = expected.size() == storedText.size() && crypto::constantTimeEqual(expected, storedText);
    logWrite(LogLevel::Debug, "VERIFY_HASH | ExpectedLen: %zu | StoredLen: %zu | Match: %s", expected.size(),
             storedText.size(), match ? "true" : "false");
    return match;
}

}  // namespace vakor::auth
