/*
 * Makes the dashboard statistics in two stages that meet in StatisticsRows. rowsFromFigures folds
 * the hour tallies of the days into series buckets and merges the day parts into range-wide totals
 * per type, channel and server, busiest first. assembleStatistics then lays such rows over the
 * complete list of bucket keys and sums up the answer. The keys written in the first stage must be
 * spelled like those of dashboardBucketKeys, or their calls drop out, and the lists are answered
 * in the order they arrive.
 */
#include "dashboard/statistics.h"

#include <algorithm>
#include <cstdio>

#include "dashboard/dashboard_dates.h"
#include "server/core/strings.h"

namespace vakor::dashboard {
namespace {

constexpr std::size_t kListedChannels = 10;
constexpr std::string_view kUnknownType = "Unknown";
constexpr std::string_view kMissedMark = "Missed";

// The buffer holds the longest 64-bit number, 20 characters with its sign, and the widths used
// here are at most 10.
std::string padded(std::int64_t value, int width) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
    return buffer;
}

// The series key of an hour of a day, cut as the statement cuts the stored start's digits.
std::string bucketKey(std::string_view granularity, std::int64_t day, int hour) {
    // Day 20250615 at hour 9 gives 2025061509 by hour, 20250615 by day, 202506 by month and 2025
    // for any other granularity.
    if (granularity == "hour") return padded(day * 100 + hour, 10);
    if (granularity == "day") return padded(day, 8);
    if (granularity == "month") return padded(day / 100, 6);
    return padded(day / 10000, 4);
}

// Most calls first; equal counts in a fixed order, so the same figures always list the same way.
template <typename T, typename Less>
void sortByCalls(std::vector<T>& items, Less tieBreak) {
    // tieBreak must be a strict order: with equal calls it alone answers, and true for two equal
    // items would break the sort's contract.
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
        if (a.tally.calls != b.tally.calls) return a.tally.calls > b.tally.calls;
        return tieBreak(a, b);
    });
}

std::string serverName(const ServerTally& server) {
    std::string name = trimCopy(server.name);
    if (!name.empty()) return name;
    return "سرور " + std::to_string(server.id.value_or(0));
}

}  // namespace

std::string channelName(const calls::ChannelNameMap& names, std::int64_t id) {
    auto found = names.find(id);
    if (found != names.end() && !found->second.empty()) return found->second;
    return "کانال " + std::to_string(id);
}

StatisticsRows rowsFromFigures(const std::vector<std::pair<std::int64_t, const DayFigures*>>& days, DaySpan range,
                               std::string_view granularity,
                               const std::optional<std::vector<RecorderServerRow>>& servers, bool withDays) {
    StatisticsRows rows;
    DayPart all;
    std::vector<KeyedTally> dayRows;
    for (const auto& [day, figures] : days) {
        if (day < range.first || day > range.last) continue;
        DayPart scratch;
        // scratch is declared outside the call because part is a reference that may point into it
        // for the rest of this round.
        const DayPart& part = figures->takenBy(day == range.last, scratch);
        for (const auto& [hour, tally] : part.hours) rows.series[bucketKey(granularity, day, hour)].add(tally);
        if (withDays && !part.empty()) dayRows.push_back({padded(day, 8), part.total()});
        all.add(part);
    }

    std::vector<KeyedTally> types;
    for (const auto& [type, tally] : all.types) types.push_back({type.value_or(std::string(kUnknownType)), tally});
    sortByCalls(types, [](const KeyedTally& a, const KeyedTally& b) { return a.key < b.key; });
    rows.types = std::move(types);

    std::vector<ChannelTally> channels;
    for (const auto& [id, tally] : all.channels) channels.push_back({id, tally});
    sortByCalls(channels, [](const ChannelTally& a, const ChannelTally& b) { return a.id < b.id; });
    rows.channels = std::move(channels);

    if (servers) {
        // Every server row, with the calls recorded under its number (none for a NULL number).
        std::vector<ServerTally> listed;
        for (const auto& server : *servers) {
            Tally tally;
            if (server.id) {
                auto found = all.servers.find(*server.id);
                if (found != all.servers.end()) tally = found->second;
            }
            listed.push_back({server.id, server.name, tally});
        }
        // A missing number compares lower than any present one, so among equal counts the servers
        // without a number come first.
        sortByCalls(listed, [](const ServerTally& a, const ServerTally& b) { return a.id < b.id; });
        rows.servers = std::move(listed);
    }
    if (withDays) rows.days = std::move(dayRows);
    return rows;
}

DashboardResponse assembleStatistics(const StatisticsRows& rows, CivilDate from, CivilDate to,
                                     const calls::ChannelNameMap& names) {
    DashboardResponse answer;
    answer.from = isoDate(from);
    answer.to = isoDate(to);
    answer.granularity = dashboardGranularity(from, to);

    // Every bucket key in order, empty ones included; a bucket the keys do not name is left out.
    for (const auto& key : dashboardBucketKeys(answer.granularity, from, to)) {
        DashboardBucket bucket{key, 0, 0};
        // The totals below are summed from these buckets, so the summary equals the sum of the
        // series shown.
        if (auto found = rows.series.find(key); found != rows.series.end()) {
            bucket.calls = found->second.calls;
            bucket.durationSec = found->second.durationSec;
        }
        answer.summary.totalCalls += bucket.calls;
        answer.summary.totalDurationSec += bucket.durationSec;
        answer.series.push_back(std::move(bucket));
    }

    if (rows.types) {
        for (const auto& type : *rows.types) {
            answer.byType.push_back({type.key, type.tally.calls, type.tally.durationSec});
            // A search within the text, case-sensitive: each type containing the mark adds its
            // calls, not just one named exactly so.
            if (type.key.find(kMissedMark) != std::string::npos) answer.summary.missedCalls += type.tally.calls;
        }
    }

    if (rows.channels) {
        for (const auto& channel : *rows.channels) {
            // Cuts the list without sorting it, so the rows must come busiest first; the front
            // entry then also serves as topChannel.
            if (answer.byChannel.size() >= kListedChannels) break;
            answer.byChannel.push_back(
                {channel.id, channelName(names, channel.id), channel.tally.calls, channel.tally.durationSec});
        }
    }
    if (!answer.byChannel.empty()) answer.summary.topChannel = answer.byChannel.front();

    if (rows.servers) {
        for (const auto& server : *rows.servers) {
            answer.byServer.push_back(
                {server.id.value_or(0), serverName(server), server.tally.calls, server.tally.durationSec});
        }
    }

    if (rows.days) {
        // All seven entries exist before any day is added, so a weekday without calls shows zeros
        // and weekdayIndex can be used directly as the position.
        for (int index = 0; index < 7; ++index) answer.byWeekday.push_back({index, 0, 0});
        for (const auto& day : *rows.days) {
            auto date = dateFromDayText(day.key);
            if (!date) continue;
            DashboardWeekday& entry = answer.byWeekday[static_cast<std::size_t>(weekdayIndex(*date))];
            entry.calls += day.tally.calls;
            entry.durationSec += day.tally.durationSec;
        }
    }

    // Without calls the average keeps its initial value, as there is nothing to divide by.
    if (answer.summary.totalCalls > 0) {
        answer.summary.avgDurationSec = answer.summary.totalDurationSec / answer.summary.totalCalls;
    }
    return answer;
}

}  // namespace vakor::dashboard
