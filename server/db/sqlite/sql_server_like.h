// SQL Server's LIKE for the embedded engine, which registers it in place of its own: "%" any
// run, "_" one character, "[abc]", "[a-z]" and "[^a-z]" classes, and an optional ESCAPE
// character. Letters compare without regard to ASCII case, as under the recorder database's
// case-insensitive collation. A "[" without a closing "]" is an ordinary character.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vakor::db::sqlite {

// A pattern decoded once, so that a statement matching many rows decodes it once.
class LikePattern {
public:
    LikePattern(std::string_view pattern, std::optional<char32_t> escape);
    bool matches(std::string_view text) const;

private:
    bool isEscape(std::size_t pi) const;
    bool matchOne(std::size_t pi, char32_t c, std::size_t& nextPi) const;
    bool inClass(std::size_t from, std::size_t to, char32_t c) const;

    std::u32string p_;
    std::optional<char32_t> escape_;
};

bool sqlServerLike(std::string_view pattern, std::string_view text, std::optional<char32_t> escape = std::nullopt);

// The first code point of UTF-8 text, for an ESCAPE argument; nullopt for empty text.
std::optional<char32_t> firstCodePoint(std::string_view text);

}  // namespace vakor::db::sqlite
