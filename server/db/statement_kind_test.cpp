/*
 * Runs isReadOnlyStatement over a table of statements, pairing reads that merely mention changing
 * words with writes that resemble reads.
 */
#include "server/db/statement_kind.h"

#include <gtest/gtest.h>

#include <vector>

namespace vakor::db {
namespace {

TEST(StatementKind, OnlyPlainReadsCountAsReads) {
    struct Case {
        const char* sql;
        bool read;
    };
    // "WITH d AS ..." passes the first-word test and fails only at DELETE; "SELECT * INTO"
    // likewise fails at INTO. "SET NOEXEC ON" fails on its first word.
    const std::vector<Case> cases = {
        {"SELECT 1", true},
        {"  select TOP 1 Path FROM OfflinePath WHERE Path LIKE '%INSERT%'", true},
        {"WITH Combined AS (SELECT 1 AS x) SELECT COUNT(*) FROM Combined", true},
        {"SELECT [Update] FROM t -- DELETE", true},
        {"UPDATE [t] SET Played = 1 WHERE CallId = @p1", false},
        {"INSERT INTO t (a) OUTPUT INSERTED.VF_Id VALUES (@p1)", false},
        {"WITH d AS (SELECT * FROM t) DELETE FROM d", false},
        {"SELECT * INTO copy FROM t", false},
        {"EXEC sp_who", false},
        {"DELETE FROM VF_VFCache", false},
        {"SET NOEXEC ON", false},
        {"", false},
        {"SELECT 'unterminated", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isReadOnlyStatement(c.sql), c.read) << c.sql;
}

}  // namespace
}  // namespace vakor::db
