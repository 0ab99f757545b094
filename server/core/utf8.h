// UTF-8 text as code points and back. Every place that needs code points (the password hash's
// case mapping, the ODBC driver's wide text, the embedded engine's LIKE) reads them here, so
// malformed text is read one way everywhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vakor {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point that starts at `pos`, advancing `pos` past it. A malformed sequence (a stray
// continuation byte, a truncated or overlong sequence, a surrogate, a value beyond U+10FFFF)
// reads as U+FFFD and advances by one byte only, so the bytes after it are read afresh.
char32_t nextCodePoint(std::string_view text, std::size_t& pos);

// The whole text as code points, malformed sequences as above.
std::u32string decodeUtf8(std::string_view text);

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace vakor
