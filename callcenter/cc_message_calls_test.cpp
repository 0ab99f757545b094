// The calls found for a call-center message, on a database built from the schema: the call the
// recorder matched, candidates inside and outside the window, on the message's line and on
// another, with and without a matching number, a call stored in two tables, a window across
// midnight, and messages that find nothing.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "callcenter/callcenter_store.h"
#include "server/db/testing/test_database.h"

namespace vakor::callcenter {
namespace {

using db::testing::TestDatabase;

// Reaches to both sides of the message's start: the calls at -10 s and +90 s fall inside, those at
// -130 s and +170 s outside.
constexpr std::chrono::seconds kWindow{120};

// The fixed prefix is 24 characters and n fills the last 12 digits, so id(2) ends in 000000000002.
// found() cuts at that same offset, so the two must change together. The 36 characters and the
// terminator fit the buffer.
std::string id(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

// Lines: channels 1 and 2 on line 01, channel 3 on line 02, channel 4 on none.
// The message: line 01, 2024-03-20 10:15:10, numbers 09121111111 and 101.
class MessageCalls : public ::testing::Test {
protected:
    void SetUp() override {
        // The second call table has to exist before the script runs, since some of the calls are
        // inserted into it.
        ASSERT_TRUE(t.addCallTable("OfflineCallInfo_1403").ok());
        std::string script =
            "BEGIN;"
            "INSERT INTO OfflineChannel (ChannelID, Name, CallCenterCo) VALUES (1, 'Sales', '01'), (2, 'Support', '01'), "
            "(3, 'Office', '02'), (4, 'Fax', NULL);";
        // Appends one INSERT to the shared script. start goes in unquoted as a number, dialled as
        // quoted text. The caller number is the same for every call and is not among the message's
        // numbers, so only the dialled number can make a call match.
        auto call = [&](const char* table, int n, int channel, const char* start, const char* dialled) {
            script += std::string("INSERT INTO [") + table +
                      "] (CallID, GregorianStartSaveDateTime, Duration, CallNumbers, CallerID, CallType, ChannelID, "
                      "Played) VALUES ('" + id(n) + "', " + start + ", 65, '" + dialled +
                      "', '02155550000', 'Incoming_Call', " + std::to_string(channel) + ", 0);";
        };
        // The offsets noted beside these calls count from the message's 10:15:10, so 10:15:00 is
        // -10 s.
        call("OfflineCallInfo", 1, 1, "20240320101500", "09121111111");       // -10 s
        call("OfflineCallInfo_1403", 2, 2, "20240320101640", "09121111111");  // +90 s
        call("OfflineCallInfo", 3, 1, "20240320101800", "09121111111");       // +170 s: outside
        call("OfflineCallInfo", 4, 3, "20240320101512", "09121111111");       // +2 s, line 02
        call("OfflineCallInfo", 5, 1, "20240320101440", "09129999999");       // -30 s, another number
        call("OfflineCallInfo", 6, 4, "20240320101510", "09121111111");       // no line
        // Same id and start as call 1 but in the other table; the expected lists name call 1 once,
        // so a duplicate must be folded into one result.
        call("OfflineCallInfo_1403", 7, 1, "20240320101500", "09121111111");  // call 1 again
        // Lies 80 s after 23:59:30 of the day before. Subtracting the two stored numbers would
        // give 764120, so the shift has to come from real time arithmetic.
        call("OfflineCallInfo", 8, 2, "20240321000050", "09121111111");       // after midnight
        call("OfflineCallInfo", 9, 2, "20240320101300", "09121111111");       // -130 s: outside
        ASSERT_TRUE(t.run(script + "COMMIT;").ok());
    }

    // Flattens each result to text such as "candidate 000000000001 -10", so that kind, id, shift
    // and order are compared at once. A missing shift shows as "-".
    std::vector<std::string> found(const CCMapRequest& request, std::chrono::seconds window = kWindow) {
        auto calls = findMessageCalls(t.db(), request, window);
        // EXPECT rather than ASSERT, because ASSERT macros need a function returning void. A
        // failed lookup is thus recorded here, and the empty list returned next cannot pass for a
        // genuine empty result.
        EXPECT_TRUE(calls.ok()) << calls.error().message;
        std::vector<std::string> ids;
        if (!calls.ok()) return ids;
        for (const auto& mapped : *calls) {
            ids.push_back(std::string(mapped.candidate ? "candidate " : "matched ") + mapped.call.callId.substr(24) + " " +
                          (mapped.shiftSeconds ? std::to_string(*mapped.shiftSeconds) : "-"));
        }
        return ids;
    }

    // The base request; tests copy it and change just the fields they are about.
    static CCMapRequest message() {
        CCMapRequest request;
        request.co = "01";
        request.start = 20240320101510;
        request.numbers = {"09121111111", "101"};
        return request;
    }

    // googletest builds a new fixture object for each test, so this member is constructed and
    // filled by SetUp anew each time.
    TestDatabase t;
};

TEST_F(MessageCalls, TheCallTheRecorderMatchedComesAloneWithItsShift) {
    CCMapRequest request = message();
    // Call 2 starts at 10:16:40, 90 s after the message. Call 1 would qualify as a candidate too,
    // yet it must not appear once the id matches.
    request.callId = id(2);
    EXPECT_EQ(found(request), (std::vector<std::string>{"matched 000000000002 90"}));
    // Found by its id whatever its line or time.
    request.callId = id(4);
    request.co = "07";
    EXPECT_EQ(found(request), (std::vector<std::string>{"matched 000000000004 2"}));
    // Without a start there is nothing to measure from, so the call is still found but has no
    // shift.
    request.start.reset();
    EXPECT_EQ(found(request), (std::vector<std::string>{"matched 000000000004 -"}));
}

TEST_F(MessageCalls, CandidatesAreTheLinesCallsInsideTheWindowWithTheNumberNearestFirst) {
    struct Case {
        const char* name;
        CCMapRequest request;
        std::chrono::seconds window;
        std::vector<std::string> expected;
    };
    // Takes a generic lambda that edits a copy of the base request, so each case states only how
    // it differs.
    auto with = [](auto change) {
        CCMapRequest request = message();
        change(request);
        return request;
    };
    // Order goes by distance, not sign: without numbers the shifts run -10, -30, 90. At 180 s
    // calls 9 and 3 join, giving 10, 90, 130 and 170 s away. At 30 s call 2 drops out, and call 5
    // is left out by its number.
    for (const Case& c : {
             Case{"a matching number, inside the window", message(), kWindow,
                  {"candidate 000000000001 -10", "candidate 000000000002 90"}},
             Case{"a call id the recorder no longer holds", with([](auto& r) { r.callId = id(99); }), kWindow,
                  {"candidate 000000000001 -10", "candidate 000000000002 90"}},
             Case{"without numbers every call of the line", with([](auto& r) { r.numbers.clear(); }), kWindow,
                  {"candidate 000000000001 -10", "candidate 000000000005 -30", "candidate 000000000002 90"}},
             Case{"a wider window", message(), std::chrono::seconds{180},
                  {"candidate 000000000001 -10", "candidate 000000000002 90", "candidate 000000000009 -130",
                   "candidate 000000000003 170"}},
             Case{"a narrower window", message(), std::chrono::seconds{30}, {"candidate 000000000001 -10"}},
             Case{"another line", with([](auto& r) { r.co = "02"; }), kWindow, {"candidate 000000000004 2"}},
             Case{"a line no channel is on", with([](auto& r) { r.co = "09"; }), kWindow, {}},
             Case{"a number no call has", with([](auto& r) { r.numbers = {"0000", "102"}; }), kWindow, {}},
             Case{"the other number alone", with([](auto& r) { r.numbers = {"09129999999"}; }), kWindow,
                  {"candidate 000000000005 -30"}},
             Case{"no line", with([](auto& r) { r.co.clear(); }), kWindow, {}},
             Case{"no start", with([](auto& r) { r.start.reset(); }), kWindow, {}},
             Case{"across midnight", with([](auto& r) { r.start = 20240320235930; }), kWindow,
                  {"candidate 000000000008 80"}},
             Case{"no calls near", with([](auto& r) { r.start = 20240320120000; }), kWindow, {}},
         }) {
        EXPECT_EQ(found(c.request, c.window), c.expected) << c.name;
    }
}

// With both tables gone the lookup must succeed with an empty list, even for a request with a call
// id; an error would fail inside found().
TEST_F(MessageCalls, NoCallTablesFindNothing) {
    ASSERT_TRUE(t.run("DROP TABLE OfflineCallInfo; DROP TABLE OfflineCallInfo_1403;").ok());
    CCMapRequest request = message();
    request.callId = id(1);
    EXPECT_EQ(found(request), std::vector<std::string>{});
}

TEST(CandidateCallsStatement, ValuesTravelAsParameters) {
    // The bounds are the message's 10:15:10 minus and plus 120 s. The line text holds a quote and
    // a DROP, the number a percent sign, so either would be easy to spot if spliced into the SQL.
    db::Statement statement = buildCandidateCallsStatement(
        {"OfflineCallInfo", "OfflineCallInfo_1403"}, {"01'; DROP TABLE x; --", 20240320101310, 20240320101710, {"0912%"}});
    EXPECT_EQ(statement.sql.find("DROP"), std::string::npos);
    EXPECT_EQ(statement.sql.find("0912"), std::string::npos);
    EXPECT_NE(statement.sql.find("FROM [OfflineCallInfo_1403] WHERE GregorianStartSaveDateTime >= @p1 AND "
                                 "GregorianStartSaveDateTime <= @p2 AND ChannelID IN (SELECT ChannelID FROM "
                                 "OfflineChannel WHERE CallCenterCo = @p3) AND (CallNumbers IN (@p4) OR CallerID IN (@p4))"),
              std::string::npos)
        << statement.sql;
    // Two bounds, one line and one number. The number serves both IN lists as @p4, and the second
    // table's clause already uses @p1 to @p4, so another table adds no parameters.
    EXPECT_EQ(statement.params.size(), 4u);
}

}  // namespace
}  // namespace vakor::callcenter
