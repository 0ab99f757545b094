/*
 * Checks the LIKE matcher directly, without the engine, through sqlServerLike. One table covers
 * matching without an escape character, from wildcards, classes and letter case to text outside
 * ASCII; a second test covers escapes. Each call builds a new pattern, so reuse of a LikePattern
 * over several texts is not exercised.
 */
#include "server/db/sqlite/sql_server_like.h"

#include <gtest/gtest.h>

#include <vector>

namespace vakor::db::sqlite {
namespace {

TEST(SqlServerLike, MatchesAsSqlServerDoes) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    // The backslashes are doubled for C++ alone: "\\\\%" is the pattern \\%, as backslash is no
    // escape character for LIKE unless one is given.
    const std::vector<Case> cases = {
        {"%0912%", "09121234567", true},
        {"%0912%", "02188001234", false},
        {"OfflineCallInfo%", "OfflineCallInfo_1403", true},
        {"OfflineCallInfo%", "offlinecallinfo", true},  // the collation ignores case
        {"%CallCenterMessage[_]%", "CallCenterMessage_1", true},
        {"%CallCenterMessage[_]%", "OldCallCenterMessage_2", true},
        {"%CallCenterMessage[_]%", "CallCenterMessageX1", false},
        {"%CallCenterMessage[_]%", "CallCenterMessage", false},
        {"\\\\%VakorArchive%", "\\\\ARCH\\VakorArchive\\Calls", true},
        {"\\\\%VakorArchive%", "D:\\VakorArchive", false},
        {"a_c", "abc", true},
        {"a_c", "ac", false},
        {"[a-c]x", "Bx", true},
        {"[^a-c]x", "dx", true},
        {"[^a-c]x", "ax", false},
        {"%", "", true},
        {"", "", true},
        {"_", "", false},
        {"[abc", "[abc", true},  // no closing bracket: an ordinary character
        {"%علی%", "محمد علی رضایی", true},
        {"_ی", "علی", false},
        {"__ی", "علی", true},  // one character is one code point, not one byte
        {"%a%b%c", "xxaxxbxxc", true},
        {"%a%b%c", "xxaxxbxx", false},
    };
    for (const auto& c : cases) EXPECT_EQ(sqlServerLike(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
}

TEST(SqlServerLike, EscapeCharacterMakesWildcardsLiteral) {
    // "!%" is one element that matches just a percent sign, so "1000" fails in the next line where
    // a bare "%" would accept it.
    EXPECT_TRUE(sqlServerLike("100!%", "100%", U'!'));
    EXPECT_FALSE(sqlServerLike("100!%", "1000", U'!'));
    EXPECT_TRUE(sqlServerLike("a!_b", "a_b", U'!'));
    EXPECT_FALSE(sqlServerLike("a!_b", "axb", U'!'));
}

}  // namespace
}  // namespace vakor::db::sqlite
