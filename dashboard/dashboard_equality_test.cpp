// The statistics and alerts as the server computes them (kept day figures, the newest days read
// afresh) against the statistics statements run directly, on generated calls: calls stored in
// several tables with different details, twice in one table, damaged start times, NULL types,
// channels, servers and durations; every list of the answer compared, for ranges of every
// granularity, before and after calls are added to the newest day and to older days.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calls/call_tables.h"
#include "dashboard/channel_drops.h"
#include "dashboard/dashboard_dates.h"
#include "dashboard/dashboard_store.h"
#include "dashboard/dashboard_testing.h"
#include "dashboard/statistics.h"

namespace vakor::dashboard {
namespace {

using db::testing::TestDatabase;
using testing::Dashboard;
using testing::TestCall;
using Json = nlohmann::ordered_json;

// The names stand in sorted order, and for a call held by several tables the row from the first of
// them is kept. SetUp starts at index 1 because the test database already has OfflineCallInfo.
const std::vector<std::string> kTables = {"OfflineCallInfo", "OfflineCallInfo_0Live", "OfflineCallInfo_1402",
                                          "OfflineCallInfo_1403"};
// "NULL" is a marker: generate() turns it into an empty optional, so about one call in six has no
// type.
const char* const kTypes[] = {"Incoming_Call", "Outgoing_Call", "Missed_Call", "Incoming_Missed_Call", "Voice_Call",
                              "NULL"};
const char* const kNumbers[] = {"09121234567", "09127654321", "02188001200", "4412", ""};
constexpr int kDays = 80;  // 2024-01-20 to 2024-04-08
const CivilDate kFirstDay{2024, 1, 20};
const CivilDate kToday{2024, 4, 5};

class DashboardEquality : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::size_t i = 1; i < kTables.size(); ++i) ASSERT_TRUE(t.addCallTable(kTables[i]).ok());
        // Generated calls use servers 1 to 4 and channels 1 to 12, so server 4 and eight of the
        // channels have no row here, while server 2 and channel 3 have a blank name.
        run("INSERT INTO OfflineRecordServers (ServerID, ServerName) VALUES (1, 'Main'), (2, ''), (3, 'Idle'), "
            "(NULL, 'Lost');"
            "INSERT INTO OfflineChannel (ChannelID, Name) VALUES (1, 'One'), (2, ' Two '), (3, ''), (7, 'Seven');");
        generate(3000, 0, kDays);
    }

    void run(const std::string& script) {
        // The script is joined straight to COMMIT, so it must end with a semicolon.
        auto status = t.run("BEGIN;" + script + "COMMIT;");
        ASSERT_TRUE(status.ok()) << status.error().message;
    }

    // `count` calls on the days from `firstDay` (0 = 2024-01-20) for `days` days.
    void generate(int count, int firstDay, int days) {
        // Gives 0 to n - 1. All draws come from one seeded sequence, so a pick added or removed
        // changes the calls drawn after it.
        auto pick = [&](int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); };
        auto maybe = [&](int n) { return pick(20) == 0 ? std::optional<std::int64_t>() : std::optional<std::int64_t>(n); };
        std::string script;
        for (int n = 0; n < count; ++n) {
            int day = firstDay + pick(days);
            // Going through a day number takes care of month ends and the leap day: day 40 is
            // 20240229, day 41 is 20240301.
            std::int64_t date = dateDigits(civilFromDays(daysFromCivil(kFirstDay) + day));
            // Minutes 0 to 2 and seconds 0 and 1 leave 144 times of day, so equal starts are
            // likely. Hour 13, minute 2, second 1 gives 130201.
            std::int64_t time = pick(24) * 10000 + pick(3) * 100 + pick(2);
            if (pick(150) == 0) time = 240000 + pick(3000);  // a damaged start: hour 24 or more
            // Replaces an hour-24 time if both draws hit. The hour digits stay 23, yet 236000 lies
            // above 235959, the last proper time of a day.
            if (pick(150) == 0) time = 236000 + pick(40);    // minute 60
            TestCall call;
            call.start = date * 1000000 + time;
            call.dialled = kNumbers[pick(5)];
            call.caller = kNumbers[pick(5)];
            std::string type = kTypes[pick(6)];
            call.type = type == "NULL" ? std::optional<std::string>() : type;
            call.channel = maybe(1 + pick(12));
            call.server = maybe(1 + pick(4));
            call.duration = maybe(pick(900));
            // The first forty days in one table only, as an older yearly table holds them.
            std::string home = pick(10) == 0 && day >= 40 ? kTables[0] : day < 40 ? kTables[2] : kTables[3];
            call.table = home;
            script += testing::insertSql(call);
            // Day 68, 2024-03-28, is the first that can get a live row. The start and both numbers
            // stay the same, so it is still one call, and the order of the tables decides whose
            // details count.
            if (day >= kDays - 12 && pick(2) == 0) {  // the live table: the same call, its own details
                call.table = kTables[1];
                call.type = "Missed_Call";
                call.channel = maybe(1 + pick(12));
                call.duration = maybe(pick(900));
                script += testing::insertSql(call);
            }
            // The row goes back to the home table, but `call` still carries what the live row
            // changed, so this second row may differ from the first in type, channel and duration.
            // Without a live row it is an exact copy.
            if (pick(100) < 3) {
                call.table = home;
                script += testing::insertSql(call);
            }
        }
        run(script);
    }

    std::vector<std::string> tables() {
        auto discovered = calls::discoverTables(t.db());
        // EXPECT rather than ASSERT, since gtest's fatal assertions can only stand in functions
        // that return void.
        EXPECT_TRUE(discovered.ok());
        return discovered.ok() ? *discovered : std::vector<std::string>{};
    }

    // Reads the tables on each call and takes no figure keeper, so no figures from an earlier
    // request can enter the reference. Both texts must be valid dates.
    Json direct(const std::string& from, const std::string& to) {
        CivilDate first = *parseDashboardDate(from), last = *parseDashboardDate(to);
        // The last argument asks for weekday figures only up to the limit: dates 399 days apart,
        // as 2023-06-01 and 2024-07-04, still get them; 2020-01-01 to 2025-01-04 does not.
        auto rows = readStatisticsDirectly(t.db(), tables(), first, last, spanDays(first, last) <= kMaxWeekdaySpanDays);
        EXPECT_TRUE(rows.ok()) << rows.error().message;
        if (!rows.ok()) return Json();
        return toJson(assembleStatistics(*rows, first, last, *referenceNames_.get(t.db())));
    }

    Json directAlerts(CivilDate today) {
        AlertWindows windows = alertWindows(today);
        // One read takes in both weeks; weekTotals then splits the channel days at recentFrom.
        auto rows = readChannelDaysDirectly(t.db(), tables(), windows.prevFrom, today);
        EXPECT_TRUE(rows.ok()) << rows.error().message;
        // Filled by position: the four dates are all strings, so a new field order in the struct
        // would still compile and mix them up.
        DashboardAlertsResponse response{true, isoDate(windows.prevFrom), isoDate(windows.prevTo),
                                         isoDate(windows.recentFrom), isoDate(windows.recentTo), {}};
        if (rows.ok()) {
            response.alerts = pickChannelDrops(weekTotals(*rows, windows.recentFrom), *referenceNames_.get(t.db()),
                                               kMinPrevCalls, kMinDropPct);
        }
        return toJson(response);
    }

    void expectAllRangesEqual(const char* when) {
        struct Range {
            const char* from;
            const char* to;
        };
        // Among the edges: one and two days, 28 February to 2 March across the leap day and the
        // change from OfflineCallInfo_1402 to OfflineCallInfo_1403, days wholly after kToday, and
        // 2023, which has no calls.
        for (const Range& r : {Range{"2024-02-10", "2024-02-10"}, Range{"2024-04-04", "2024-04-05"},
                               Range{"2024-04-05", "2024-04-05"}, Range{"2024-03-30", "2024-04-05"},
                               Range{"2024-03-07", "2024-04-05"}, Range{"2024-01-01", "2024-04-01"},
                               Range{"2024-01-01", "2024-04-02"}, Range{"2024-01-20", "2024-04-30"},
                               Range{"2024-02-28", "2024-03-02"}, Range{"2024-02-01", "2024-02-29"},
                               Range{"2023-06-01", "2024-07-04"}, Range{"2020-01-01", "2025-01-04"},
                               Range{"2024-04-06", "2024-04-30"}, Range{"2023-01-01", "2023-12-31"}}) {
            Json computed = dashboard_.statistics(t.db(), r.from, r.to, isoDate(kToday));
            Json expected = direct(r.from, r.to);
            EXPECT_EQ(computed, expected) << when << ": " << r.from << " to " << r.to;
        }
        // For 2024-03-01 the two weeks begin on 2024-02-17 and 2024-02-24, so the recent one holds
        // the leap day.
        for (CivilDate today : {kToday, CivilDate{2024, 4, 8}, CivilDate{2024, 3, 1}}) {
            EXPECT_EQ(dashboard_.alerts(t.db(), isoDate(today)), directAlerts(today)) << when << ": alerts of "
                                                                                   << isoDate(today);
        }
    }

    TestDatabase t;
    // gtest builds the fixture afresh for each test, so both tests begin with the same calls.
    std::mt19937 random_{20240405};
    // Lives as long as one test, so later passes meet the figures kept by earlier ones.
    Dashboard dashboard_;
    calls::ChannelNameCache referenceNames_;
};

TEST_F(DashboardEquality, BothWaysOfRemovingCopiesGiveTheSameFigures) {
    // The bounds are plain numbers, not dates: 20240100 to 20240199 takes in all of January
    // whatever its length.
    for (DaySpan span : {DaySpan{20240100, 20240199}, DaySpan{20240201, 20240215}, DaySpan{20240301, 20240399},
                         DaySpan{20240101, 20240499}, DaySpan{20240325, 20240410}}) {
        auto kept = readDayFigures(t.db(), tables(), span, CopyRemoval::KeptRows);
        auto less = readDayFigures(t.db(), tables(), span, CopyRemoval::AllLessCopies);
        ASSERT_TRUE(kept.ok()) << kept.error().message;
        ASSERT_TRUE(less.ok()) << less.error().message;
        // Two empty results would be equal too, so the comparison below needs this.
        EXPECT_FALSE(kept->empty());
        EXPECT_TRUE(*kept == *less) << span.first << "-" << span.last;
    }
}

TEST_F(DashboardEquality, EveryListMatchesTheStatementsBeforeAndAfterCallsAreAdded) {
    expectAllRangesEqual("first requests");
    expectAllRangesEqual("kept figures");
    // Copies do not lift the count above the 3000 calls drawn, and chance repeats lower it a
    // little; the floor shows that the passes compared real figures.
    EXPECT_GT(dashboard_.statistics(t.db(), "2024-01-20", "2024-04-08")["summary"]["total_calls"], 2500);

    // Day 76 is 2024-04-05, which is kToday.
    generate(40, kDays - 4, 1);  // the newest day: read afresh
    expectAllRangesEqual("calls added to the newest day");
    generate(60, 20, 3);  // kept days: found changed by their row counts
    // Dividing by 1000000 drops the six time digits. Calls of that day in OfflineCallInfo stay.
    run("DELETE FROM OfflineCallInfo_1403 WHERE GregorianStartSaveDateTime / 1000000 = 20240310;");
    // Taking off 1000000 lowers the day digits by one: 20240201130201 becomes 20240200130201, a
    // day 00 that sorts between January and February.
    run("UPDATE OfflineCallInfo_1402 SET GregorianStartSaveDateTime = GregorianStartSaveDateTime - 1000000 "
        "WHERE GregorianStartSaveDateTime / 1000000 = 20240201;");
    expectAllRangesEqual("calls added to and removed from older days");
}

}  // namespace
}  // namespace vakor::dashboard
