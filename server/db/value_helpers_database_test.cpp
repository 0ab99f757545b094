// The query helpers on a real database built from the schema.
#include <gtest/gtest.h>

#include "server/db/testing/test_database.h"
#include "server/db/value_helpers.h"

namespace vakor::db {
namespace {

TEST(TableExists, AnswersForTablesNotViewsAndNoOnErrors) {
    testing::TestDatabase test;
    ASSERT_TRUE(test.run("CREATE VIEW RecentCalls AS SELECT * FROM OfflineCallInfo;"));
    EXPECT_TRUE(tableExists(test.db(), "VF_GeneralSetting"));
    EXPECT_TRUE(tableExists(test.db(), "tblIMS_CompanyPersonTell"));
    EXPECT_FALSE(tableExists(test.db(), "RecentCalls"));
    EXPECT_FALSE(tableExists(test.db(), "tblIMS_Missing"));
    ASSERT_TRUE(test.run("DROP TABLE tblIMS_Version;"));
    EXPECT_FALSE(tableExists(test.db(), "tblIMS_Version"));  // asked afresh, never cached
}

TEST(InsertReturningId, GivesTheGuidOrTheDriversError) {
    testing::TestDatabase test;
    auto id = insertReturningID(test.db(),
                                "INSERT INTO CallCenterPhysicalLayer (VF_Id, PortType, Port, ComputerName) "
                                "OUTPUT INSERTED.VF_Id VALUES (NEWID(), @p1, @p2, @p3)",
                                {std::string("TcpIp"), std::string("10.0.0.9"), std::string("")});
    ASSERT_TRUE(id) << id.error().message;
    auto row = test.db().queryRow("SELECT Port FROM CallCenterPhysicalLayer WHERE VF_Id = @p1", {std::string(*id)});
    ASSERT_TRUE(row);
    EXPECT_EQ(toString(row->values[0]), "10.0.0.9");

    auto failed = insertReturningID(test.db(), "INSERT INTO NoSuchTable (VF_Id) OUTPUT INSERTED.VF_Id VALUES (NEWID())", {});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "no such table: NoSuchTable");
}

TEST(NullInt64, ReadsColumnsAndWritesNullBack) {
    testing::TestDatabase test;
    ASSERT_TRUE(test.run("INSERT INTO CallCenterMessage_1 (MessageID, PhonebookId) VALUES (1, NULL), (2, 44);"));
    auto rows = test.db().query("SELECT PhonebookId FROM CallCenterMessage_1 ORDER BY MessageID");
    ASSERT_TRUE(rows);
    auto first = NullInt64::scan(rows->rows[0][0]);
    auto second = NullInt64::scan(rows->rows[1][0]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(nlohmann::json(*first).dump(), "null");
    EXPECT_EQ(nlohmann::json(*second).dump(), "44");
    ASSERT_TRUE(test.db().exec("UPDATE CallCenterMessage_1 SET PhonebookId = @p1 WHERE MessageID = 2", {first->param()}));
    auto after = test.db().queryRow("SELECT PhonebookId FROM CallCenterMessage_1 WHERE MessageID = 2");
    ASSERT_TRUE(after);
    EXPECT_TRUE(isNull(after->values[0]));
}

}  // namespace
}  // namespace vakor::db
