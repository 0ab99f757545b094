/*
 * Turns stored day figures into a ranked list of channels whose calls fell. The data moves one
 * way: day figures become rows per channel and day, the rows become two totals per channel, and
 * the totals become alerts. The functions share no state beyond their arguments, so each step can
 * run on hand-made input.
 */
#include "dashboard/channel_drops.h"

#include <algorithm>
#include <cstdio>

#include "dashboard/dashboard_dates.h"
#include "dashboard/statistics.h"

namespace vakor::dashboard {

std::vector<ChannelDayRow> channelDayRows(const DayList& days, DaySpan range) {
    std::vector<ChannelDayRow> rows;
    for (const auto& [day, figures] : days) {
        if (day < range.first || day > range.last) continue;
        DayPart scratch;
        const DayPart& part = figures->takenBy(day == range.last, scratch);
        char digits[24];
        // Padded to eight digits because dateFromDayText, which weekTotals calls, refuses shorter
        // text.
        std::snprintf(digits, sizeof digits, "%08lld", static_cast<long long>(day));
        for (const auto& [channel, tally] : part.channels) rows.push_back({channel, digits, tally.calls});
    }
    return rows;
}

std::map<std::int64_t, ChanWeekTotals> weekTotals(const std::vector<ChannelDayRow>& rows, CivilDate recentFrom) {
    std::map<std::int64_t, ChanWeekTotals> totals;
    for (const auto& row : rows) {
        auto date = dateFromDayText(row.day);
        if (!date) continue;
        // Looked up after the date check, since operator[] creates the entry: a channel with
        // nothing but unreadable days gets no totals.
        ChanWeekTotals& channel = totals[row.channel];
        (*date < recentFrom ? channel.prev : channel.recent) += row.calls;
    }
    return totals;
}

std::vector<DashboardAlert> pickChannelDrops(const std::map<std::int64_t, ChanWeekTotals>& totals,
                                             const calls::ChannelNameMap& names, std::int64_t minPrevCalls,
                                             std::int64_t minDropPct) {
    std::vector<DashboardAlert> alerts;
    for (const auto& [channel, week] : totals) {
        // Also guards the division below, so minPrevCalls must be at least 1.
        if (week.prev < minPrevCalls) continue;
        // Multiplying first keeps the percentage in whole numbers: 9 to 4 gives 500 / 9 = 55. A
        // channel that grew gets a negative drop.
        std::int64_t drop = (week.prev - week.recent) * 100 / week.prev;
        if (drop < minDropPct) continue;
        alerts.push_back({channel, channelName(names, channel), week.prev, week.recent, drop});
    }
    // Channel ids are unique map keys, so the last comparison leaves no ties and the order is
    // fixed.
    std::sort(alerts.begin(), alerts.end(), [](const DashboardAlert& a, const DashboardAlert& b) {
        if (a.dropPct != b.dropPct) return a.dropPct > b.dropPct;
        if (a.prevCalls != b.prevCalls) return a.prevCalls > b.prevCalls;
        return a.channelId < b.channelId;
    });
    return alerts;
}

}  // namespace vakor::dashboard
