// The statistics and the drop alerts as the server computes them, on small databases that show
// one behaviour each.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "calls/call_search.h"
#include "dashboard/dashboard_testing.h"

namespace vakor::dashboard {
namespace {

using db::testing::TestDatabase;
using testing::Dashboard;
using testing::TestCall;
using Json = nlohmann::ordered_json;

// gtest makes a new fixture for each test, so neither rows nor kept figures pass from one test to
// the next.
class DashboardStatistics : public ::testing::Test {
protected:
    void run(const std::string& script) {
        // The script runs as one transaction and must end with a semicolon, as COMMIT follows it
        // directly.
        auto status = t.run("BEGIN;" + script + "COMMIT;");
        ASSERT_TRUE(status.ok()) << status.error().message;
    }
    void add(const TestCall& call) { run(testing::insertSql(call)); }
    // Adds a call that differs from others by its start, which also serves as the caller's number.
    // Two calls with the same start would count as one, even on different channels, so the tests
    // give each its own second.
    void addAt(std::int64_t start, std::int64_t channel = 1) {
        TestCall call;
        call.start = start;
        call.channel = channel;
        call.caller = std::to_string(start);
        add(call);
    }

    TestDatabase t;
    Dashboard dashboard;
};

TEST_F(DashboardStatistics, OneDayHasTwentyFourHourBucketsAndTheSummaryAddsThemUp) {
    // Four starts lie within 20 March, at both ends of hour 9's first half-minute pair and up to
    // the day's last second. The other two miss the day by one second on either side and carry 99
    // seconds, so a wrong bound shows in the totals.
    for (auto [start, duration] : {std::pair{20240320001000LL, 10}, {20240320093000LL, 20}, {20240320093001LL, 0},
                                   {20240320235959LL, 45}, {20240321000000LL, 99}, {20240319235959LL, 99}}) {
        TestCall call;
        call.start = start;
        call.duration = duration;
        call.caller = std::to_string(start);
        add(call);
    }
    TestCall unknownLength;
    unknownLength.start = 20240320120000;
    // A NULL duration adds nothing to the total but the call still counts in the divisor: 10 + 20
    // + 0 + 45 = 75 seconds over 5 calls give 15, where 4 calls would give 18.
    unknownLength.duration = std::nullopt;
    add(unknownLength);

    Json answer = dashboard.statistics(t.db(), "2024-03-20", "2024-03-20");
    EXPECT_EQ(answer["from"], "2024-03-20");
    EXPECT_EQ(answer["granularity"], "hour");
    // Hours without calls have their bucket too, so the index of a bucket is its hour.
    ASSERT_EQ(answer["series"].size(), 24u);
    EXPECT_EQ(answer["series"][0], (Json{{"key", "2024032000"}, {"calls", 1}, {"duration_sec", 10}}));
    EXPECT_EQ(answer["series"][9], (Json{{"key", "2024032009"}, {"calls", 2}, {"duration_sec", 20}}));
    EXPECT_EQ(answer["series"][12]["calls"], 1);
    EXPECT_EQ(answer["series"][12]["duration_sec"], 0);
    EXPECT_EQ(answer["series"][23]["key"], "2024032023");
    EXPECT_EQ(answer["summary"]["total_calls"], 5);
    EXPECT_EQ(answer["summary"]["total_duration_sec"], 75);
    EXPECT_EQ(answer["summary"]["avg_duration_sec"], 15);

    // Two days still give hours, 24 for each. The second day adds only the call at its midnight,
    // hence 6.
    Json twoDays = dashboard.statistics(t.db(), "2024-03-20", "2024-03-21");
    EXPECT_EQ(twoDays["series"].size(), 48u);
    EXPECT_EQ(twoDays["summary"]["total_calls"], 6);
    // From the third day on the buckets are whole days, and the two calls left out above appear in
    // the days they belong to.
    Json threeDays = dashboard.statistics(t.db(), "2024-03-19", "2024-03-21");
    EXPECT_EQ(threeDays["granularity"], "day");
    EXPECT_EQ(threeDays["series"],
              (Json{{{"key", "20240319"}, {"calls", 1}, {"duration_sec", 99}},
                    {{"key", "20240320"}, {"calls", 5}, {"duration_sec", 75}},
                    {{"key", "20240321"}, {"calls", 1}, {"duration_sec", 99}}}));
}

TEST_F(DashboardStatistics, TypesWithUnknownForNullAndMissedCountedWhereverTheWordStands) {
    struct Typed {
        std::optional<std::string> type;
        int calls;
    };
    // Runs on across the types. The calls share their numbers, so with equal starts they would be
    // taken for copies of one call.
    int second = 0;
    for (const Typed& typed : {Typed{"Incoming_Call", 4}, Typed{"Missed_Call", 2}, Typed{"Incoming_Missed_Call", 3},
                               Typed{"Outgoing_missed_call", 1}, Typed{std::nullopt, 1}}) {
        for (int i = 0; i < typed.calls; ++i) {
            TestCall call;
            call.start = 20240320100000 + ++second;
            call.type = typed.type;
            add(call);
        }
    }
    Json answer = dashboard.statistics(t.db(), "2024-03-20", "2024-03-20");
    Json keys = Json::array();
    for (const auto& type : answer["by_type"]) keys.push_back(type["key"]);
    // The order is that of falling counts, 4, 3, 2, 1, 1, not that of insertion.
    EXPECT_EQ(keys, (Json{"Incoming_Call", "Incoming_Missed_Call", "Missed_Call", "Outgoing_missed_call", "Unknown"}));
    EXPECT_EQ(answer["by_type"][4]["calls"], 1);
    // Missed_Call with 2 and Incoming_Missed_Call with 3. The lower-case "missed" of
    // Outgoing_missed_call does not match.
    EXPECT_EQ(answer["summary"]["missed_calls"], 5);
}

TEST_F(DashboardStatistics, TheTenBusiestOfTwelveChannelsWithTheirNamesAndTheFirstOnTop) {
    // One name to be trimmed, one blank that calls for a made-up name, and one with markup that
    // must come through unchanged. The remaining channels have no row.
    run("INSERT INTO OfflineChannel (ChannelID, Name) VALUES (12, '  Sales  '), (11, ''), (3, '<b>x</b>');");
    // Reaches 78, so the last starts end in digits such as 080078. That is no clock time, but the
    // hour digits stay 08 and the number lies within the day.
    int second = 0;
    // Channel n gets n calls, so the ten busiest are 12 down to 3 and entry i is channel 12 - i.
    for (int channel = 1; channel <= 12; ++channel) {
        for (int i = 0; i < channel; ++i) addAt(20240320080000 + ++second, channel);
    }
    TestCall noChannel;
    noChannel.start = 20240320090000;
    noChannel.channel = std::nullopt;
    // These calls share one start and differ only in the caller, which is enough to make them
    // separate calls. With 20 they outnumber channel 12, so they would lead the list if calls
    // without a channel were listed.
    for (int i = 0; i < 20; ++i) {
        noChannel.caller = std::to_string(i);
        add(noChannel);
    }
    Json answer = dashboard.statistics(t.db(), "2024-03-20", "2024-03-20");
    ASSERT_EQ(answer["by_channel"].size(), 10u);
    EXPECT_EQ(answer["by_channel"][0], (Json{{"id", 12}, {"name", "Sales"}, {"calls", 12}, {"duration_sec", 720}}));
    EXPECT_EQ(answer["by_channel"][1]["name"], "کانال 11");
    EXPECT_EQ(answer["by_channel"][9]["id"], 3);
    EXPECT_EQ(answer["by_channel"][9]["name"], "<b>x</b>");
    EXPECT_EQ(answer["summary"]["top_channel"], answer["by_channel"][0]);
    // Channels 1 to 12 add up to 78. The calls left out of the list, those of channels 1 and 2 and
    // the 20 without a channel, still count in the total.
    EXPECT_EQ(answer["summary"]["total_calls"], 78 + 20);
}

TEST_F(DashboardStatistics, EveryServerListedWithZeroWhenIdleAndANameWhenBlank) {
    run("INSERT INTO OfflineRecordServers (ServerID, ServerName) VALUES (1, ' Main '), (2, '   '), (3, 'Idle'), "
        "(4, NULL);");
    // Each pair is a second and a server. Server 9 has no row in the table, so its call belongs to
    // no listed server.
    for (auto [second, server] : {std::pair{1, 2}, {2, 2}, {3, 1}, {4, 9}}) {
        TestCall call;
        call.start = 20240320100000 + second;
        call.server = server;
        add(call);
    }
    Json answer = dashboard.statistics(t.db(), "2024-03-20", "2024-03-20");
    // Sorted by falling calls, with the idle servers 3 and 4 in the order of their ids. Blank and
    // NULL names both get a name made from the id.
    EXPECT_EQ(answer["by_server"],
              (Json{{{"id", 2}, {"name", "سرور 2"}, {"calls", 2}, {"duration_sec", 120}},
                    {{"id", 1}, {"name", "Main"}, {"calls", 1}, {"duration_sec", 60}},
                    {{"id", 3}, {"name", "Idle"}, {"calls", 0}, {"duration_sec", 0}},
                    {{"id", 4}, {"name", "سرور 4"}, {"calls", 0}, {"duration_sec", 0}}}));

    // A missing server table empties this one list and is no failure: the calls are counted as
    // before, that of server 9 among them.
    run("DROP TABLE OfflineRecordServers;");
    Json without = dashboard.statistics(t.db(), "2024-03-20", "2024-03-20");
    EXPECT_EQ(without["by_server"], Json::array());
    EXPECT_EQ(without["summary"]["total_calls"], 4);
}

TEST_F(DashboardStatistics, WeekdaysOverFourHundredDaysAtMost) {
    addAt(20240316100000);  // a Saturday
    addAt(20240316110000);
    addAt(20240322100000);  // a Friday
    // The day figures beside these calls are the distance between the two dates, not the number of
    // days covered. A distance of 400 is the last that gets weekdays.
    Json within = dashboard.statistics(t.db(), "2023-02-26", "2024-03-31");  // 399 days
    ASSERT_EQ(within["by_weekday"].size(), 7u);
    EXPECT_EQ(within["by_weekday"][0], (Json{{"index", 0}, {"calls", 2}, {"duration_sec", 120}}));
    EXPECT_EQ(within["by_weekday"][6]["calls"], 1);
    // Weekdays without calls are listed with zeros, so the position in the list equals the index.
    EXPECT_EQ(within["by_weekday"][3]["calls"], 0);
    EXPECT_EQ(dashboard.statistics(t.db(), "2023-02-25", "2024-03-31")["by_weekday"].size(), 7u);  // 400
    EXPECT_EQ(dashboard.statistics(t.db(), "2023-02-24", "2024-03-31")["by_weekday"], Json::array());  // 401
}

TEST_F(DashboardStatistics, WithoutCallTablesTheRangeIsEchoedAsAskedWithNothingCounted) {
    run("DROP TABLE OfflineCallInfo;");
    // With no table to read, the lists that otherwise hold zeros, such as the days and weekdays,
    // are empty as well.
    Json answer = dashboard.statistics(t.db(), "2024-03-01", "2024-03-20");
    EXPECT_EQ(answer, (Json{{"from", "2024-03-01"},
                            {"to", "2024-03-20"},
                            {"granularity", "day"},
                            {"summary",
                             {{"total_calls", 0},
                              {"total_duration_sec", 0},
                              {"avg_duration_sec", 0},
                              {"missed_calls", 0},
                              {"top_channel", nullptr}}},
                            {"series", Json::array()},
                            {"by_type", Json::array()},
                            {"by_channel", Json::array()},
                            {"by_server", Json::array()},
                            {"by_weekday", Json::array()}}));
    // The alerts answer differs from the statistics here: it still reports ok but names no dates.
    EXPECT_EQ(dashboard.alerts(t.db(), "2024-03-20"),
              (Json{{"ok", true}, {"prev_from", ""}, {"prev_to", ""}, {"recent_from", ""}, {"recent_to", ""},
                    {"alerts", Json::array()}}));
}

TEST_F(DashboardStatistics, ACallTableWhoseNameFailsThePatternRefusesTheUnion) {
    // The brackets let SQL accept the hyphen. The ordinary OfflineCallInfo is still there, yet one
    // bad name refuses the whole request instead of being passed over.
    run("CREATE TABLE [OfflineCallInfo-old] (GregorianStartSaveDateTime BIGINT);");
    Json answer = dashboard.statistics(t.db(), "2024-03-01", "2024-03-20");
    // The test's Dashboard gives a failure back as JSON with its status and message.
    EXPECT_EQ(answer, (Json{{"status", 400}, {"error", "invalid table name \"OfflineCallInfo-old\""}}));
    EXPECT_EQ(dashboard.alerts(t.db(), "2024-03-20")["status"], 400);
}

TEST_F(DashboardStatistics, ACallInSeveralTablesCountsOnceAsTheSearchCountsIt) {
    ASSERT_TRUE(t.addCallTable("OfflineCallInfo_0Live").ok());
    ASSERT_TRUE(t.addCallTable("OfflineCallInfo_1403").ok());
    TestCall call;
    call.start = 20240320101010;
    call.table = "OfflineCallInfo_1403";
    call.type = "Incoming_Call";
    add(call);
    // From here on the changed fields of `call` stay for the later rows, so the first row is the
    // only incoming one and the only one with a duration.
    call.table = "OfflineCallInfo_0Live";  // sorts first: its row is the one kept
    call.type = "Missed_Call";
    call.duration = 0;
    add(call);
    call.table = "OfflineCallInfo_1403";  // twice in one table
    add(call);
    call.caller = "09350000000";  // another caller: another call
    add(call);
    // Blank numbers on both sides make a third call rather than a copy of one of the others.
    call.caller = "";
    call.dialled = "";
    add(call);

    Json answer = dashboard.statistics(t.db(), "2024-03-20", "2024-03-20");
    // Five rows give three calls: the first three rows are one, the other caller is the second,
    // and the one without numbers is the third.
    EXPECT_EQ(answer["summary"]["total_calls"], 3);
    // No Incoming_Call is left: that row was a copy, and its type and its 60 seconds go with it.
    EXPECT_EQ(answer["by_type"], (Json{{{"key", "Missed_Call"}, {"calls", 3}, {"duration_sec", 0}}}));

    calls::SearchFilters filters;
    filters.dateFrom = filters.dateTo = "2024-03-20";
    auto searched = calls::countCalls(t.db(), filters);
    ASSERT_TRUE(searched.ok()) << searched.error().message;
    // The call search and the statistics must agree on what a copy is; this fails if only one of
    // them changes.
    EXPECT_EQ(answer["summary"]["total_calls"], *searched);
}

TEST_F(DashboardStatistics, CallsAddedToTheNewestDayOrToAKeptDayAreCounted) {
    addAt(20240310100000);
    addAt(20240331100000);
    // This request also fills the kept figures that the following steps must see through.
    EXPECT_EQ(dashboard.statistics(t.db(), "2024-03-01", "2024-03-31")["summary"]["total_calls"], 2);
    addAt(20240331100001);  // the newest day is read on every request
    EXPECT_EQ(dashboard.statistics(t.db(), "2024-03-01", "2024-03-31")["summary"]["total_calls"], 3);
    addAt(20240310100001);  // a kept day whose rows changed is read again
    addAt(20240310100002);
    Json answer = dashboard.statistics(t.db(), "2024-03-01", "2024-03-31");
    EXPECT_EQ(answer["summary"]["total_calls"], 5);
    // The days start at 1 March, so index 9 is 10 March with its first call and the two added.
    EXPECT_EQ(answer["series"][9]["calls"], 3);
    // Fewer rows must be noticed as well as more.
    run("DELETE FROM OfflineCallInfo WHERE GregorianStartSaveDateTime = 20240310100000;");
    EXPECT_EQ(dashboard.statistics(t.db(), "2024-03-01", "2024-03-31")["summary"]["total_calls"], 4);
    // A narrower range is answered from the same days: of the 4 calls, only the 2 left on 10 March
    // fall in it.
    EXPECT_EQ(dashboard.statistics(t.db(), "2024-03-05", "2024-03-12")["summary"]["total_calls"], 2);
    ASSERT_TRUE(t.addCallTable("OfflineCallInfo_1403").ok());  // another table: everything read again
    TestCall moved;
    moved.table = "OfflineCallInfo_1403";
    moved.start = 20240311100000;
    add(moved);
    EXPECT_EQ(dashboard.statistics(t.db(), "2024-03-01", "2024-03-31")["summary"]["total_calls"], 5);
}

TEST_F(DashboardStatistics, AnOlderDayIsCheckedAgainstItsTablesAtMostOnceAMinute) {
    // The keeper's clock returns this variable by reference, so adding to it moves time on without
    // waiting.
    auto now = std::chrono::steady_clock::time_point{};
    FigureKeeper keeper(kRecheckInterval, [&] { return now; });
    calls::ChannelNameCache names;
    // Calls computeStatistics directly, with the keeper above and 2024-03-31 as today, which makes
    // that the newest day.
    auto total = [&] {
        StatisticsRequest request{{2024, 3, 1}, {2024, 3, 31}, "2024-03-01", "2024-03-31", {2024, 3, 31}};
        return computeStatistics(t.db(), request, keeper, names).body["summary"]["total_calls"].get<int>();
    };
    addAt(20240310100000);
    addAt(20240331100000);
    EXPECT_EQ(total(), 2);
    addAt(20240310100001);  // an older day
    addAt(20240331100001);  // the newest day
    now += std::chrono::seconds(59);
    // After 59 seconds only the call of the newest day shows; 10 March still has its kept figure,
    // so 2 + 1 = 3.
    EXPECT_EQ(total(), 3);
    now += std::chrono::seconds(2);
    // At 61 seconds the minute is over, the older day is checked again and its new row is found.
    EXPECT_EQ(total(), 4);
}

TEST_F(DashboardStatistics, TheNewestDayIsReusedForSecondsWhileItsTablesHoldTheSameRows) {
    auto now = std::chrono::steady_clock::time_point{};
    FigureKeeper keeper(kRecheckInterval, [&] { return now; });
    calls::ChannelNameCache names;
    auto answer = [&] {
        StatisticsRequest request{{2024, 3, 1}, {2024, 3, 31}, "2024-03-01", "2024-03-31", {2024, 3, 31}};
        return computeStatistics(t.db(), request, keeper, names).body;
    };
    addAt(20240331100000, 1);
    EXPECT_EQ(answer()["summary"]["total_calls"], 1);
    addAt(20240331110000, 2);  // a call added to the newest day counts at once
    EXPECT_EQ(answer()["summary"]["total_calls"], 2);
    // Changes a duration without changing the number of rows, so a check of row counts cannot see
    // it.
    run("UPDATE OfflineCallInfo SET Duration = 600 WHERE GregorianStartSaveDateTime = 20240331110000;");
    // One second short of the lifetime, counted from the second answer, which read the day again
    // because a row had been added.
    now += kFreshLifetime - std::chrono::seconds(1);
    Json before = answer();
    // Exactly the lifetime is enough for the figures to be read again.
    now += std::chrono::seconds(1);  // a call edited in place shows once the lifetime is over
    Json after = answer();
    // Both calls still with their default length; afterwards one of them has 600 seconds.
    EXPECT_EQ(before["summary"]["total_duration_sec"], 2 * *TestCall{}.duration);
    EXPECT_EQ(after["summary"]["total_duration_sec"], 600 + *TestCall{}.duration);
}

// A stored start whose time digits pass 235959 (hour 24) lies beyond its day's range condition
// but within a range that goes on to the next day, where it has no hour bucket.
TEST_F(DashboardStatistics, DamagedStartTimesAreCountedWhereTheRangeConditionTakesThem) {
    addAt(20240320100000);
    TestCall damaged;
    // Hour digits 24 and minute digits 60 on 20 March: greater than 20240320235959, smaller than
    // 20240321000000.
    damaged.start = 20240320246000;
    damaged.type = "Voice_Call";
    add(damaged);
    Json oneDay = dashboard.statistics(t.db(), "2024-03-20", "2024-03-20");
    EXPECT_EQ(oneDay["by_type"].size(), 1u);
    EXPECT_EQ(oneDay["summary"]["total_calls"], 1);
    // The range now ends at 20240321235959 and takes the damaged call in. It appears among the
    // types, but the total is added up from the hour buckets and it has none.
    Json twoDays = dashboard.statistics(t.db(), "2024-03-20", "2024-03-21");
    EXPECT_EQ(twoDays["by_type"].size(), 2u);
    EXPECT_EQ(twoDays["summary"]["total_calls"], 1);
    // With buckets longer than an hour the hour digits play no part, so the total has both calls.
    Json month = dashboard.statistics(t.db(), "2024-03-01", "2024-05-31");
    EXPECT_EQ(month["summary"]["total_calls"], 2);
}

TEST_F(DashboardStatistics, DaylightSavingDaysKeepTheirCallsInTheirOwnHours) {
    const char* saved = std::getenv("TZ");
    // Copied before setenv, which may overwrite the text getenv pointed to. Afterwards `saved`
    // only tells whether the variable was set.
    std::string previous = saved ? saved : "";
    setenv("TZ", "Asia/Tehran", 1);
    tzset();
    addAt(20220322003000);  // a local time that did not exist in Tehran
    addAt(20220921233000);  // twice 23:30 that night
    addAt(20220921233001);
    // The last argument is the day taken as today, well after the days asked for.
    Json spring = dashboard.statistics(t.db(), "2022-03-22", "2022-03-22", "2022-10-01");
    // Starts are grouped by their digits with no conversion to clock time, so the day has 24
    // buckets and the call at 00:30 keeps its place in hour 0.
    EXPECT_EQ(spring["series"].size(), 24u);
    EXPECT_EQ(spring["series"][0]["calls"], 1);
    Json autumn = dashboard.statistics(t.db(), "2022-09-21", "2022-09-22", "2022-10-01");
    // The night had 25 hours, yet there are 48 buckets and not 49, and both calls at 23:30 share
    // the bucket of hour 23.
    ASSERT_EQ(autumn["series"].size(), 48u);
    EXPECT_EQ(autumn["series"][23], (Json{{"key", "2022092123"}, {"calls", 2}, {"duration_sec", 120}}));
    EXPECT_EQ(autumn["series"][24]["key"], "2022092200");
    if (saved) setenv("TZ", previous.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST_F(DashboardStatistics, AlertsCompareTheLastSevenDaysWithTheSevenBefore) {
    run("INSERT INTO OfflineChannel (ChannelID, Name) VALUES (5, 'Reception');");
    // Channel 5: four calls in the previous week, the last at its final second; two in the
    // recent one, at its first and its last second. Channel 6 is new; channel 7 had too few.
    for (auto start : {20240307000000LL, 20240309120000LL, 20240311120000LL, 20240313235959LL}) addAt(start, 5);
    for (auto start : {20240314000000LL, 20240320235959LL}) addAt(start, 5);
    for (auto start : {20240315100000LL, 20240316100000LL}) addAt(start, 6);
    for (auto start : {20240308100000LL, 20240309100000LL, 20240310100000LL}) addAt(start, 7);
    // Counted by mistake, this would give channel 7 four calls in the previous week, as many as
    // channel 5 has, and with none in the recent week an alert.
    addAt(20240306235959, 7);  // before the previous week
    // Counted by mistake, this would lift channel 5 to three recent calls, which is enough to end
    // its alert, as the last step shows.
    addAt(20240321000000, 5);  // tomorrow

    Json answer = dashboard.alerts(t.db(), "2024-03-20");
    // The drop is (4 - 2) / 4, so 50 percent. Both weeks cover seven days, and the recent one ends
    // with today.
    EXPECT_EQ(answer, (Json{{"ok", true},
                            {"prev_from", "2024-03-07"},
                            {"prev_to", "2024-03-13"},
                            {"recent_from", "2024-03-14"},
                            {"recent_to", "2024-03-20"},
                            {"alerts",
                             {{{"channel_id", 5},
                               {"name", "Reception"},
                               {"prev_calls", 4},
                               {"recent_calls", 2},
                               {"drop_pct", 50}}}}}));
    // Three calls against four are a drop of 25 percent, too small to be listed.
    addAt(20240320120000, 5);  // a call today ends the alert
    EXPECT_EQ(dashboard.alerts(t.db(), "2024-03-20")["alerts"], Json::array());
}

}  // namespace
}  // namespace vakor::dashboard
