/*
 * Checks the text builders by exact output: parameter numbering across a WHERE clause and paging,
 * updates that skip absent fields, and table names admitted by pattern. The numbering tests
 * compare both the markers and the values behind them, since a shift in either would bind a value
 * to the wrong place.
 */
#include "server/db/statement.h"

#include <gtest/gtest.h>

#include "server/db/column_update.h"
#include "server/db/table_name.h"

namespace vakor::db {
namespace {

TEST(Statement, ParametersAreNumberedInTheOrderTheyAreAdded) {
    // One value is already given, so the first added condition gets @p2 and @p1 stays with the
    // earlier value.
    WhereBuilder where(Params{std::int64_t{7}});
    where.condition("Phone LIKE " + where.add(std::string("%09%")));
    where.condition("Duration >= " + where.add(std::int64_t{60}));
    WhereClause clause = std::move(where).finish();
    EXPECT_EQ(clause.text, "WHERE Phone LIKE @p2 AND Duration >= @p3");
    ASSERT_EQ(clause.params.size(), 3u);

    // The clause's parameters come along whole, so paging continues at @p4. The blank after "Id"
    // is needed because appendPaging adds none.
    Statement statement{"SELECT * FROM T " + clause.text + " ORDER BY Id ", clause.params};
    appendPaging(statement, 40, 21);
    EXPECT_EQ(statement.sql, "SELECT * FROM T WHERE Phone LIKE @p2 AND Duration >= @p3 ORDER BY Id OFFSET @p4 ROWS FETCH NEXT @p5 ROWS ONLY");
    // Index 3 holds @p4, the offset; the markers count from 1 and the vector from 0.
    EXPECT_EQ(statement.params[3], Param(std::int64_t{40}));
    EXPECT_EQ(statement.params[4], Param(std::int64_t{21}));

    EXPECT_EQ(std::move(WhereBuilder()).finish().text, "");
    EXPECT_EQ(placeholderList(2, 3), "@p2, @p3, @p4");
    EXPECT_EQ(placeholderList(1, 0), "");
    EXPECT_EQ(textLiteral("O'Brien"), "'O''Brien'");
}

TEST(ColumnUpdate, WritesOnlyTheSentFieldsWithTheKeyLast) {
    ColumnUpdate update("OfflineChannel", "VF_Id");
    EXPECT_TRUE(update.empty());
    update.setIfPresent("Name", std::optional<std::string>("کانال ۱"));
    // An empty optional adds neither a column nor a parameter, which is why AGC below gets @p2 and
    // not @p3.
    update.setIfPresent("CallCenterCo", std::optional<std::string>());
    // Zero is a present value and must still be written.
    update.setIfPresent("AGC", std::optional<std::int64_t>(0));
    ASSERT_FALSE(update.empty());
    Statement statement = update.statement(GuidParam{"00000000-0000-0000-0000-000000000001"});
    EXPECT_EQ(statement.sql, "UPDATE OfflineChannel SET Name = @p1, AGC = @p2 WHERE VF_Id = @p3");
    ASSERT_EQ(statement.params.size(), 3u);
    EXPECT_EQ(statement.params[1], Param(std::int64_t{0}));
}

TEST(TableName, OnlyNamesOfAPatternAreMadeAndTheyAreBracketed) {
    using Suffix = TableNamePattern::Suffix;
    const std::vector<TableNamePattern> messages = {{"CallCenterMessage", Suffix::Required}};
    const std::vector<TableNamePattern> calls = {{"OfflineCallInfo", Suffix::Optional}, {"VF_VFCache", Suffix::None}};
    struct Case {
        std::string name;
        const std::vector<TableNamePattern>* patterns;
        bool accepted;
    };
    // The bare "CallCenterMessage" fails because its suffix is required, while the bare
    // "OfflineCallInfo" passes with an optional one. "VF_VFCache2" fails because that pattern
    // takes no suffix at all.
    const std::vector<Case> cases = {
        {"CallCenterMessage_1", &messages, true},   {"CallCenterMessage", &messages, false},
        {"CallCenterMessage_1;x", &messages, false}, {"CallCenterMessage 1", &messages, false},
        {"CallCenterMessage_1]", &messages, false}, {"callcentermessage_1", &messages, false},
        {"OfflineCallInfo", &calls, true},           {"OfflineCallInfo_2024", &calls, true},
        {"VF_VFCache", &calls, true},                {"VF_VFCache2", &calls, false},
        {"", &calls, false},
    };
    for (const auto& c : cases) EXPECT_EQ(TableName::checked(c.name, *c.patterns).ok(), c.accepted) << c.name;
    EXPECT_EQ(TableName::checked("OfflineCallInfo_1", calls)->quoted(), "[OfflineCallInfo_1]");
    EXPECT_EQ(bracketName("a]b"), "[a]]b]");
    // The line break in the refused name shows up in the message as a backslash and an "n".
    EXPECT_NE(TableName::checked("x\ny", calls).error().message.find("x\\ny"), std::string::npos);
}

}  // namespace
}  // namespace vakor::db
