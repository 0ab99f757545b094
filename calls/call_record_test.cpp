/*
 * Pins down how a call row becomes a CallRecord, from the small text helpers up to the complete
 * JSON. The first tests feed tables of input and expected output to the duration, call type and
 * date helpers, and the middle ones do the same for the table name patterns, column readers and
 * integer parser. The last group builds rows in memory with oneCallRow and kColumns and runs them
 * through scanCallRow, so no database is needed.
 */
#include "calls/call_record.h"

#include <gtest/gtest.h>

#include "calls/call_tables.h"
#include "server/db/column_scan.h"
#include "server/core/integers.h"

namespace vakor::calls {
namespace {

// 3700 seconds lies past the hour and still reads in minutes: 3700 / 60 is 61, with 40 left over.
// Negative durations read like zero.
TEST(FmtDuration, ReadsMinutesAndSecondsWithoutHours) {
    for (auto [seconds, text] : std::vector<std::pair<std::int64_t, std::string>>{
             {-5, "0 ثانیه"},
             {0, "0 ثانیه"},
             {1, "1 ثانیه"},
             {59, "59 ثانیه"},
             {60, "1 دقیقه 0 ثانیه"},
             {125, "2 دقیقه 5 ثانیه"},
             {3700, "61 دقیقه 40 ثانیه"},
         }) {
        EXPECT_EQ(fmtDuration(seconds), text) << seconds;
    }
}

// "Incoming_call" differs from the suffix in case alone, and "Call" lacks the underscore, so both
// must come back whole. "Outgoing_Missed_Call" shows that earlier underscores are kept.
TEST(TrimCallTypeSuffix, RemovesATrailingUnderscoreCall) {
    for (auto [stored, shown] : std::vector<std::pair<std::string, std::string>>{
             {"Incoming_Call", "Incoming"},
             {"Outgoing_Missed_Call", "Outgoing_Missed"},
             {"Voice_Call", "Voice"},
             {"Incoming_call", "Incoming_call"},
             {"_Call", ""},
             {"Call", "Call"},
             {"", ""},
         }) {
        EXPECT_EQ(trimCallTypeSuffix(stored), shown) << stored;
    }
}

// The row with two spaces before +0000 covers the blank left after the zone is cut. In " +0330"
// trimming removes the space that marks a zone, so the plus sign stays.
TEST(NormalizeDateTimeString, DropsTheTAndTheZone) {
    for (auto [text, normal] : std::vector<std::pair<std::string, std::string>>{
             {"2024-03-20T14:05:09", "2024-03-20 14:05:09"},
             {"2024-03-20 14:05:09 +0330", "2024-03-20 14:05:09"},
             {"  2024-03-20 14:05:09  ", "2024-03-20 14:05:09"},
             {"2024-03-20T14:05:09  +0000 UTC", "2024-03-20 14:05:09"},
             {"T2024", "T2024"},  // a T at the start stays
             {"2024T", "2024T"},  // and at the end
             {" +0330", "+0330"},  // trimmed first; then the " +" is gone
             {"", ""},
         }) {
        EXPECT_EQ(normalizeDateTimeString(text), normal) << text;
    }
}

TEST(FormatDateTime, TurnsEachValueKindIntoText) {
    EXPECT_EQ(formatDateTime(db::Null{}), "");
    // The fraction is dropped, not rounded: second 9 stays 09.
    EXPECT_EQ(formatDateTime(db::DateTime{2024, 3, 20, 14, 5, 9, 500000000}), "2024-03-20 14:05:09");
    EXPECT_EQ(formatDateTime(std::string("2024-03-20T14:05:09")), "2024-03-20 14:05:09");
    EXPECT_EQ(formatDateTime(db::Bytes{"2024-03-20 14:05:09 +0000"}), "2024-03-20 14:05:09");
    // A bare number keeps its digits; spelling them out as a date is the work of
    // startTimeExpression in SQL.
    EXPECT_EQ(formatDateTime(std::int64_t{20240320140509}), "20240320140509");
}

// The two patterns differ on the bare name "OfflineCallInfo", which only the search pattern
// accepts. The trailing newline has its own case because in some regex engines $ also matches just
// before a final newline. The name with "]" matters because accepted names end up inside brackets
// in a SELECT.
TEST(TableNamePatterns, AreAnchoredAndCaseSensitive) {
    struct Case {
        const char* name;
        bool callTable, dashboardTable;
    };
    for (const Case& c : {
             Case{"OfflineCallInfo", false, true},
             Case{"OfflineCallInfo1402", true, true},
             Case{"OfflineCallInfo_Archive", true, true},
             Case{"offlinecallinfo1402", false, false},
             Case{"Users", false, false},
             Case{"OfflineCallInfo1402 ", false, false},
             Case{"OfflineCallInfo1402\n", false, false},
             Case{"OfflineCallInfo]; DROP TABLE x", false, false},
             Case{"xOfflineCallInfo1", false, false},
         }) {
        EXPECT_EQ(matchesTableNameRe(c.name), c.callTable) << c.name;
        EXPECT_EQ(matchesSearchTableRe(c.name), c.dashboardTable) << c.name;
    }
}

// ok() asks whether the value could be read at all, while the dereferenced result is the value
// itself. NULL is thus an error for text, an empty optional for an integer and a plain false for a
// flag. Numbers are not rounded or coerced: 4.0 reads as 4, but 4.5 is refused, as is 2 for a
// flag.
TEST(ColumnScan, ReadsValuesTheWayARowScannerDoes) {
    EXPECT_FALSE(db::scanText(db::Null{}).ok());
    EXPECT_EQ(*db::scanText(db::Bytes{"ab"}), "ab");
    EXPECT_EQ(*db::scanText(std::int64_t{7}), "7");
    EXPECT_EQ(*db::scanNullableInt(db::Null{}), std::nullopt);
    EXPECT_EQ(*db::scanNullableInt(std::int64_t{4}), 4);
    EXPECT_EQ(*db::scanNullableInt(4.0), 4);
    EXPECT_FALSE(db::scanNullableInt(4.5).ok());
    EXPECT_EQ(*db::scanNullableInt(std::string("12")), 12);
    EXPECT_FALSE(db::scanNullableInt(std::string("twelve")).ok());
    EXPECT_FALSE(db::scanNullableInt(true).ok());
    EXPECT_FALSE(*db::scanNullableBool(db::Null{}));
    EXPECT_TRUE(*db::scanNullableBool(std::int64_t{1}));
    EXPECT_FALSE(*db::scanNullableBool(std::int64_t{0}));
    EXPECT_FALSE(db::scanNullableBool(std::int64_t{2}).ok());
    EXPECT_TRUE(*db::scanNullableBool(std::string("True")));
    EXPECT_FALSE(db::scanNullableBool(std::string("yes")).ok());
}

// The limits are tested on both sides because the negative range reaches one further:
// 9223372036854775808 fits only with a minus sign. One past the maximum must give no value instead
// of wrapping around.
TEST(ParseDecimalInteger, AcceptsASignAndDigitsOnly) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    for (const Case& c : {
             Case{"5", 5},
             Case{"+5", 5},
             Case{"-5", -5},
             Case{"007", 7},
             Case{"9223372036854775807", INT64_MAX},
             Case{"-9223372036854775808", INT64_MIN},
             Case{"9223372036854775808", std::nullopt},
             Case{"", std::nullopt},
             Case{"+", std::nullopt},
             Case{" 5", std::nullopt},
             Case{"5 ", std::nullopt},
             Case{"5.0", std::nullopt},
             Case{"+-5", std::nullopt},
             Case{"12abc", std::nullopt},
         }) {
        EXPECT_EQ(parseDecimalInteger(c.text), c.value) << c.text;
    }
}

// Rows as a backend delivers them, to check the binding by column name; the same statements run
// against a real database in call_listing_test.cpp.
db::Rows oneCallRow(std::vector<std::string> columns, std::vector<db::Value> values) {
    // Values pair with columns by position, so both lists need the same length and order.
    db::Rows rows;
    rows.columns = std::move(columns);
    rows.rows.push_back(std::move(values));
    return rows;
}

// TotalCnt and rn surround the call row's own columns, so reading by position would go wrong. The
// tests below list their values in this order, and one of them uses the positions 6 and 9; a
// change here must be carried over there.
const std::vector<std::string> kColumns = {"TotalCnt",  "tbl",       "CallDateTime", "DurationSec",
                                           "DialedNumber", "CallerID", "CallType",    "CardID",
                                           "ChannelID", "CallID",    "Played",       "PhoneBookName",
                                           "rn"};

// The guid is given its length of 16 because its first byte is zero, where a plain C string would
// end.
TEST(ScanCallRow, BindsByColumnNameAndDerivesTheRecord) {
    // SQL Server's 16 raw bytes of a uniqueidentifier.
    std::string guid("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16);
    auto rows = oneCallRow(kColumns, {std::int64_t{250}, std::string("OfflineCallInfo_A"),
                                      db::DateTime{2024, 3, 20, 14, 5, 9, 0}, std::int64_t{125},
                                      std::string("09121234567"), std::string("02188776655"),
                                      std::string("Outgoing_Missed_Call"), std::int64_t{1}, std::int64_t{7},
                                      db::Bytes{guid}, std::int64_t{1}, std::string("علی"), std::int64_t{1}});
    ChannelNameMap names{{7, "فروش"}};
    CallRecord call;
    std::int64_t total = 0;
    ASSERT_TRUE(scanCallRow(rows, 0, names, call, &total).ok());
    EXPECT_EQ(total, 250);
    // Comparing the dumped text also checks the key order. In the GUID the first three groups are
    // stored with their bytes reversed, so 00 11 22 33 reads 33221100, while the last eight bytes
    // keep their order.
    EXPECT_EQ(toJson(call).dump(),
              R"({"table":"OfflineCallInfo_A","call_datetime":"2024-03-20 14:05:09",)"
              R"("call_datetime_jalali":"1403/01/01 14:05:09","duration_sec":125,)"
              R"("duration_fmt":"2 دقیقه 5 ثانیه","dialed_number":"09121234567","caller_id":"02188776655",)"
              R"("call_type":"Outgoing_Missed","card_id":"1","channel_id":"7","channel_name":"فروش",)"
              R"("call_id":"33221100-5544-7766-8899-aabbccddeeff","played":true,"phonebook_name":"علی"})");
}

// No total is passed here, so the TotalCnt column is present but ignored.
TEST(ScanCallRow, NullIdsGiveZeroAndNoChannelName) {
    auto rows = oneCallRow(kColumns, {std::int64_t{1}, std::string("OfflineCallInfo"), db::Null{}, db::Null{},
                                      std::string(""), std::string(""), std::string("Voice_Call"), db::Null{},
                                      db::Null{}, std::string("A1B2C3D4-0000-0000-0000-000000000000"),
                                      db::Null{}, std::string(""), std::int64_t{1}});
    CallRecord call;
    ASSERT_TRUE(scanCallRow(rows, 0, ChannelNameMap{{0, "zero"}}, call).ok());
    EXPECT_EQ(call.cardId, "0");
    EXPECT_EQ(call.channelId, "0");
    EXPECT_EQ(call.channelName, "");  // a NULL channel is not looked up, even where 0 has a name
    EXPECT_EQ(call.durationSec, 0);
    EXPECT_EQ(call.durationFmt, "0 ثانیه");
    EXPECT_EQ(call.callDatetime, "");
    EXPECT_EQ(call.callDatetimeJalali, "");
    EXPECT_EQ(call.callId, "A1B2C3D4-0000-0000-0000-000000000000");  // text keeps its form
    EXPECT_FALSE(call.played);
}

// callColumnsSelect replaces a NULL CallType with empty text, so this row is built by hand to
// reach the scanner's own refusal.
TEST(ScanCallRow, RefusesRowsWithoutTypeOrId) {
    for (std::size_t nullColumn : {6u, 9u}) {  // CallType, CallID
        std::vector<db::Value> values = {std::int64_t{1}, std::string("OfflineCallInfo"), db::Null{}, std::int64_t{3},
                                         std::string(""), std::string(""), std::string("Voice_Call"), db::Null{},
                                         std::int64_t{99}, std::string("id"), std::int64_t{0}, std::string(""),
                                         std::int64_t{1}};
        // The values are rebuilt on each pass, so the NULL from the previous pass is gone and the
        // refusal is tested for one column at a time.
        values[nullColumn] = db::Null{};
        auto rows = oneCallRow(kColumns, values);
        CallRecord call;
        EXPECT_FALSE(scanCallRow(rows, 0, {}, call).ok()) << kColumns[nullColumn];
    }
}

}  // namespace
}  // namespace vakor::calls
