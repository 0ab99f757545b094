// Channels whose traffic fell: calls per channel in the last seven days against the seven days
// before, and the channels that lost at least half of them.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "calls/channel_names.h"
#include "dashboard/dashboard_records.h"
#include "dashboard/figure_keeper.h"
#include "dashboard/statement_rows.h"
#include "server/core/civil_date.h"

namespace vakor::dashboard {

// A channel is weighed only with this many calls in the previous week, and reported when it
// lost at least this share of them.
inline constexpr std::int64_t kMinPrevCalls = 4;
inline constexpr std::int64_t kMinDropPct = 50;

struct ChanWeekTotals {
    std::int64_t prev = 0;    // calls in the previous window
    std::int64_t recent = 0;  // calls in the recent window
};

// Calls per channel and day, as the alerts statement groups them, from the day figures of
// `range` (the last day without its damaged starts).
std::vector<ChannelDayRow> channelDayRows(const DayList& days, DaySpan range);

// The rows split into the two windows: a day before `recentFrom` counts as previous, any later
// one as recent; a day that is not eight characters naming a date is skipped.
std::map<std::int64_t, ChanWeekTotals> weekTotals(const std::vector<ChannelDayRow>& rows, CivilDate recentFrom);

// The channels with at least `minPrevCalls` previous calls whose drop, (prev − recent) × 100 /
// prev cut toward zero, is at least `minDropPct`: the biggest drop first, then the most previous
// calls, then the lowest channel number.
std::vector<DashboardAlert> pickChannelDrops(const std::map<std::int64_t, ChanWeekTotals>& totals,
                                             const calls::ChannelNameMap& names, std::int64_t minPrevCalls,
                                             std::int64_t minDropPct);

}  // namespace vakor::dashboard
