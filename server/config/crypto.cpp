/*
 * Turns bytes into digests and text forms and back, on strings that may hold any byte, zero
 * included. OpenSSL does the hashing, the random bytes and the comparison; Base64 and hex are
 * worked out here. The URL-safe pair is a thin layer over the standard Base64 pair: it swaps two
 * characters and drops or restores padding, so the bit handling exists once. Decoders check their
 * input as they go and return an Error instead of partial output. The functions share no state
 * beyond the constant alphabet and may be called in any order.
 */
#include "server/config/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>

namespace vakor::crypto {
namespace {

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The position in the alphabet is the 6-bit value: 'A' is 0, '/' is 63. '=' is not in the
// alphabet, so it gives -1 too and the decoder must deal with padding first.
int base64Value(char c) {
    auto at = kBase64Alphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

std::string sha256(std::string_view data) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data());
    // The size is passed because a digest can contain zero bytes, which would cut a C-style string
    // short.
    return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

std::string hmacSha256(std::string_view key, std::string_view data) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac.data(), &length);
    // The buffer has room for the largest digest OpenSSL knows; `length`, set by HMAC, cuts the
    // result to the 32 bytes of SHA-256.
    return std::string(reinterpret_cast<const char*>(mac.data()), length);
}

std::string base64Encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Without the unsigned cast, a byte from 0x80 up could be sign-extended and spill ones into
    // its neighbours' bits when shifted and combined.
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    // Written as i + 2 < size, not i < size - 2, which would wrap around for inputs shorter than
    // two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // "Man" is 0x4D616E, split into 19, 22, 5, 46: "TWFu".
        unsigned v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += kBase64Alphabet[(v >> 6) & 63];
        out += kBase64Alphabet[v & 63];
    }
    std::size_t rest = bytes.size() - i;
    // One byte left fills two characters, the second padded with four zero bits: "M" gives "TQ==".
    if (rest == 1) {
        unsigned v = byte(i) << 16;
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        unsigned v = (byte(i) << 16) | (byte(i + 1) << 8);
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += kBase64Alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

Result<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return Error{"illegal base64 data: length " + std::to_string(text.size())};
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            bool lastQuad = i + 4 == text.size();
            // Padding counts only in the last two places of the last group; an '=' elsewhere falls
            // through to the lookup and fails.
            if (c == '=' && lastQuad && k >= 2) {
                v[k] = 0;
                ++padding;
                continue;
            }
            // Once padding has begun nothing else may follow, so "TQ=u" fails at byte 3.
            v[k] = padding > 0 ? -1 : base64Value(c);
            if (v[k] < 0) return Error{"illegal base64 data at input byte " + std::to_string(i + k)};
        }
        if (padding == 1 && text[i + 2] == '=') return Error{"illegal base64 data at input byte " + std::to_string(i + 2)};
        unsigned triple = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out += static_cast<char>((triple >> 16) & 0xFF);
        // Each '=' takes one byte off the group: "TWE=" gives two bytes, "TQ==" one.
        if (padding < 2) out += static_cast<char>((triple >> 8) & 0xFF);
        if (padding < 1) out += static_cast<char>(triple & 0xFF);
    }
    return out;
}

std::string base64UrlEncode(std::string_view bytes) {
    std::string text = base64Encode(bytes);
    while (!text.empty() && text.back() == '=') text.pop_back();
    for (char& c : text) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return text;
}

Result<std::string> base64UrlDecode(std::string_view text) {
    std::string standard(text);
    for (char& c : standard) {
        // The else-chain matters: a '-' just turned into '+' must not reach the test that rejects
        // '+' in the input.
        if (c == '-') c = '+';
        else if (c == '_') c = '/';
        else if (c == '+' || c == '/' || c == '=') return Error{"illegal base64url data"};
    }
    while (standard.size() % 4 != 0) standard += '=';
    // A length of 4n + 1 cannot be valid: "A" becomes "A===", whose '=' in the second place
    // base64Decode rejects.
    return base64Decode(standard);
}

Result<std::string> hexDecode(std::string_view hex) {
    if (hex.size() % 2 != 0) return Error{"odd length hex string"};
    std::string out;
    out.reserve(hex.size() / 2);
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = digit(hex[i]);
        int lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return Error{"invalid byte in hex string"};
        // "fF" gives 15 * 16 + 15 = 255; both cases of letter are read, though hexEncode writes
        // lower case.
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

std::string hexEncode(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Taken as unsigned so that b >> 4 stays within 0 to 15; a negative value would index outside
    // the table.
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

Result<std::string> randomBytes(std::size_t count) {
    std::string out(count, '\0');
    // RAND_bytes reports success only with 1, so both 0 and negative results become the error.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        return Error{"random source failed"};
    }
    return out;
}

bool constantTimeEqual(std::string_view a, std::string_view b) {
    // CRYPTO_memcmp takes one length for both buffers, so unequal sizes have to be settled first.
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace vakor::crypto
