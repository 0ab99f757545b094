/*
 * Checks start-time padding, the reading of rows and their JSON form on rows built by hand, with
 * no database. Cell values are placed by position against one shared column list, while the reader
 * looks them up by name. Successful reads are compared as whole JSON text, which pins key order
 * and NULL handling along with the values. The failure tests start from an all-NULL row and spoil
 * single cells, so the error can be traced to one column.
 */
#include "callcenter/cc_message.h"

#include <gtest/gtest.h>

namespace vakor::callcenter {
namespace {

using db::Value;

// The 21 columns of a message row as a page selects them, in a shuffled order and with a column
// the record does not know, since the scanner binds by name.
const std::vector<std::string> kColumns = {
    "StartTime", "PhoneBookname", "MessageID", "Co", "RawMessage", "Status", "StartDate", "Ext", "Direction",
    "CallNumber", "CallerID", "Ring", "Duration", "IsInternal", "IsTransfer", "IsNotAnswer", "RelatedID", "CallId",
    "Pals", "Comment", "PhonebookId", "CCTableOrder"};

// values must follow the order of kColumns and have as many entries; nothing here checks that.
db::Rows oneRow(std::vector<Value> values) {
    db::Rows rows;
    rows.columns = kColumns;
    rows.rows.push_back(std::move(values));
    return rows;
}

// Sized from kColumns, so it keeps fitting when a column is added. Tests that set cells by index
// do depend on the order.
std::vector<Value> allNull() { return std::vector<Value>(kColumns.size(), db::Null{}); }

TEST(PadStartTime, GivesOneToFiveDigitsLeadingZerosUpToSix) {
    // Covers both edges of the padding: six digits are already full, and seven must not be cut.
    // "0" becomes midnight, "000000", while "" stays empty, and the sign in "-5" stops it from
    // counting as digits.
    for (auto [stored, shown] : std::vector<std::pair<std::string, std::string>>{
             {"5", "000005"},
             {"83000", "083000"},
             {"120000", "120000"},
             {"0", "000000"},
             {"1234567", "1234567"},
             {"", ""},
             {"-5", "-5"},
         }) {
        EXPECT_EQ(padStartTime(stored), shown) << stored;
    }
}

TEST(ScanCCRow, ANullRowGivesEmptyTextsZerosFalseFlagsAndANullPhoneBookId) {
    CallCenterMessage message;
    ASSERT_TRUE(scanCCRow(oneRow(allNull()), 0, message).ok());
    EXPECT_EQ(toJson(message).dump(),
              R"({"phonebook_name":"","message_id":"","co":"","raw_message":"","status":0,"start_date":"",)"
              R"("start_time":"","ext":"","direction":0,"call_number":"","caller_id":"","ring":0,"duration":0,)"
              R"("is_internal":false,"is_transfer":false,"is_not_answer":false,"related_id":"","call_id":"",)"
              R"("pals":"","comment":"","phonebook_id":null})");
}

TEST(ScanCCRow, ReadsEveryColumnByNameIntoTheRecordsForms) {
    // SQL Server gives a uniqueidentifier as its 16 raw bytes, the first three groups reversed.
    std::string guidBytes = {'\x33', '\x22', '\x11', '\x00', '\x55', '\x44', '\x77', '\x66',
                             '\x88', '\x99', '\xaa', '\xbb', '\xcc', '\xdd', '\xee', '\xff'};
    // The three flags arrive in different forms, as a bool, the integer 1 and the text "0", and
    // all must be accepted. 83005 has five digits and so shows as "083005". The last value belongs
    // to CCTableOrder, which the reader does not bind.
    auto values = std::vector<Value>{
        std::int64_t{83005},   std::string("رضایی"), std::int64_t{42},    std::string("07"),
        std::string("raw"),    std::int64_t{1},      std::int64_t{20240320}, std::string("101"),
        std::int64_t{1},       std::string("09121234567"), std::string("<b>x</b>"), std::int64_t{3},
        std::int64_t{125},     true,                 std::int64_t{1},     std::string("0"),
        std::int64_t{41},      db::Bytes{guidBytes}, std::int64_t{2},     std::string("note"),
        std::int64_t{77},      std::int64_t{1}};
    CallCenterMessage message;
    ASSERT_TRUE(scanCCRow(oneRow(values), 0, message).ok());
    EXPECT_EQ(toJson(message).dump(),
              R"({"phonebook_name":"رضایی","message_id":"42","co":"07","raw_message":"raw","status":1,)"
              R"("start_date":"20240320","start_time":"083005","ext":"101","direction":1,)"
              R"("call_number":"09121234567","caller_id":"<b>x</b>","ring":3,"duration":125,"is_internal":true,)"
              R"("is_transfer":true,"is_not_answer":false,"related_id":"41",)"
              R"("call_id":"00112233-4455-6677-8899-aabbccddeeff","pals":"2","comment":"note","phonebook_id":77})");
}

TEST(ScanCCRow, AValueThatDoesNotFitIsTheErrorAndLeavesTheRecordAlone) {
    CallCenterMessage message;
    // A marker set beforehand: if the failed read had assigned the record, even with defaults,
    // this text would be gone.
    message.messageId = "kept";
    auto values = allNull();
    values[12] = std::string("long");  // Duration
    auto status = scanCCRow(oneRow(values), 0, message);
    ASSERT_FALSE(status.ok());
    // The message must name the column, so that a failure can be traced to its cell.
    EXPECT_NE(status.error().message.find("Duration"), std::string::npos) << status.error().message;
    EXPECT_EQ(message.messageId, "kept");
}

TEST(ScanCCMessages, SkipsRowsThatDoNotScanCountsThemAndKeepsTheFirstError) {
    db::Rows rows;
    rows.columns = kColumns;
    // Rows 1 and 3 are spoiled in different columns, so the text of the first error shows which
    // row it came from.
    for (int i = 0; i < 5; ++i) {
        auto values = allNull();
        values[2] = std::int64_t{i};  // MessageID
        if (i == 1) values[13] = std::int64_t{7};         // IsInternal: not a flag
        if (i == 3) values[20] = std::string("seventy");  // PhonebookId: not a number
        rows.rows.push_back(values);
    }
    // 50 is more than the five rows, which is fine because it only reserves room.
    auto scanned = scanCCMessages(rows, 50);
    EXPECT_EQ(scanned.dropped, 2);
    ASSERT_TRUE(scanned.firstError.has_value());
    // IsInternal is row 1's fault; finding PhonebookId here would mean the later error had
    // replaced it.
    EXPECT_NE(scanned.firstError->message.find("IsInternal"), std::string::npos) << scanned.firstError->message;
    std::vector<std::string> ids;
    for (const auto& m : scanned.messages) ids.push_back(m.messageId);
    // The surviving rows keep their order, and row 0 gives "0" rather than "", since a stored zero
    // is not NULL.
    EXPECT_EQ(ids, (std::vector<std::string>{"0", "2", "4"}));
}

}  // namespace
}  // namespace vakor::callcenter
