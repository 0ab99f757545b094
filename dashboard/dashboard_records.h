// The answers of the dashboard's two routes, fields in the order of their JSON keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vakor::dashboard {

// Used both for the entries of byChannel and for the summary's topChannel. The defaulted
// comparison goes field by field, so a new field takes part by itself.
struct DashboardChannel {
    std::int64_t id = 0;
    std::string name;
    std::int64_t calls = 0;
    std::int64_t durationSec = 0;
    bool operator==(const DashboardChannel&) const = default;
};

struct DashboardSummary {
    std::int64_t totalCalls = 0;
    std::int64_t totalDurationSec = 0;
    // Total duration over all calls, those of unknown length included: 75 seconds over 5 calls
    // give 15.
    std::int64_t avgDurationSec = 0;
    // Calls whose type contains "Missed" with a capital M; "Outgoing_missed_call" is not counted.
    std::int64_t missedCalls = 0;
    std::optional<DashboardChannel> topChannel;  // null when no channel is listed
    bool operator==(const DashboardSummary&) const = default;
};

struct DashboardBucket {
    // The leading digits of the start: 2024032009 for an hour, 20240320 for a day.
    std::string key;
    std::int64_t calls = 0;
    std::int64_t durationSec = 0;
    bool operator==(const DashboardBucket&) const = default;
};

struct DashboardType {
    // The stored type, or "Unknown" for NULL.
    std::string key;
    std::int64_t calls = 0;
    std::int64_t durationSec = 0;
    bool operator==(const DashboardType&) const = default;
};

// Servers with no calls in the range are listed too, with zeros.
struct DashboardServer {
    std::int64_t id = 0;
    std::string name;
    std::int64_t calls = 0;
    std::int64_t durationSec = 0;
    bool operator==(const DashboardServer&) const = default;
};

struct DashboardWeekday {
    int index = 0;  // 0 = Saturday ... 6 = Friday
    std::int64_t calls = 0;
    std::int64_t durationSec = 0;
    bool operator==(const DashboardWeekday&) const = default;
};

struct DashboardResponse {
    // The dates as they were asked for.
    std::string from;  // YYYY-MM-DD
    std::string to;
    std::string granularity;
    DashboardSummary summary;
    std::vector<DashboardBucket> series;
    std::vector<DashboardType> byType;
    std::vector<DashboardChannel> byChannel;
    std::vector<DashboardServer> byServer;
    // Seven entries, idle weekdays included, or none when the dates lie more than 400 days apart.
    std::vector<DashboardWeekday> byWeekday;
    bool operator==(const DashboardResponse&) const = default;
};

struct DashboardAlert {
    std::int64_t channelId = 0;
    std::string name;
    std::int64_t prevCalls = 0;
    std::int64_t recentCalls = 0;
    // Share of the previous week's calls that is gone: 4 calls falling to 2 give 50.
    std::int64_t dropPct = 0;
    bool operator==(const DashboardAlert&) const = default;
};

// With no call tables the four dates stay empty and ok stays true.
struct DashboardAlertsResponse {
    bool ok = true;
    std::string prevFrom, prevTo, recentFrom, recentTo;  // YYYY-MM-DD, or empty
    std::vector<DashboardAlert> alerts;
    bool operator==(const DashboardAlertsResponse&) const = default;
};

nlohmann::ordered_json toJson(const DashboardResponse& response);
nlohmann::ordered_json toJson(const DashboardAlertsResponse& response);

}  // namespace vakor::dashboard
