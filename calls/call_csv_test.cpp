// The export's CSV rows: each column as the calls table shows it, the Persian call types, the
// header, and the download names.
#include "calls/call_csv.h"

#include <regex>

#include <gtest/gtest.h>

namespace vakor::calls {
namespace {

// A call with every column filled, which each case below alters only where it matters; the start
// and its Jalali form name the same moment, so a case that changes one has to change the other.
CallRecord sampleCall() {
    CallRecord call;
    call.table = "OfflineCallInfo";
    call.callDatetime = "2024-03-20 14:05:09";
    call.callDatetimeJalali = "1403/01/01 14:05:09";
    call.durationSec = 125;
    call.durationFmt = "2 دقیقه 5 ثانیه";
    call.dialedNumber = "09121234567";
    call.callerId = "+982188001200";
    call.callType = "Incoming";
    call.cardId = "1";
    call.channelId = "7";
    call.channelName = "خط، داخلی \"۷\"";
    call.callId = "00000000-0000-4000-8000-000000000001";
    call.played = true;
    call.phonebookName = "line1\nline2";
    return call;
}

TEST(CallCsv, RowsShowTheTablesColumnsQuotedAndDisarmed) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(CallRecord&);
        const char* expected;
    };
    for (const Case& c : {
             // The caller's leading plus gets an apostrophe and quotes, the channel's inner quotes
             // are doubled, and the bare line feed stays inside its quoted field while the row
             // itself ends in CRLF.
             Case{"every column", [](CallRecord&) {},
                  "12,1403/01/01,14:05:09,2 دقیقه 5 ثانیه,09121234567,\"'+982188001200\",ورودی,"
                  "\"خط، داخلی \"\"۷\"\"\",\"line1\nline2\",✓,2024-03-20 14:05:09\r\n"},
             Case{"no channel name, not played, unknown type",
                  [](CallRecord& call) {
                      // An empty channel name falls back to the channel word and the id, here 7.
                      call.channelName = "";
                      call.played = false;
                      call.callType = "Conference";
                      call.callerId = "";
                      // Two rules meet in this text: the leading equals sign takes the apostrophe,
                      // and the inner quotes are doubled.
                      call.phonebookName = "=HYPERLINK(\"http://x\")";
                  },
                  "12,1403/01/01,14:05:09,2 دقیقه 5 ثانیه,09121234567,,conference,کانال 7,"
                  "\"'=HYPERLINK(\"\"http://x\"\")\",,2024-03-20 14:05:09\r\n"},
             Case{"no start time, no type",
                  [](CallRecord& call) {
                      // Both forms must be cleared, since an empty Jalali text alone would let the
                      // Gregorian one fill the date and time columns.
                      call.callDatetime = "";
                      call.callDatetimeJalali = "";
                      call.callType = "";
                  },
                  "12,,,2 دقیقه 5 ثانیه,09121234567,\"'+982188001200\",,\"خط، داخلی \"\"۷\"\"\",\"line1\nline2\",✓,\r\n"},
             Case{"fractional seconds",
                  [](CallRecord& call) {
                      // The fraction is dropped from the time column but kept in the last one,
                      // which carries the stored text unchanged.
                      call.callDatetime = "2024-03-20 14:05:09.250";
                      call.callDatetimeJalali = "1403/01/01 14:05:09.250";
                      call.phonebookName = "علی";
                  },
                  "12,1403/01/01,14:05:09,2 دقیقه 5 ثانیه,09121234567,\"'+982188001200\",ورودی,"
                  "\"خط، داخلی \"\"۷\"\"\",علی,✓,2024-03-20 14:05:09.250\r\n"},
         }) {
        // A fresh copy for each case keeps one case's changes out of the next.
        CallRecord call = sampleCall();
        c.change(call);
        std::string out;
        appendCallCsvRow(out, call, 12);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(CallCsv, CallTypesHaveThePagesPersianNames) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    // Covers mixed case, the "_Call" suffix, surrounding blanks, an unknown type that comes back
    // lower-cased, and an empty one that stays empty.
    for (const Case& c : {Case{"Incoming", "ورودی"}, Case{"Outgoing", "خروجی"}, Case{"Missed", "بیپاسخ"},
                          Case{"Incoming_Missed", "ورودی بیپاسخ"}, Case{"outgoing_missed", "خروجی بیپاسخ"},
                          Case{"Voice", "گفتگو"}, Case{"Voice_Call", "گفتگو"}, Case{" Incoming ", "ورودی"},
                          Case{"Fax", "fax"}, Case{"", ""}}) {
        EXPECT_EQ(persianCallType(c.stored), c.shown) << c.stored;
    }
}

TEST(CallCsv, TheHeaderHasThePagesCaptionsAndTheGregorianColumn) {
    EXPECT_EQ(callCsvHeader(),
              "#,تاریخ,ساعت,مدت,شماره تماس,شناسه تماسگیرنده,نوع تماس,نام کانال,نام,پخش شده,تاریخ و ساعت میلادی\r\n");
}

TEST(CallCsv, DownloadNamesCarryTheLocalJalaliDateAndTime) {
    ExportFileNames names = exportFileNames(1710943509);  // 2024-03-20 14:05:09 UTC
    std::smatch match;
    // Month, day and clock are left open because they depend on the machine's time zone: ten hours
    // ahead of UTC it is already 00:05 on 21 March. The assertion must stop the test on a
    // mismatch, as the captured stamp is read next.
    ASSERT_TRUE(std::regex_match(names.ascii, match, std::regex(R"(calls-(140[23]-\d\d-\d\d-\d{4})\.csv)")))
        << names.ascii;
    EXPECT_EQ(names.persian, "فهرست-تماس-" + match[1].str() + ".csv");
}

}  // namespace
}  // namespace vakor::calls
