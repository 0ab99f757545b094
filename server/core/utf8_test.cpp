/*
 * Decodes valid and malformed UTF-8 against expected code points, then encodes code points and
 * decodes them again.
 */
#include "server/core/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vakor {
namespace {

TEST(Utf8, DecodesTextAndReadsEachMalformedByteAsOneReplacement) {
    struct Case {
        std::string name, text;
        std::u32string codePoints;
    };
    const char32_t R = kReplacementCharacter;
    // Some literals are split, as in "\x80" "b", because a hex escape would take the b as another
    // digit. The surrogate gives three replacements: its lead byte is refused, then each
    // continuation byte is stray.
    const std::vector<Case> cases = {
        {"ascii", "ab", U"ab"},
        {"persian", "سلام", U"سلام"},
        {"four bytes", "\xF0\x9F\x93\x9E", U"\U0001F4DE"},
        {"stray continuation", "a\x80" "b", {U'a', R, U'b'}},
        {"truncated", "\xD8", {R}},
        {"broken sequence keeps what follows", "\xD8" "a", {R, U'a'}},
        {"overlong slash", "\xC0\xAF", {R, R}},
        {"surrogate", "\xED\xA0\x80", {R, R, R}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeUtf8(c.text), c.codePoints) << c.name;
}

TEST(Utf8, EncodingRoundTripsEveryLength) {
    // Covers one, two, three and four bytes.
    for (char32_t cp : {U'A', U'\u00E9', U'\u0633', U'\u20AC', U'\U0001F4DE'}) {
        std::string text;
        appendUtf8(text, cp);
        EXPECT_EQ(decodeUtf8(text), std::u32string(1, cp));
    }
}

}  // namespace
}  // namespace vakor
