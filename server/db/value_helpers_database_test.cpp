// The query helpers on a real database built from the schema.
#include <gtest/gtest.h>

#include "server/db/testing/test_database.h"
#include "server/db/value_helpers.h"

namespace vakor::db {
namespace {

// The view is created first so that a name which exists, but is no base table, is tried as well.
TEST(TableExists, AnswersForTablesNotViewsAndNoOnErrors) {
    testing::TestDatabase test;
    ASSERT_TRUE(test.run("CREATE VIEW RecentCalls AS SELECT * FROM OfflineCallInfo;"));
    EXPECT_TRUE(tableExists(test.db(), "VF_GeneralSetting"));
    EXPECT_TRUE(tableExists(test.db(), "tblIMS_CompanyPersonTell"));
    EXPECT_FALSE(tableExists(test.db(), "RecentCalls"));
    EXPECT_FALSE(tableExists(test.db(), "tblIMS_Missing"));
    ASSERT_TRUE(test.run("DROP TABLE tblIMS_Version;"));
    // The DROP goes through the same database object, so a remembered answer would show up here as
    // true.
    EXPECT_FALSE(tableExists(test.db(), "tblIMS_Version"));  // asked afresh, never cached
}

// Follows a nullable column the whole way: read from a row, shown as JSON, and written back as a
// parameter.
TEST(NullInt64, ReadsColumnsAndWritesNullBack) {
    testing::TestDatabase test;
    ASSERT_TRUE(test.run("INSERT INTO CallCenterMessage_1 (MessageID, PhonebookId) VALUES (1, NULL), (2, 44);"));
    // Ordering by MessageID fixes which row is which: the NULL comes first and the 44 second.
    auto rows = test.db().query("SELECT PhonebookId FROM CallCenterMessage_1 ORDER BY MessageID");
    ASSERT_TRUE(rows);
    auto first = NullInt64::scan(rows->rows[0][0]);
    auto second = NullInt64::scan(rows->rows[1][0]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(nlohmann::json(*first).dump(), "null");
    EXPECT_EQ(nlohmann::json(*second).dump(), "44");
    // Row 2 held 44 until now, so finding NULL in it afterwards proves that the parameter was
    // written as NULL and not as 0.
    ASSERT_TRUE(test.db().exec("UPDATE CallCenterMessage_1 SET PhonebookId = @p1 WHERE MessageID = 2", {first->param()}));
    auto after = test.db().queryRow("SELECT PhonebookId FROM CallCenterMessage_1 WHERE MessageID = 2");
    ASSERT_TRUE(after);
    EXPECT_TRUE(isNull(after->values[0]));
}

}  // namespace
}  // namespace vakor::db
