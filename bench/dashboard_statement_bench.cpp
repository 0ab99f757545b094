// vakor-dashboard-bench: times the dashboard's statistics statements (or the alerts statement)
// run directly on a SQLite file through the project's embedded backend, each call counted once,
// with no kept figures, HTTP or session in between, and gives the answer they make, so that
// bench/run can set the server's times and answers beside them.
//
//   vakor-dashboard-bench --db FILE --from YYYY-MM-DD --to YYYY-MM-DD [--runs N]
//   vakor-dashboard-bench --db FILE --alerts YYYY-MM-DD [--runs N]      (the day taken as today)
//
// Prints one JSON object: {"ms": [each run], "answer": the answer of the last run}.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "calls/call_tables.h"
#include "calls/channel_names.h"
#include "dashboard/channel_drops.h"
#include "dashboard/dashboard_dates.h"
#include "dashboard/dashboard_store.h"
#include "dashboard/statistics.h"
#include "server/db/sqlite/sqlite_database.h"

namespace {

using namespace vakor;
using namespace vakor::dashboard;

constexpr const char* kUsage =
    "usage: vakor-dashboard-bench --db FILE (--from YYYY-MM-DD --to YYYY-MM-DD | --alerts YYYY-MM-DD) [--runs N]\n";

struct Options {
    std::string dbPath, from, to, alertsDay;
    int runs = 1;
};

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string_view flag = argv[i];
        std::string value = argv[i + 1];
        if (flag == "--db") options.dbPath = value;
        else if (flag == "--from") options.from = value;
        else if (flag == "--to") options.to = value;
        else if (flag == "--alerts") options.alertsDay = value;
        else if (flag == "--runs") options.runs = std::atoi(value.c_str());
        else return false;
    }
    bool statistics = !options.from.empty() && !options.to.empty();
    return !options.dbPath.empty() && options.runs > 0 && (statistics != !options.alertsDay.empty());
}

int fail(const std::string& message) {
    std::fprintf(stderr, "vakor-dashboard-bench: %s\n", message.c_str());
    return 1;
}

Result<nlohmann::ordered_json> statistics(db::Execer& db, const std::vector<std::string>& tables, CivilDate from,
                                          CivilDate to, const calls::ChannelNameMap& names) {
    auto rows = readStatisticsDirectly(db, tables, from, to, spanDays(from, to) <= kMaxWeekdaySpanDays);
    if (!rows) return rows.error();
    return toJson(assembleStatistics(*rows, from, to, names));
}

Result<nlohmann::ordered_json> alerts(db::Execer& db, const std::vector<std::string>& tables, CivilDate today,
                                      const calls::ChannelNameMap& names) {
    AlertWindows windows = alertWindows(today);
    auto rows = readChannelDaysDirectly(db, tables, windows.prevFrom, today);
    if (!rows) return rows.error();
    DashboardAlertsResponse response{true, isoDate(windows.prevFrom), isoDate(windows.prevTo),
                                     isoDate(windows.recentFrom), isoDate(windows.recentTo), {}};
    response.alerts = pickChannelDrops(weekTotals(*rows, windows.recentFrom), names, kMinPrevCalls, kMinDropPct);
    return toJson(response);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    auto from = parseDashboardDate(options.from), to = parseDashboardDate(options.to);
    auto today = parseDashboardDate(options.alertsDay);
    if (options.alertsDay.empty() ? (!from || !to) : !today) return fail("dates must be YYYY-MM-DD");
    if (from && to && *to < *from) std::swap(from, to);

    auto db = db::sqlite::openDatabase(options.dbPath, "", db::PoolLimits{}, std::chrono::seconds{0});
    if (!db) return fail(db.error().message);
    auto tables = calls::discoverTables(**db);
    if (!tables) return fail("discover tables: " + tables.error().message);
    calls::ChannelNameCache names;
    auto channelNames = names.get(**db);

    nlohmann::ordered_json result = {{"ms", nlohmann::json::array()}, {"answer", nullptr}};
    for (int run = 0; run < options.runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        auto answer = today ? alerts(**db, *tables, *today, *channelNames)
                            : statistics(**db, *tables, *from, *to, *channelNames);
        auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
        if (!answer) return fail(answer.error().message);
        result["ms"].push_back(elapsed.count());
        result["answer"] = std::move(*answer);
    }
    std::printf("%s\n", result.dump().c_str());
    return 0;
}
