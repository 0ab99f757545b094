/*
 * Pins the rewriter's output down as exact text, without opening a database. The table-driven
 * tests send one input at a time through rewriteForSqlite: an accepted statement must equal the
 * expected string byte for byte, and a refused one must give a message that names the form. The
 * last test goes through rewriteCached instead and looks at object identity as well as success.
 * Because whole strings are compared, a change in spacing alone fails a case, even where the
 * engine would read both texts alike.
 */
#include "server/db/sqlite/sql_rewriter.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace vakor::db::sqlite {
namespace {

using namespace std::string_view_literals;

// Both members are C strings, so a case in these tables cannot hold a NUL byte; the refusal test
// has its own struct for that.
struct Case {
    const char* input;
    const char* expected;
};

// Removing a form leaves the white space on both sides of it, which is why "SELECT TOP 1 1" is
// expected as "SELECT  1" with two spaces. The clause that replaces it goes to the end of the same
// SELECT: before the ";" in the TOP (5) case, and before the closing parenthesis in the subquery
// case.
TEST(SqlRewriter, RewritesTheSqlServerForms) {
    // Paging swaps the order of the parameters: "OFFSET @p1 ROWS FETCH NEXT @p2 ROWS ONLY" becomes
    // "LIMIT ?2 OFFSET ?1", and the numbers keep each value with its own clause. OFFSET without
    // FETCH needs "LIMIT -1", since the engine's grammar takes OFFSET only after a LIMIT, and a
    // negative limit means no limit.
    const std::vector<Case> cases = {
        // Parameters become numbered, so one used twice binds once.
        {"SELECT * FROM t WHERE (a LIKE @p1 OR b LIKE @p1) AND c >= @p2",
         "SELECT * FROM t WHERE (a LIKE ?1 OR b LIKE ?1) AND c >= ?2"},
        {"SELECT TOP 1 1 FROM VakorFrameWork WHERE VF_Id = @p1", "SELECT  1 FROM VakorFrameWork WHERE VF_Id = ?1 LIMIT 1"},
        {"SELECT TOP (5) Path FROM OfflinePath ORDER BY Path;", "SELECT  Path FROM OfflinePath ORDER BY Path LIMIT (5);"},
        {"SELECT DISTINCT TOP @p1 a FROM t", "SELECT DISTINCT  a FROM t LIMIT ?1"},
        {"SELECT a, (SELECT TOP 1 b FROM u WHERE u.x = t.x ORDER BY b) FROM t",
         "SELECT a, (SELECT  b FROM u WHERE u.x = t.x ORDER BY b LIMIT 1) FROM t"},
        {"WITH C AS (SELECT a FROM t) SELECT * FROM C ORDER BY a DESC OFFSET @p1 ROWS FETCH NEXT @p2 ROWS ONLY",
         "WITH C AS (SELECT a FROM t) SELECT * FROM C ORDER BY a DESC LIMIT ?2 OFFSET ?1"},
        {"SELECT * FROM t ORDER BY (SELECT NULL)\nOFFSET @p3 ROWS FETCH FIRST @p4 ROW ONLY",
         "SELECT * FROM t ORDER BY (SELECT NULL)\nLIMIT ?4 OFFSET ?3"},
        {"SELECT * FROM t ORDER BY a OFFSET 10 ROWS", "SELECT * FROM t ORDER BY a LIMIT -1 OFFSET 10"},
        {"INSERT INTO OfflinePath (VF_Id, Path) OUTPUT INSERTED.VF_Id VALUES (NEWID(), @p1)",
         "INSERT INTO OfflinePath (VF_Id, Path)  VALUES (NEWID(), ?1) RETURNING VF_Id"},
        {"UPDATE t SET a = 1 OUTPUT INSERTED.a, INSERTED.b WHERE id = @p1", "UPDATE t SET a = 1  WHERE id = ?1 RETURNING a, b"},
        {"SELECT ISNULL(SUM(ISNULL(Duration,0)),0) AS Dur FROM C", "SELECT IFNULL(SUM(IFNULL(Duration,0)),0) AS Dur FROM C"},
        {"UPDATE [dbo].[OfflineChannel] SET CallCenterCo = NULL", "UPDATE [OfflineChannel] SET CallCenterCo = NULL"},
        {"DELETE FROM dbo.VF_VFCache", "DELETE FROM VF_VFCache"},
        {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = @p1",
         "SELECT COUNT(*) FROM vakor_information_schema_tables WHERE TABLE_NAME = ?1"},
        {"SELECT CAST(CONCAT(SUBSTRING(x, 1, 4), '-01-01') AS DATETIME2) AS CallDateTime FROM t",
         "SELECT vakor_datetime2(CONCAT(SUBSTRING(x, 1, 4), '-01-01')) AS CallDateTime FROM t"},
        {"SELECT CAST(x AS VARCHAR(20)), CAST(y AS INT) FROM t", "SELECT CAST(x AS VARCHAR(20)), CAST(y AS INT) FROM t"},
        {"SELECT TRY_CAST(CONCAT(CAST(CASE WHEN x > 0 THEN x END AS VARCHAR(20)), '') AS DATETIME2) AS CallDateTime FROM t",
         "SELECT vakor_try_datetime2(CONCAT(CAST(CASE WHEN x > 0 THEN x END AS VARCHAR(20)), '')) AS CallDateTime FROM t"},
        {"SELECT N'متن' AS a, 'it''s' AS b", "SELECT 'متن' AS a, 'it''s' AS b"},
        // Nothing inside literals, quoted names or comments is touched.
        {"SELECT '@p1 TOP 1', [ISNULL] FROM t -- OFFSET @p2 ROWS\n/* GETDATE() */",
         "SELECT '@p1 TOP 1', [ISNULL] FROM t -- OFFSET @p2 ROWS\n/* GETDATE() */"},
        // A bracketed name with a doubled "]" is one name, which the engine reads in double quotes.
        {"SELECT COUNT(*) FROM [Call]]Center\"Message_1] WHERE [a]] b] = 1",
         "SELECT COUNT(*) FROM \"Call]Center\"\"Message_1\" WHERE \"a] b\" = 1"},
        // A column named Offset stays a column.
        {"SELECT Offset FROM t", "SELECT Offset FROM t"},
    };
    for (const auto& c : cases) {
        auto rewritten = rewriteForSqlite(c.input);
        // ASSERT stops the test here because the next line reads the value, which a refusal does
        // not have. The streamed text is evaluated only on failure, so error() is not called on a
        // success.
        ASSERT_TRUE(rewritten) << c.input << ": " << rewritten.error().message;
        // EXPECT lets the remaining cases run after a mismatch, so one run shows every case whose
        // text differs.
        EXPECT_EQ(rewritten->sql, c.expected) << c.input;
    }
}

// A line comment at the end of the input has no newline to close it, so one is added before the
// clause. Without it "-- newest LIMIT 1" would be one comment and the query would return every
// row.
TEST(SqlRewriter, AppendedClausesNeverLandInsideALineComment) {
    // In the third case the comment already ends at its own newline and the first statement ends
    // at the ";", so RETURNING goes in front of the ";" with no extra newline.
    const std::vector<Case> cases = {
        {"SELECT TOP 1 a FROM t -- newest", "SELECT  a FROM t -- newest\n LIMIT 1"},
        {"INSERT INTO t (a) OUTPUT INSERTED.a VALUES (1) -- key", "INSERT INTO t (a)  VALUES (1) -- key\n RETURNING a"},
        {"INSERT INTO t (a) OUTPUT INSERTED.a -- key\nVALUES (1); SELECT 1",
         "INSERT INTO t (a)  -- key\nVALUES (1) RETURNING a; SELECT 1"},
    };
    for (const auto& c : cases) {
        auto rewritten = rewriteForSqlite(c.input);
        ASSERT_TRUE(rewritten) << c.input << ": " << rewritten.error().message;
        EXPECT_EQ(rewritten->sql, c.expected) << c.input;
    }
}

// A space is expected where a cut brings two tokens together that would read differently as one.
// In "1/[dbo].*2" the cut leaves "/" next to "*", which would open a block comment and swallow the
// rest; "/ *" keeps them two operators.
TEST(SqlRewriter, TokensMeetingWhereTextWasLeftOutDoNotRunTogether) {
    const std::vector<Case> cases = {
        // The '-' before a removed OUTPUT clause would turn the line comment after it into another
        // one; the comment runs to the line end, past the carriage return.
        {"UPDATE t SET a = 1 -OUTPUT INSERTED.a---\r", "UPDATE t SET a = 1 - ---\r\n RETURNING a"},
        {"UPDATE t SET a = 1 -OUTPUT INSERTED.a---\r\nWHERE id = 2", "UPDATE t SET a = 1 - ---\r\nWHERE id = 2 RETURNING a"},
        // '/' and '*' on either side of a removed schema would open a block comment.
        {"SELECT 1/[dbo].*2", "SELECT 1/ *2"},
        // Two literals would become one with a quote inside.
        {"SELECT 'a'[dbo].'b'", "SELECT 'a' 'b'"},
        // A comment dropped from the RETURNING list leaves two '-' that must not start a comment.
        {"INSERT INTO t (a) OUTPUT INSERTED.a-/*x*/-1 VALUES (1)", "INSERT INTO t (a)  VALUES (1) RETURNING a- -1"},
        // Replacement text gets the same care as removed text.
        {"SELECT 1-ISNULL(a, 0) FROM t", "SELECT 1- IFNULL(a, 0) FROM t"},
    };
    for (const auto& c : cases) {
        auto rewritten = rewriteForSqlite(c.input);
        ASSERT_TRUE(rewritten) << c.input << ": " << rewritten.error().message;
        EXPECT_EQ(rewritten->sql, c.expected) << c.input;
    }
}

// Dropping just the N from 'a'N'b' would give 'a''b', a single literal whose value is a'b. The
// space is added only where the literals touch: the N'c' after "[dbo]." already follows a space,
// so no second one appears.
TEST(SqlRewriter, AUnicodeLiteralRightAfterAnotherDoesNotMergeWithIt) {
    auto rewritten = rewriteForSqlite("SELECT 'a'N'b', [dbo].N'c' FROM t WHERE x = 'd'N'e'");
    ASSERT_TRUE(rewritten) << rewritten.error().message;
    EXPECT_EQ(rewritten->sql, "SELECT 'a' 'b', 'c' FROM t WHERE x = 'd' 'e'");
}

// The connection compares these names with the result column names to decide which values to parse
// as date-times, so the brackets around [Start] must be gone. The third cast has no alias and adds
// no entry, which leaves three names for four casts, in statement order.
TEST(SqlRewriter, RemembersDateTimeAliases) {
    auto rewritten = rewriteForSqlite("SELECT CAST(a AS DATETIME2) AS [Start], CAST(b AS DATETIME) AS Stop, "
                                      "CAST(c AS DATETIME2(7)), TRY_CAST(d AS DATETIME2) AS Tried FROM t");
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->dateTimeColumns, (std::vector<std::string>{"Start", "Stop", "Tried"}));
    // The precision in DATETIME2(7) does not reach the output: the registered function takes the
    // value alone.
    EXPECT_EQ(rewritten->sql, "SELECT vakor_datetime2(a) AS [Start], vakor_datetime2(b) AS Stop, vakor_datetime2(c), "
                              "vakor_try_datetime2(d) AS Tried FROM t");
}

TEST(SqlRewriter, RefusesUnknownSqlServerFormsByName) {
    struct Refusal {
        // A string_view keeps the bytes after a NUL. As a C string, "DELETE FROM t\0 WHERE id = 1"
        // would arrive as "DELETE FROM t", a valid statement, and the case would test nothing.
        std::string_view input;
        const char* named;
    };
    // Several of these would run in the engine with another result if passed on. A LIMIT put at
    // the end of a UNION ALL would cap both halves instead of the first, and '%' + @p1 + '%' would
    // be a numeric sum, because the engine's "+" turns text into numbers.
    const std::vector<Refusal> refusals = {
        {"SELECT GETDATE()", "GETDATE()"},
        {"SELECT DATEADD(day, 1, x) FROM t", "DATEADD()"},
        {"SELECT CONVERT(INT, x) FROM t", "CONVERT()"},
        {"SELECT * FROM t WITH (NOLOCK)", "table hint"},
        {"SELECT @@IDENTITY", "@@IDENTITY"},
        {"DECLARE @x INT", "DECLARE"},
        {"SELECT @x", "variable @x"},
        {"SELECT * FROM #temp", "#temp"},
        {"SELECT TOP 10 PERCENT a FROM t", "PERCENT"},
        {"SELECT TOP 1 WITH TIES a FROM t ORDER BY a", "WITH TIES"},
        {"SELECT TOP 1 a FROM t UNION ALL SELECT b FROM u", "compound"},
        {"DELETE TOP (5) FROM t", "DELETE TOP"},
        {"UPDATE [OfflinePath] SET Path = 1 WHERE Path LIKE '%' + @p1 + '%'", "CONCAT"},
        {"INSERT INTO t (a) OUTPUT DELETED.a VALUES (1)", "OUTPUT DELETED"},
        {"INSERT INTO t (a) OUTPUT INSERTED.a INTO @ids VALUES (1)", "OUTPUT ... INTO"},
        {"SELECT * FROM INFORMATION_SCHEMA.COLUMNS", "INFORMATION_SCHEMA.COLUMNS"},
        {"SELECT CAST(x AS NVARCHAR(MAX)) FROM t", "(MAX)"},
        {"SELECT CAST(x AS DATE) FROM t", "AS DATE"},
        // The engine's CAST to a number never fails, so TRY_CAST would answer 0 where SQL Server answers NULL.
        {"SELECT TRY_CAST(x AS INT) FROM t", "TRY_CAST(... AS INT)"},
        {"SELECT TRY_CAST(x AS DATE) FROM t", "AS DATE"},
        {"SELECT a FROM t FOR XML PATH('')", "FOR XML"},
        {"MERGE INTO t USING u ON t.a = u.a", "MERGE"},
        {"SELECT CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP"},
        {"SELECT 'unterminated", "unterminated string literal"},
        // The engine would stop reading at the NUL and delete every row.
        {"DELETE FROM t\0 WHERE id = 1"sv, "NUL byte"},
        {"SELECT a FROM t -- \0\nWHERE id = 1"sv, "NUL byte"},
    };
    for (const auto& r : refusals) {
        auto rewritten = rewriteForSqlite(r.input);
        // On failure this prints the text the rewriter produced, which shows how the form slipped
        // through; the value exists in exactly that case.
        ASSERT_FALSE(rewritten) << r.input << " -> " << rewritten->sql;
        // The named fragment may stand anywhere in the message, so the wording around it can
        // change freely.
        EXPECT_NE(rewritten.error().message.find(r.named), std::string::npos) << rewritten.error().message;
        // rfind with position 0 can match only at the start, so this is a prefix test: a reader of
        // the error can tell the embedded engine's refusal from a server's message.
        EXPECT_EQ(rewritten.error().message.rfind("embedded engine", 0), 0u) << rewritten.error().message;
    }
}

TEST(SqlRewriter, CachedRewriteIsTheSameObjectForTheSameText) {
    auto first = rewriteCached("SELECT TOP 3 a FROM t");
    auto second = rewriteCached("SELECT TOP 3 a FROM t");
    ASSERT_TRUE(first && second);
    // Pointers are compared, not texts: a second rewrite giving an equal string would still fail
    // here.
    EXPECT_EQ(first->get(), second->get());
    EXPECT_FALSE(rewriteCached("SELECT GETDATE()"));
    // The repeated call asks for a text that has already failed once, and it must fail again
    // rather than return an empty remembered entry.
    EXPECT_FALSE(rewriteCached("SELECT GETDATE()"));
}

}  // namespace
}  // namespace vakor::db::sqlite
