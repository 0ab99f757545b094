// db/schema.sql holds every table and column the server's statements name.
#include "db/schema.h"

#include <gtest/gtest.h>

#include <vector>

#include "server/db/testing/test_database.h"
#include "server/db/value_helpers.h"

namespace vakor::schema {
namespace {

// A table name and a comma-separated column list, both pasted into a SELECT as they stand. That is
// why User carries its brackets, being a reserved word in T-SQL.
struct TableColumns {
    const char* table;
    const char* columns;
};

const std::vector<TableColumns> kNamedColumns = {
    {"OfflineCallInfo",
     "GregorianStartSaveDateTime, Duration, CallNumbers, CallerID, CallType, CardID, ChannelID, CallID, Played, "
     "PhoneBookName, RecordServerID, FileName, SaveType, LocationID, IsProcessed, IsEncrypt, IsFax, SecurityCartablID, "
     "PhoneBookID, CallCenterSubscriber, CallCenterCid, CallCenterTone"},
    {"CallCenterMessage_1",
     "PhoneBookname, MessageID, Co, RawMessage, Status, StartDate, StartTime, Ext, Direction, CallNumber, CallerID, Ring, "
     "Duration, IsInternal, IsTransfer, IsNotAnswer, RelatedID, CallId, Pals, Comment, PhonebookId, IsDeleted"},
    {"[User]", "Id, NickName, VF_Id, Password, noActive"},
    {"OfflineChannel",
     "VF_Id, ChannelID, ChannelNum, Name, RecordServerID, CardID, CallCenterCo, FaxDetection, MdcDetection, "
     "OutputFileType, AGC"},
    {"OfflineCard", "VF_Id, CardID, CardNum, RecordServerID"},
    {"OfflineRecordServers",
     "VF_Id, ServerID, ServerName, ServerIP, UserName, Password, OfflineProcessShare, IsActive, iType, THWPath, IsShadow"},
    {"OfflineRecordServerPath", "VF_Id, RecorderServerPointer, Path, UserName, Password, Type, IsShadow, IsActive"},
    {"OfflinePath", "VF_Id, Path"},
    {"VF_GeneralSetting", "VFPointer, RecordIdPointer, Sequence, strValue, intValue"},
    {"VakorFrameWork", "VF_Id, Data"},
    {"CallCenterPhysicalLayer", "VF_Id, PortType, Port, ComputerName"},
    {"CallCenterFormat",
     "VF_Id, PhysicalLayerId, chPatternName, chPatternKey, chPatternFormat, chFilter, chTransfer, chInternal, "
     "chIsNotAnswer, chRowSpliter, iDirection"},
    {"tblIMS_CompanyPerson",
     "iId, chName, chPFName, bC, chMobile, chTel1, chTel2, chTel3, chTel4, chTel5, chTel6, chTel7, chTel8, chTel9, "
     "chTel10, chFax, chE_Mail, chWeb_Page, chPostalCode, chAddress, chNote, iDate, bDelete"},
    {"tblIMS_CompanyPersonTell", "iCPId, chTel"},
    {"tblIMS_Version", "iId, chProjectName, chVersion, chNewVerPath, chMsg, chFilePath, chUserName"},
    {"VF_VFCache", "VF_Id"},
};

// Selects the listed columns from each table and asks only that the query succeeds, so empty
// tables pass. EXPECT rather than ASSERT lets one run report all tables that lack something, with
// the database's own message.
TEST(Schema, HoldsEveryNamedTableAndColumn) {
    db::testing::TestDatabase test;
    for (const auto& named : kNamedColumns) {
        auto rows = test.db().query(std::string("SELECT TOP 1 ") + named.columns + " FROM " + named.table);
        EXPECT_TRUE(rows) << named.table << ": " << rows.error().message;
    }
}

// Checks the generated SQL as text first, then that the test database can really add tables of
// both kinds under new names.
TEST(Schema, TemplatesMakeTablesWithTheSameIndexes) {
    std::string sql = tableLikeSql(kCallTableTemplate, "OfflineCallInfo_1403");
    // The " (" after the name shows that the table name ends there. The index checks below look
    // for the new name twice, in the index's name and after ON.
    EXPECT_NE(sql.find("CREATE TABLE OfflineCallInfo_1403 ("), std::string::npos) << sql;
    EXPECT_NE(sql.find("CREATE INDEX IX_OfflineCallInfo_1403_Start ON OfflineCallInfo_1403"), std::string::npos) << sql;
    EXPECT_NE(sql.find("CREATE INDEX IX_OfflineCallInfo_1403_CallID ON OfflineCallInfo_1403"), std::string::npos);
    EXPECT_NE(sql.find("CREATE INDEX IX_OfflineCallInfo_1403_Server ON OfflineCallInfo_1403"), std::string::npos);
    // An unknown template gives an empty text rather than an error, so a caller has to check for
    // that itself.
    EXPECT_EQ(tableLikeSql("NoSuchTemplate", "X"), "");

    db::testing::TestDatabase test;
    ASSERT_TRUE(test.addCallTable("OfflineCallInfo_1403"));
    ASSERT_TRUE(test.addCallCenterTable("CallCenterMessage_7"));
    EXPECT_TRUE(db::tableExists(test.db(), "OfflineCallInfo_1403"));
    EXPECT_TRUE(db::tableExists(test.db(), "CallCenterMessage_7"));
}

// Neither insert gives a ServerID, so the values read back must come from the database. In a fresh
// database they are expected to count from 1 in the order of insertion.
TEST(Schema, ServerIdIsAssignedOnInsert) {
    db::testing::TestDatabase test;
    ASSERT_TRUE(test.run("INSERT INTO OfflineRecordServers (ServerName) VALUES ('a'); "
                         "INSERT INTO OfflineRecordServers (ServerName) VALUES ('b');"));
    // Sorting by name fixes which row is which: 'a' was inserted first and expects 1, 'b' expects
    // 2.
    auto rows = test.db().query("SELECT ServerID FROM OfflineRecordServers ORDER BY ServerName");
    ASSERT_TRUE(rows);
    EXPECT_EQ(db::toInt(rows->rows[0][0]), 1);
    EXPECT_EQ(db::toInt(rows->rows[1][0]), 2);
}

// Columns a recorder database does not have stay out of the schema, so a statement naming one
// fails here as it would at a site.
TEST(Schema, LacksColumnsTheRecorderDoesNotHave) {
    // Each name is real in another place or close to a real one: RawMessage belongs to the
    // call-center table, whose own number column is CallNumber, while CallNumbers belongs to the
    // call table, and the servers' key is ServerID.
    const std::vector<TableColumns> absent = {
        {"OfflineCallInfo", "RawMessage"},
        {"CallCenterMessage_1", "CallNumbers"},
        {"OfflineRecordServers", "RecordServerID"},
    };
    db::testing::TestDatabase test;
    for (const auto& named : absent) {
        // One column is asked for at a time, so a failing query can be put down to that column;
        // the first test already shows that these tables can be queried.
        auto rows = test.db().query(std::string("SELECT ") + named.columns + " FROM " + named.table);
        EXPECT_FALSE(rows) << named.table << "." << named.columns;
    }
}

}  // namespace
}  // namespace vakor::schema
