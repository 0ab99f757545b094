/*
 * Checks the SQL rewriting as plain text and values, with no driver or database. The first tests
 * take a statement through toPositional and then orderParameters, as a caller would; the later
 * ones cover the declared types and the two texts built from them, executeSqlForm and noExecBatch.
 * Expected strings are compared whole, so a change in spacing or punctuation also fails.
 */
#include "server/db/odbc/odbc_parameters.h"

#include <gtest/gtest.h>

#include <vector>

namespace vakor::db::odbc {
namespace {

// The cases cover a parameter used twice, which gives two markers with the same number, numbers
// out of order, and an upper-case @P2. @p10 must be read as ten, not as @p1 followed by a 0, and
// names inside quotes, brackets or comments must stay untouched.
TEST(OdbcParameters, NumberedParametersBecomeOrderedMarkers) {
    struct Case {
        const char* sql;
        const char* positional;
        std::vector<int> numbers;
    };
    const std::vector<Case> cases = {
        {"SELECT 1", "SELECT 1", {}},
        {"WHERE (CallNumbers LIKE @p1 OR CallerID LIKE @p1) AND x >= @p2", "WHERE (CallNumbers LIKE ? OR CallerID LIKE ?) AND x >= ?",
         {1, 1, 2}},
        {"INSERT INTO t (a, b, c) VALUES (@p1, @p3, @p2)", "INSERT INTO t (a, b, c) VALUES (?, ?, ?)", {1, 3, 2}},
        {"UPDATE t SET a = @P2 WHERE id = @p1", "UPDATE t SET a = ? WHERE id = ?", {2, 1}},
        {"SELECT '@p1', [@p2], @p10 -- @p3", "SELECT '@p1', [@p2], ? -- @p3", {10}},
        {"OFFSET @p11 ROWS FETCH NEXT @p12 ROWS ONLY", "OFFSET ? ROWS FETCH NEXT ? ROWS ONLY", {11, 12}},
    };
    for (const auto& c : cases) {
        auto statement = toPositional(c.sql);
        ASSERT_TRUE(statement) << c.sql;
        EXPECT_EQ(statement->sql, c.positional);
        EXPECT_EQ(statement->parameterNumbers, c.numbers) << c.sql;
    }
}

TEST(OdbcParameters, ParametersAreRepeatedAndReordered) {
    auto statement = toPositional("SELECT @p2, @p1, @p2");
    ASSERT_TRUE(statement);
    // @p1 is "one" and @p2 is 2, so the markers for @p2, @p1, @p2 take 2, "one", 2: three values
    // from a list of two.
    auto ordered = orderParameters(*statement, {std::string("one"), std::int64_t{2}});
    ASSERT_TRUE(ordered);
    EXPECT_EQ(*ordered, (Params{std::int64_t{2}, std::string("one"), std::int64_t{2}}));
}

TEST(OdbcParameters, MissingParameterIsNamed) {
    // The statement names only two parameters and two are given, yet it must fail: what counts is
    // the highest number used, not how many markers there are.
    auto statement = toPositional("SELECT @p1, @p3");
    ASSERT_TRUE(statement);
    auto ordered = orderParameters(*statement, {std::int64_t{1}, std::int64_t{2}});
    ASSERT_FALSE(ordered);
    EXPECT_EQ(ordered.error().message, "statement uses @p3 but 2 parameters were given");
}

}  // namespace
}  // namespace vakor::db::odbc

namespace vakor::db::odbc {
namespace {

// Sizes are tested on both sides of each limit: 8000 bytes still fit the sized type and 8001 do
// not, and likewise 4000 and 4001 text units.
TEST(OdbcParameters, EachKindIsDeclaredAsSqlServersType) {
    struct Case {
        Param param;
        const char* declared;
    };
    const std::vector<Case> cases = {
        {std::int64_t{1}, "BIGINT"},
        {1.5, "FLOAT"},
        {true, "BIT"},
        {DateTime{2024, 1, 2, 3, 4, 5, 0}, "DATETIME2(7)"},
        {GuidParam{"33221100-5544-7766-8899-aabbccddeeff"}, "UNIQUEIDENTIFIER"},
        {Bytes{std::string(8000, 'b')}, "VARBINARY(8000)"},
        {Bytes{std::string(8001, 'b')}, "VARBINARY(MAX)"},
        {std::string("short"), "NVARCHAR(4000)"},
        {std::string(4000, 'x'), "NVARCHAR(4000)"},
        {std::string(4001, 'x'), "NVARCHAR(MAX)"},
        // 2,001 Persian letters are 4,002 bytes of UTF-8 but 2,001 UTF-16 units.
        {[] { std::string s; for (int i = 0; i < 2001; ++i) s += "س"; return s; }(), "NVARCHAR(4000)"},
        {Null{}, "NVARCHAR(4000)"},
    };
    for (const auto& c : cases) EXPECT_EQ(declaredType(c.param), c.declared);
}

TEST(OdbcParameters, SqlServerFormSendsEachValueOnce) {
    // Each quote of the statement is doubled once more inside the outer literal, so 'it''s' turns
    // into ''it''''s''. @p1 appears twice in the text but still gets one marker, and the markers
    // follow the parameter list, not the order of use.
    auto form = executeSqlForm("SELECT 'it''s', @p2 WHERE a = @p1 OR b = @p1", {std::int64_t{1}, std::string("x")});
    ASSERT_TRUE(form) << form.error().message;
    EXPECT_EQ(*form, "EXEC sp_executesql N'SELECT ''it''''s'', @p2 WHERE a = @p1 OR b = @p1', "
                     "N'@p1 BIGINT, @p2 NVARCHAR(4000)', ?, ?");
    auto missing = executeSqlForm("SELECT @p3", {std::int64_t{1}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "statement uses @p3 but 1 parameters were given");
    // The unclosed quote makes the lexer fail, and that error must come back instead of a
    // half-built EXEC.
    EXPECT_FALSE(executeSqlForm("SELECT 'open", {std::int64_t{1}}));
}

TEST(OdbcParameters, NoExecBatchDeclaresTheParametersAndEndsPastATrailingComment) {
    // The "-- note" would run on over whatever follows it on its line, so the expected text has
    // the closing SET on a line of its own.
    EXPECT_EQ(noExecBatch("SELECT a FROM t WHERE b = @p1 -- note", {std::int64_t{1}}),
              "SET NOEXEC ON;\nDECLARE @p1 BIGINT;\nSELECT a FROM t WHERE b = @p1 -- note\n;SET NOEXEC OFF;");
    // Without parameters there must be no DECLARE line at all.
    EXPECT_EQ(noExecBatch("SELECT 1", {}), "SET NOEXEC ON;\nSELECT 1\n;SET NOEXEC OFF;");
}

}  // namespace
}  // namespace vakor::db::odbc
