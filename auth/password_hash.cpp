#include "auth/password_hash.h"

#include <unicode/uchar.h>

#include "server/config/crypto.h"
#include "server/core/log.h"

namespace vakor::auth {
namespace {

constexpr std::size_t kDigestBytes = 32;
constexpr UChar32 kReplacement = 0xFFFD;

void appendUtf8(std::string& out, UChar32 cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The next code point of UTF-8 text at `pos`; a malformed byte reads as U+FFFD and is skipped
// alone, as the recorder's tools treat it.
UChar32 nextCodePoint(std::string_view text, std::size_t& pos) {
    auto byte = static_cast<unsigned char>(text[pos]);
    int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || pos + static_cast<std::size_t>(length) > text.size()) {
        ++pos;
        return kReplacement;
    }
    UChar32 cp = length == 1 ? byte : byte & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) {
        auto next = static_cast<unsigned char>(text[pos + static_cast<std::size_t>(k)]);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    static constexpr UChar32 kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    bool overlong = cp < kMinimum[length];
    bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (overlong || surrogate || cp > 0x10FFFF) {
        ++pos;
        return kReplacement;
    }
    pos += static_cast<std::size_t>(length);
    return cp;
}

// Unicode simple upper-case mapping per code point (no "ß" to "SS").
std::string upperCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) appendUtf8(out, u_toupper(nextCodePoint(text, pos)));
    return out;
}

}  // namespace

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
    if (decoded->size() < kDigestBytes) {
        logWrite(LogLevel::Debug, "VERIFY_HASH | Hash too short: %zu bytes", decoded->size());
        return false;
    }
    std::string expected = computeHash(password, std::string_view(*decoded).substr(kDigestBytes));
    bool match = expected.size() == storedText.size() && crypto::constantTimeEqual(expected, storedText);
    logWrite(LogLevel::Debug, "VERIFY_HASH | ExpectedLen: %zu | StoredLen: %zu | Match: %s", expected.size(),
             storedText.size(), match ? "true" : "false");
    return match;
}

}  // namespace vakor::auth
