/*
 * Checks the drop rules on hand-written totals and rows, without a database. Two tests feed
 * pickChannelDrops with the production thresholds, and the third checks how weekTotals splits
 * days.
 */
#include "dashboard/channel_drops.h"

#include <gtest/gtest.h>

namespace vakor::dashboard {
namespace {

TEST(ChannelDrops, ReportsChannelsThatLostHalfTheirCallsCutTowardZero) {
    struct Case {
        std::int64_t prev, recent;
        bool reported;
        std::int64_t drop;
    };
    // Both thresholds are met from each side: 4 previous calls pass and 3 do not, 50 percent
    // passes and 7 to 4 (300 / 7 = 42) does not. The pair 0 to 7 must be skipped before the
    // division by prev.
    for (const Case& c : {Case{4, 2, true, 50}, Case{3, 0, false, 0}, Case{10, 6, false, 40}, Case{10, 5, true, 50},
                          Case{7, 4, false, 42}, Case{3, 1, false, 0}, Case{5, 9, false, 0}, Case{9, 4, true, 55},
                          Case{6, 0, true, 100}, Case{0, 7, false, 0}}) {
        auto alerts = pickChannelDrops({{12, {c.prev, c.recent}}}, {}, kMinPrevCalls, kMinDropPct);
        ASSERT_EQ(alerts.size(), c.reported ? 1u : 0u) << c.prev << " → " << c.recent;
        if (!c.reported) continue;
        EXPECT_EQ(alerts[0].dropPct, c.drop);
        EXPECT_EQ(alerts[0].prevCalls, c.prev);
        EXPECT_EQ(alerts[0].recentCalls, c.recent);
    }
}

TEST(ChannelDrops, BiggestDropFirstThenMostPreviousCallsWithNamesOrFallbacks) {
    // Channels 1 and 2 tie at 100 percent, so 30 previous calls go before 8. Channel 5 lost 10
    // percent and is left out.
    std::map<std::int64_t, ChanWeekTotals> totals = {
        {1, {8, 0}}, {2, {30, 0}}, {3, {20, 8}}, {4, {12, 3}}, {5, {10, 9}},
    };
    // Channel 1 has no name and channel 3 an empty one; both get the numbered fallback. Markup in
    // a name comes through unchanged.
    calls::ChannelNameMap names = {{2, "فروش"}, {3, ""}, {4, "<b>Support</b>"}};
    auto alerts = pickChannelDrops(totals, names, kMinPrevCalls, kMinDropPct);
    ASSERT_EQ(alerts.size(), 4u);
    EXPECT_EQ(alerts[0], (DashboardAlert{2, "فروش", 30, 0, 100}));
    EXPECT_EQ(alerts[1], (DashboardAlert{1, "کانال 1", 8, 0, 100}));
    EXPECT_EQ(alerts[2], (DashboardAlert{4, "<b>Support</b>", 12, 3, 75}));
    EXPECT_EQ(alerts[3], (DashboardAlert{3, "کانال 3", 20, 8, 60}));
}

TEST(ChannelDrops, DaysSplitAtTheRecentWindowAndUnreadableDaysSkipped) {
    // The 13th is the last previous day and the 14th the first recent one. Channel 8 loses its 31
    // February and seven-character rows, leaving 2 calls.
    std::vector<ChannelDayRow> rows = {
        {7, "20240307", 2}, {7, "20240313", 3}, {7, "20240314", 1}, {7, "20240320", 4},
        {8, "20240231", 9}, {8, "2024031", 9},  {8, "20240315", 2},
    };
    auto totals = weekTotals(rows, CivilDate{2024, 3, 14});
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_EQ(totals[7].prev, 5);
    EXPECT_EQ(totals[7].recent, 5);
    EXPECT_EQ(totals[8].prev, 0);
    EXPECT_EQ(totals[8].recent, 2);
}

}  // namespace
}  // namespace vakor::dashboard
