// The statistics of a range in two steps. First the grouped rows that the statistics statements
// give (series buckets, types, channels, servers, days), gathered either from the kept day
// figures or by running the statements directly; then the answer made from those rows: the
// series over every bucket key, the ten busiest channels with their names, the server names, the
// weekdays and the summary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calls/channel_names.h"
#include "dashboard/dashboard_records.h"
#include "dashboard/statement_rows.h"
#include "dashboard/day_figures.h"
#include "server/core/civil_date.h"

namespace vakor::dashboard {

// The rows from day figures: the days of `range` (the last one without its damaged starts, as
// the range condition ends at yyyyMMdd235959). Servers are the rows of the server table joined
// to the figures, or none when `servers` is nullopt; days only when `withDays`.
StatisticsRows rowsFromFigures(const std::vector<std::pair<std::int64_t, const DayFigures*>>& days, DaySpan range,
                               std::string_view granularity,
                               const std::optional<std::vector<RecorderServerRow>>& servers, bool withDays);

// The answer for the settled range.
DashboardResponse assembleStatistics(const StatisticsRows& rows, CivilDate from, CivilDate to,
                                     const calls::ChannelNameMap& names);

// The name shown for a channel: its name when known and not empty, else "کانال " and its number.
std::string channelName(const calls::ChannelNameMap& names, std::int64_t id);

}  // namespace vakor::dashboard
