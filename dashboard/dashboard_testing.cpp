/*
 * Helps tests fill call tables and ask for dashboard answers: insertSql turns a TestCall into an
 * INSERT statement, and Dashboard runs the statistics and alerts computations with one keeper and
 * one set of names, giving back JSON.
 */
#include "dashboard/dashboard_testing.h"

#include <atomic>
#include <cstdio>

#include "dashboard/dashboard_dates.h"

namespace vakor::dashboard::testing {
namespace {

// An absent value becomes the bare word NULL, not a quoted text.
std::string literal(const std::optional<std::string>& text) { return text ? "'" + *text + "'" : "NULL"; }
std::string literal(const std::optional<std::int64_t>& number) { return number ? std::to_string(*number) : "NULL"; }

nlohmann::ordered_json bodyOf(const ComputedAnswer& answer) {
    // A failure is returned as an object with status and error, so a test can compare it like a
    // normal body.
    if (!answer.failure) return answer.body;
    return nlohmann::ordered_json{{"status", answer.failure->status}, {"error", answer.failure->cause.message}};
}

// Text that does not parse becomes a default CivilDate instead of an error.
CivilDate dateOf(const std::string& text) { return parseDashboardDate(text).value_or(CivilDate{}); }

}  // namespace

std::string insertSql(const TestCall& call) {
    // Shared by all calls in the process and atomic, so concurrent callers get different ids. The
    // first call without an id gets one ending in 000000000001.
    static std::atomic<int> next{0};
    std::string id = call.id;
    if (id.empty()) {
        char guid[40];
        std::snprintf(guid, sizeof guid, "00000000-0000-4000-8000-%012d", ++next);
        id = guid;
    }
    return "INSERT INTO [" + call.table +
           "] (CallID, GregorianStartSaveDateTime, Duration, CallNumbers, CallerID, CallType, ChannelID, "
           "RecordServerID) VALUES ('" + id + "', " + std::to_string(call.start) + ", " + literal(call.duration) + ", " +
           literal(std::optional<std::string>(call.dialled)) + ", " + literal(std::optional<std::string>(call.caller)) +
           ", " + literal(call.type) + ", " + literal(call.channel) + ", " + literal(call.server) + ");";
}

nlohmann::ordered_json Dashboard::statistics(db::Execer& db, const std::string& from, const std::string& to,
                                             const std::string& today) {
    StatisticsRequest request{dateOf(from), dateOf(to), from, to, dateOf(today)};
    return bodyOf(computeStatistics(db, request, keeper, names));
}

nlohmann::ordered_json Dashboard::alerts(db::Execer& db, const std::string& today) {
    return bodyOf(computeAlerts(db, dateOf(today), keeper, names));
}

}  // namespace vakor::dashboard::testing
