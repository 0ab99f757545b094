/*
 * Matches text against a SQL Server LIKE pattern, with both decoded to code points so that "_"
 * takes one character however many bytes it has. The constructor decodes the pattern once;
 * matches() then walks pattern and text together, asks matchOne() about one element at a time, and
 * goes back to the latest "%" when an element fails. Matching keeps its positions in local
 * variables and leaves the object unchanged.
 */
#include "server/db/sqlite/sql_server_like.h"

#include <string>

#include "server/core/utf8.h"

namespace vakor::db::sqlite {
namespace {

char32_t fold(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

}  // namespace

LikePattern::LikePattern(std::string_view pattern, std::optional<char32_t> escape)
    : p_(decodeUtf8(pattern)), escape_(escape) {}

bool LikePattern::matches(std::string_view text) const {
    std::u32string s = decodeUtf8(text);
    std::size_t pi = 0, si = 0;
    std::size_t starPattern = std::u32string::npos, starText = 0;
    while (si < s.size()) {
        if (pi < p_.size() && p_[pi] == '%' && !isEscape(pi)) {
            while (pi < p_.size() && p_[pi] == '%') ++pi;
            // Remembers where to resume. One restart point is enough, because an earlier "%"
            // taking more text could not match anything the latest one cannot.
            starPattern = pi;
            starText = si;
            continue;
        }
        std::size_t nextPi = pi;
        if (pi < p_.size() && matchOne(pi, s[si], nextPi)) {
            pi = nextPi;
            ++si;
            continue;
        }
        if (starPattern == std::u32string::npos) return false;
        // Lets the "%" swallow one more character and tries again. With "%ab" on "aab", "a"
        // matches at 0, "b" fails at 1, and the retry from 1 succeeds.
        pi = starPattern;
        si = ++starText;
    }
    while (pi < p_.size() && p_[pi] == '%') ++pi;
    return pi == p_.size();
}

// An escape character that ends the pattern has nothing to escape, so it counts as an ordinary
// character.
bool LikePattern::isEscape(std::size_t pi) const { return escape_ && p_[pi] == *escape_ && pi + 1 < p_.size(); }

// Whether the pattern element at pi matches c; nextPi is set past the element.
bool LikePattern::matchOne(std::size_t pi, char32_t c, std::size_t& nextPi) const {
    if (isEscape(pi)) {
        nextPi = pi + 2;
        return fold(p_[pi + 1]) == fold(c);
    }
    if (p_[pi] == '_') {
        nextPi = pi + 1;
        return true;
    }
    if (p_[pi] == '[') {
        // The first "]" closes the class, so "[]" is an empty class that matches no character.
        std::size_t close = p_.find(']', pi + 1);
        if (close != std::u32string::npos) {
            nextPi = close + 1;
            return inClass(pi + 1, close, c);
        }
    }
    nextPi = pi + 1;
    return fold(p_[pi]) == fold(c);
}

bool LikePattern::inClass(std::size_t from, std::size_t to, char32_t c) const {
    bool negate = from < to && p_[from] == '^';
    if (negate) ++from;
    char32_t folded = fold(c);
    bool found = false;
    for (std::size_t i = from; i < to; ++i) {
        // A range needs an end before the closing bracket: in "[a-]" the "-" is an ordinary
        // member.
        if (i + 2 < to && p_[i + 1] == '-') {
            if (folded >= fold(p_[i]) && folded <= fold(p_[i + 2])) found = true;
            i += 2;
        } else if (fold(p_[i]) == folded) {
            found = true;
        }
    }
    return found != negate;
}

bool sqlServerLike(std::string_view pattern, std::string_view text, std::optional<char32_t> escape) {
    return LikePattern(pattern, escape).matches(text);
}

std::optional<char32_t> firstCodePoint(std::string_view text) {
    std::u32string decoded = decodeUtf8(text);
    if (decoded.empty()) return std::nullopt;
    return decoded.front();
}

}  // namespace vakor::db::sqlite
