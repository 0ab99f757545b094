/*
 * Pins the exact SQL text and the error messages of dashboardUnionCTE, without needing a database.
 */
#include "dashboard/dashboard_store.h"

#include <gtest/gtest.h>

namespace vakor::dashboard {
namespace {

// Compares the whole string, so a change in spacing, branch order or bounds fails the test. The
// last day must end at 235959 to be counted in full.
TEST(DashboardUnion, EachTableInOrderWithTheRangeConditionOfTheDatesDigits) {
    auto sql = dashboardUnionCTE({"OfflineCallInfo", "OfflineCallInfo_1403"}, "ChannelID, Duration", {2024, 3, 1},
                                 {2024, 3, 20});
    ASSERT_TRUE(sql.ok()) << sql.error().message;
    EXPECT_EQ(*sql,
              "WITH C AS (SELECT ChannelID, Duration FROM [OfflineCallInfo] WHERE GregorianStartSaveDateTime >= "
              "20240301000000 AND GregorianStartSaveDateTime <= 20240320235959 UNION ALL SELECT ChannelID, Duration "
              "FROM [OfflineCallInfo_1403] WHERE GregorianStartSaveDateTime >= 20240301000000 AND "
              "GregorianStartSaveDateTime <= 20240320235959)");
}

TEST(DashboardUnion, NoTablesOrANameOutsideThePatternIsAnError) {
    struct Case {
        std::vector<std::string> tables;
        std::string error;
    };
    // In the second case the first name is valid, so the error must name the second. The fourth
    // checks that a quote, a line break and a backslash are escaped in the message, and the last
    // that the pattern heeds upper and lower case.
    for (const Case& c : {Case{{}, "no OfflineCallInfo tables found"},
                          Case{{"OfflineCallInfo_1", "OfflineCallInfo-x"}, "invalid table name \"OfflineCallInfo-x\""},
                          Case{{"OfflineCallInfo]; DROP TABLE x"}, "invalid table name \"OfflineCallInfo]; DROP TABLE x\""},
                          Case{{"OfflineCallInfo\"\n\\"}, "invalid table name \"OfflineCallInfo\\\"\\n\\\\\""},
                          Case{{"offlinecallinfo_1"}, "invalid table name \"offlinecallinfo_1\""}}) {
        auto sql = dashboardUnionCTE(c.tables, "ChannelID", {2024, 3, 1}, {2024, 3, 1});
        ASSERT_FALSE(sql.ok());
        EXPECT_EQ(sql.error().message, c.error);
    }
}

}  // namespace
}  // namespace vakor::dashboard
