// Cryptographic primitives over OpenSSL, so that no other file includes it: SHA-256, HMAC,
// standard Base64, hexadecimal, the system's random source and a constant-time comparison.
#pragma once

#include <string>
#include <string_view>

#include "server/core/result.h"

namespace vakor::crypto {

// Raw 32-byte digests.
std::string sha256(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);

// Standard alphabet with "=" padding.
std::string base64Encode(std::string_view bytes);
// Strict: fails on characters outside the alphabet, bad padding or a length not a multiple of 4.
Result<std::string> base64Decode(std::string_view text);
// URL-safe alphabet without padding, for cookie values.
std::string base64UrlEncode(std::string_view bytes);
Result<std::string> base64UrlDecode(std::string_view text);

Result<std::string> hexDecode(std::string_view hex);
std::string hexEncode(std::string_view bytes);

// Bytes from the system's cryptographic random source; an error when it fails, never a
// weaker fallback.
Result<std::string> randomBytes(std::size_t count);

// Compares every byte of equal-length inputs without stopping at the first difference.
bool constantTimeEqual(std::string_view a, std::string_view b);

}  // namespace vakor::crypto
