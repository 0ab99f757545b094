/*
 * Compares the escaping, decoding and trimming helpers with literal results, including text that
 * must come through unchanged.
 */
#include "server/core/strings.h"

#include <gtest/gtest.h>

namespace vakor {
namespace {

TEST(Strings, EscapeControlKeepsTextAndShowsControlCharacters) {
    struct Case {
        std::string in, out;
    };
    for (const Case& c : {Case{"admin", "admin"}, Case{"علی رضا", "علی رضا"},
                          Case{"x\n[2026-01-01 00:00:00] | INFO | LOGIN_COMPLETE", "x\\n[2026-01-01 00:00:00] | INFO | LOGIN_COMPLETE"},
                          Case{"a\rb\tc", "a\\rb\\tc"}, Case{std::string("e\x1b[0m\x7f", 6), "e\\x1b[0m\\x7f"}}) {
        EXPECT_EQ(escapeControl(c.in), c.out);
    }
}

TEST(Strings, UrlDecodeAndTrim) {
    // An escape cut short and one without hex digits both stay as written, and a plus becomes a
    // space only when asked for.
    EXPECT_EQ(urlDecode("a%20b+c%2", true), "a b c%2");
    EXPECT_EQ(urlDecode("a+b%zz", false), "a+b%zz");
    EXPECT_EQ(trim("  \t x y \r\n"), "x y");
    EXPECT_EQ(htmlEscape("<a href=\"x\">'&'</a>"), "&lt;a href=&#34;x&#34;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

}  // namespace
}  // namespace vakor
