/*
 * Computes the dashboard's two answers and hands them back as values with a status or body, a log
 * level and a log line. Both paths find the call tables, answer early when there are none, check
 * the table list, and then ask the shared FigureKeeper for the days they need. The statistics path
 * assembles totals and a series from those days; the alerts path compares two weeks per channel. A
 * failed step ends the computation, except for the recorder server list and, for alerts, the day
 * figures, which have milder outcomes.
 */
#include "dashboard/dashboard_answers.h"

#include "calls/call_tables.h"
#include "dashboard/channel_drops.h"
#include "dashboard/dashboard_dates.h"
#include "dashboard/dashboard_store.h"
#include "dashboard/statistics.h"

namespace vakor::dashboard {
namespace {

ComputedAnswer failed(int status, LogLevel level, std::string tag, Error cause) {
    ComputedAnswer answer;
    answer.failure = ComputedAnswer::Failure{status, level, std::move(tag), std::move(cause)};
    return answer;
}

ComputedAnswer succeeded(nlohmann::ordered_json body, LogLevel level, std::string logLine) {
    ComputedAnswer answer;
    answer.body = std::move(body);
    answer.level = level;
    answer.logLine = std::move(logLine);
    return answer;
}

std::string statisticsLine(const std::string& from, const std::string& to, const std::string& granularity,
                           std::int64_t calls, std::size_t types, std::size_t channels) {
    return "DASHBOARD | " + from + " → " + to + " (" + granularity + ") calls=" + std::to_string(calls) +
           " types=" + std::to_string(types) + " channels=" + std::to_string(channels);
}

}  // namespace

ComputedAnswer computeStatistics(db::Execer& db, const StatisticsRequest& request, FigureKeeper& keeper,
                                 calls::ChannelNameCache& names) {
    auto tables = calls::discoverTables(db);
    if (!tables) return failed(500, LogLevel::Error, "DASHBOARD_DISCOVER", tables.error());
    std::string granularity = dashboardGranularity(request.from, request.to);
    if (tables->empty()) {
        // Without tables the dates are echoed as the request gave them, not as settled, and the
        // log line stays empty.
        DashboardResponse empty;
        empty.from = request.askedFrom;
        empty.to = request.askedTo;
        empty.granularity = granularity;
        return succeeded(toJson(empty), LogLevel::Info, "");
    }
    // Checked before the table list goes to the keeper. A refusal is answered with 400 and a
    // warning, unlike the 500 of a failed read.
    if (auto checked = checkUnionTables(*tables); !checked) return failed(400, LogLevel::Warn, "", checked.error());
    auto channelNames = names.get(db);

    // Days are numbers in yyyyMMdd form here, so 2024-03-20 becomes 20240320; they compare in date
    // order but cannot be subtracted to count days.
    DaySpan range{dateDigits(request.from), dateDigits(request.to)};
    auto days = keeper.daysOf(db, *tables, range, request.today);
    if (!days) return failed(500, LogLevel::Error, "DASHBOARD_SERIES", days.error());

    auto servers = listRecorderServers(db);
    // Not fatal: the statistics go on without the list. The empty optional passed below keeps a
    // failed read distinct from a list with no servers.
    if (!servers) logWrite(LogLevel::Warn, "DASHBOARD_SERVERS | %s", servers.error().message.c_str());

    std::vector<std::pair<std::int64_t, const DayFigures*>> dayFigures;
    // These are borrowed pointers; `days` owns the figures and has to stay alive until the rows
    // are built.
    for (const auto& [day, figures] : *days) dayFigures.emplace_back(day, figures.get());
    // spanDays is a difference, so the limit of 400 still admits 401 calendar days counting both
    // ends.
    bool withDays = spanDays(request.from, request.to) <= kMaxWeekdaySpanDays;
    StatisticsRows rows = rowsFromFigures(dayFigures, range, granularity,
                                          servers ? *servers : std::optional<std::vector<RecorderServerRow>>(), withDays);
    DashboardResponse response = assembleStatistics(rows, request.from, request.to, *channelNames);

    std::string logLine = statisticsLine(response.from, response.to, response.granularity,
                                         response.summary.totalCalls, response.byType.size(), response.byChannel.size());
    return succeeded(toJson(response), LogLevel::Info, std::move(logLine));
}

ComputedAnswer computeAlerts(db::Execer& db, CivilDate today, FigureKeeper& keeper, calls::ChannelNameCache& names) {
    auto tables = calls::discoverTables(db);
    if (!tables) return failed(500, LogLevel::Error, "DASHBOARD_ALERTS_DISCOVER", tables.error());
    if (tables->empty()) return succeeded(toJson(DashboardAlertsResponse{}), LogLevel::Info, "");
    if (auto checked = checkUnionTables(*tables); !checked) return failed(400, LogLevel::Warn, "", checked.error());

    AlertWindows windows = alertWindows(today);
    // One read covers both weeks, from the first previous day to today; weekTotals splits them
    // afterwards at recentFrom.
    DaySpan range{dateDigits(windows.prevFrom), dateDigits(windows.recentTo)};
    auto days = keeper.daysOf(db, *tables, range, today);
    // Unlike the statistics, a failed read here is still a successful answer, with `ok` false and
    // the cause in a warning line. A caller has to look at `ok` to tell it from a week without
    // drops.
    if (!days) {
        DashboardAlertsResponse unread;
        unread.ok = false;
        return succeeded(toJson(unread), LogLevel::Warn, "DASHBOARD_ALERTS | " + days.error().message);
    }
    auto totals = weekTotals(channelDayRows(*days, range), windows.recentFrom);

    DashboardAlertsResponse response;
    response.prevFrom = isoDate(windows.prevFrom);
    response.prevTo = isoDate(windows.prevTo);
    response.recentFrom = isoDate(windows.recentFrom);
    response.recentTo = isoDate(windows.recentTo);
    response.alerts = pickChannelDrops(totals, *names.get(db), kMinPrevCalls, kMinDropPct);
    std::string logLine = "DASHBOARD_ALERTS | recent=" + response.recentFrom + "→" + response.recentTo +
                          " flagged=" + std::to_string(response.alerts.size());
    return succeeded(toJson(response), LogLevel::Info, std::move(logLine));
}

}  // namespace vakor::dashboard
