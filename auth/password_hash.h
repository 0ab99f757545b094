// The recorder's salted password hash, reproduced exactly so that the hashes its own programs
// stored verify unchanged. The stored text is the standard Base64 of
// SHA-256(UTF-8 of the upper-cased password, then the salt) followed by the salt itself.
// Upper-casing is the Unicode simple mapping, one code point at a time, so passwords are
// case-insensitive and "ß" stays "ß".
#pragma once

#include <string>
#include <string_view>

namespace vakor::auth {

// The stored text the password would have with this salt (any bytes, possibly none).
std::string computeHash(std::string_view password, std::string_view salt);

// Whether the password matches the stored text: the salt is everything after the first 32
// decoded bytes, and the recomputed text must equal the stored one byte for byte (compared in
// constant time). Logs each step at DEBUG, never the password.
bool verifyHash(std::string_view password, std::string_view storedText);

}  // namespace vakor::auth
