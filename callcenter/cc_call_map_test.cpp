/*
 * Checks the rules of the call mapping without a database: the window's text, the reading of a
 * request, arithmetic on stored starts, the ordering of candidates and the shape of the answer.
 * Most tests share one message start, 2024-03-20 10:15:10, or use tables of cases whose failures
 * print the input. The call helper builds the records for the ordering and answer tests.
 */
#include "callcenter/cc_call_map.h"

#include <gtest/gtest.h>

namespace vakor::callcenter {
namespace {

using nlohmann::json;

TEST(MatchWindowFrom, TakesWholeSecondsInRangeAndRefusesTheRest) {
    EXPECT_EQ(*matchWindowFrom(nullptr), kDefaultMatchWindow);
    EXPECT_EQ(*matchWindowFrom(""), kDefaultMatchWindow);
    EXPECT_EQ(*matchWindowFrom("45"), std::chrono::seconds{45});
    EXPECT_EQ(*matchWindowFrom("3600"), std::chrono::seconds{3600});
    // Just outside the range on both sides, then text that is not purely a number. " 30" shows
    // that the value is not trimmed, and "1e3" that an exponent is refused although it would be in
    // range.
    for (const char* wrong : {"0", "-5", "3601", "2m", " 30", "1e3"}) {
        auto read = matchWindowFrom(wrong);
        // An assertion rather than an expectation, because the next line reads error(), which
        // needs a failed result.
        ASSERT_FALSE(read.ok()) << wrong;
        EXPECT_NE(read.error().message.find("VAKOR_CC_MATCH_WINDOW"), std::string::npos);
    }
}

TEST(ReadCCMapRequest, TakesWhatThePageSendsAndLeavesOutWhatCannotBeUsed) {
    struct Case {
        const char* body;
        const char* callId;
        const char* co;
        std::optional<std::int64_t> start;
        std::vector<std::string> numbers;
    };
    // Each refused start fails for its own reason: dashes in the date, a day that does not exist,
    // hour 24, seven digits of time, an empty time, a fraction. The other members of the request
    // are still compared, so one bad member must not disturb the rest.
    for (const Case& c : {
             Case{R"({})", "", "", std::nullopt, {}},
             Case{R"({"call_id": "33221100-5544-7766-8899-AABBCCDDEEFF", "co": " 01 ", "start_date": "20240320",
                      "start_time": "093005", "call_number": "0912", "caller_id": " 101 "})",
                  "33221100-5544-7766-8899-aabbccddeeff", "01", 20240320093005, {"0912", "101"}},
             // The stored time without its leading zeros, numbers as JSON numbers, one number twice.
             Case{R"({"start_date": 20240320, "start_time": 5, "call_number": "77", "caller_id": "77"})", "", "",
                  20240320000005, {"77"}},
             Case{R"({"call_id": "not a guid", "start_date": "2024-03-20", "start_time": "093005"})", "", "",
                  std::nullopt, {}},
             Case{R"({"start_date": "20240230", "start_time": "093005"})", "", "", std::nullopt, {}},
             Case{R"({"start_date": "20240320", "start_time": "246000"})", "", "", std::nullopt, {}},
             Case{R"({"start_date": "20240320", "start_time": "1234567"})", "", "", std::nullopt, {}},
             Case{R"({"start_date": "20240320", "start_time": ""})", "", "", std::nullopt, {}},
             Case{R"({"co": 1, "call_id": 7, "call_number": 912, "start_date": 2.5, "start_time": "-1"})", "", "",
                  std::nullopt, {}},
         }) {
        CCMapRequest request = readCCMapRequest(json::parse(c.body));
        EXPECT_EQ(request.callId, c.callId) << c.body;
        EXPECT_EQ(request.co, c.co) << c.body;
        EXPECT_EQ(request.start, c.start) << c.body;
        EXPECT_EQ(request.numbers, c.numbers) << c.body;
    }
}

// Every case is run both ways: shifting the start must give the listed moment, and measuring
// between the two must give the seconds back, sign included.
TEST(StoredStarts, ShiftAndMeasureAcrossDaysMonthsAndYears) {
    struct Case {
        std::int64_t start;
        std::int64_t seconds;
        std::int64_t shifted;
    };
    for (const Case& c : {
             Case{20240320101510, -120, 20240320101310},
             Case{20240320101510, 120, 20240320101710},
             Case{20240320235930, 80, 20240321000050},
             Case{20240301000030, -60, 20240229235930},  // a leap day
             Case{20230301000030, -60, 20230228235930},
             Case{20241231235959, 1, 20250101000000},
             Case{20250101000000, -1, 20241231235959},
         }) {
        EXPECT_EQ(shiftedStart(c.start, c.seconds), c.shifted) << c.start << " " << c.seconds;
        EXPECT_EQ(secondsBetween(c.start, c.shifted), c.seconds) << c.start << " " << c.seconds;
    }
    // Month 13 cannot be shifted, and the start in the next check has only 13 digits, so it cannot
    // be measured.
    EXPECT_EQ(shiftedStart(20241313000000, 5), std::nullopt);
    EXPECT_EQ(secondsBetween(2024032010151, 20240320101510), std::nullopt);
    EXPECT_EQ(startText(20240320093005), "2024-03-20 09:30:05");
    EXPECT_EQ(startText(20240332093005), "");
    EXPECT_EQ(startOf("2024-03-20 09:30:05"), 20240320093005);
    // The last text has the full 19 characters but a blank in place of the final digit, so a check
    // of the length alone would let it through.
    for (const char* wrong : {"", "2024-03-20", "2024-03-20T09:30:05", "2024-02-30 09:30:05", "2024-03-20 09:30:5 "}) {
        EXPECT_EQ(startOf(wrong), std::nullopt) << wrong;
    }
}

// Sets only what the tests vary. The caller's number is left as it is by default, so two records
// count as the same call when their start and dialled number agree.
calls::CallRecord call(const char* table, const char* id, const char* when, const char* dialled = "0912") {
    calls::CallRecord record;
    record.table = table;
    record.callId = id;
    record.callDatetime = when;
    record.dialedNumber = dialled;
    return record;
}

TEST(OrderCandidates, NearestFirstOneRowPerCallAndAtMostTheLimit) {
    const std::int64_t message = 20240320101510;
    auto ordered = orderCandidates(
        {
            call("OfflineCallInfo_1403", "00000000-0000-4000-8000-000000000001", "2024-03-20 10:16:30"),  // +80
            call("OfflineCallInfo_1403", "00000000-0000-4000-8000-000000000002", "2024-03-20 10:15:00"),  // -10
            call("OfflineCallInfo", "00000000-0000-4000-8000-000000000003", "2024-03-20 10:15:20"),       // +10
            // The same call in a table whose name sorts first: that row is kept.
            call("OfflineCallInfo", "00000000-0000-4000-8000-000000000009", "2024-03-20 10:16:30"),
            call("OfflineCallInfo", "00000000-0000-4000-8000-000000000004", ""),  // no start: last
        },
        message);
    // Five records go in and four come out, because the first and fourth share start and numbers.
    // The size is asserted before the elements are indexed.
    ASSERT_EQ(ordered.size(), 4u);
    // The first two are both ten seconds away; the earlier one has to lead.
    EXPECT_EQ(ordered[0].shiftSeconds, -10);
    EXPECT_EQ(ordered[1].shiftSeconds, 10);
    EXPECT_EQ(ordered[2].shiftSeconds, 80);
    EXPECT_EQ(ordered[2].call.table, "OfflineCallInfo");
    EXPECT_EQ(ordered[3].shiftSeconds, std::nullopt);
    for (const auto& mapped : ordered) EXPECT_TRUE(mapped.candidate);

    std::vector<calls::CallRecord> many;
    // Thirty calls at minutes 10 to 39. They share one id but differ in start, so none is merged
    // and the limit of 20 has to do the cutting.
    for (int i = 0; i < 30; ++i) {
        many.push_back(call("OfflineCallInfo", "00000000-0000-4000-8000-000000000001",
                            ("2024-03-20 10:" + std::to_string(10 + i) + ":00").c_str()));
    }
    auto cut = orderCandidates(many, message);
    ASSERT_EQ(cut.size(), kMaxCandidates);
    // The nearest is the sixth call put in, at 10:15:00. It comes first only if the list was
    // sorted before it was cut.
    EXPECT_EQ(cut.front().shiftSeconds, -10);
}

TEST(MapAnswer, CarriesTheCallsTheShiftOfTheFirstAndTheKindOfMatch) {
    // The shift is filled in by hand, as mapAnswer reads it and does not work it out.
    MappedCall exact{call("OfflineCallInfo", "00000000-0000-4000-8000-000000000002", "2024-03-20 10:15:00"), false, -10};
    exact.call.channelName = "Sales";
    exact.call.durationSec = 125;
    // Dumping and parsing again gives a plain json, whose objects compare without regard to the
    // order of their members.
    json answer = json::parse(mapAnswer({exact}, 20240320101510, std::chrono::seconds{120}).dump());
    EXPECT_EQ(answer["match"], "exact");
    EXPECT_EQ(answer["shifts"], (json{{"cc_time", "2024-03-20 10:15:10"}, {"recorder_time", "2024-03-20 10:15:00"},
                                      {"offset_seconds", -10}}));
    EXPECT_EQ(answer["window_seconds"], 120);
    const json& row = answer["matched_calls"][0];
    EXPECT_EQ(row["candidate"], false);
    EXPECT_EQ(row["start_save_date_gregorian"], "20240320");
    EXPECT_EQ(row["start_save_time"], "101500");
    EXPECT_EQ(row["duration"], 125);
    EXPECT_EQ(row["channel_name"], "Sales");
    EXPECT_EQ(row["call_numbers"], "0912");
    EXPECT_EQ(row["table"], "OfflineCallInfo");

    // The same call with only the flag changed, so the flag alone must turn "exact" into
    // "candidates".
    MappedCall candidate = exact;
    candidate.candidate = true;
    EXPECT_EQ(mapAnswer({candidate}, 20240320101510, std::chrono::seconds{60})["match"], "candidates");
    json none = json::parse(mapAnswer({}, 20240320101510, std::chrono::seconds{120}).dump());
    // Comparing the whole object also catches a member that is missing or one too many.
    EXPECT_EQ(none, (json{{"match", "none"}, {"matched_calls", json::array()}, {"shifts", nullptr}, {"window_seconds", 120}}));
    // Without the message's time there is no shift to show.
    EXPECT_TRUE(mapAnswer({exact}, std::nullopt, std::chrono::seconds{120})["shifts"].is_null());
}

}  // namespace
}  // namespace vakor::callcenter
