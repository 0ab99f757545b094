#include "server/db/odbc/odbc_parameters.h"

#include <gtest/gtest.h>

#include <vector>

namespace vakor::db::odbc {
namespace {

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
    auto ordered = orderParameters(*statement, {std::string("one"), std::int64_t{2}});
    ASSERT_TRUE(ordered);
    EXPECT_EQ(*ordered, (Params{std::int64_t{2}, std::string("one"), std::int64_t{2}}));
}

TEST(OdbcParameters, MissingParameterIsNamed) {
    auto statement = toPositional("SELECT @p1, @p3");
    ASSERT_TRUE(statement);
    auto ordered = orderParameters(*statement, {std::int64_t{1}, std::int64_t{2}});
    ASSERT_FALSE(ordered);
    EXPECT_EQ(ordered.error().message, "statement uses @p3 but 2 parameters were given");
}

}  // namespace
}  // namespace vakor::db::odbc
