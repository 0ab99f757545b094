/*
 * Turns the two answer structs into the JSON the routes send. Each toJson assigns its keys one by
 * one, and ordered_json keeps them in that order, so moving a line changes the output and also
 * breaks equality with JSON built in another order. Lists go through listJson with a small
 * function per entry type; channelJson serves both the channel list and the top channel, which
 * keeps the two alike.
 */
#include "dashboard/dashboard_records.h"

namespace vakor::dashboard {
namespace {

using Json = nlohmann::ordered_json;

Json channelJson(const DashboardChannel& channel) {
    return Json{{"id", channel.id}, {"name", channel.name}, {"calls", channel.calls}, {"duration_sec", channel.durationSec}};
}

// Every list is written as [] when empty, never null.
template <typename T, typename F>
Json listJson(const std::vector<T>& items, F&& item) {
    // A default Json is null and would stay so without entries, hence the explicit array.
    Json list = Json::array();
    for (const auto& entry : items) list.push_back(item(entry));
    return list;
}

}  // namespace

Json toJson(const DashboardResponse& r) {
    // Starts as null and becomes an object with the first key assigned.
    Json summary;
    summary["total_calls"] = r.summary.totalCalls;
    summary["total_duration_sec"] = r.summary.totalDurationSec;
    summary["avg_duration_sec"] = r.summary.avgDurationSec;
    summary["missed_calls"] = r.summary.missedCalls;
    // Both branches must have type Json, so the null is wrapped. The key is present even without a
    // top channel.
    summary["top_channel"] = r.summary.topChannel ? channelJson(*r.summary.topChannel) : Json(nullptr);

    Json json;
    json["from"] = r.from;
    json["to"] = r.to;
    json["granularity"] = r.granularity;
    json["summary"] = std::move(summary);
    json["series"] = listJson(r.series, [](const DashboardBucket& b) {
        return Json{{"key", b.key}, {"calls", b.calls}, {"duration_sec", b.durationSec}};
    });
    json["by_type"] = listJson(r.byType, [](const DashboardType& t) {
        return Json{{"key", t.key}, {"calls", t.calls}, {"duration_sec", t.durationSec}};
    });
    json["by_channel"] = listJson(r.byChannel, channelJson);
    json["by_server"] = listJson(r.byServer, [](const DashboardServer& s) {
        return Json{{"id", s.id}, {"name", s.name}, {"calls", s.calls}, {"duration_sec", s.durationSec}};
    });
    json["by_weekday"] = listJson(r.byWeekday, [](const DashboardWeekday& w) {
        return Json{{"index", w.index}, {"calls", w.calls}, {"duration_sec", w.durationSec}};
    });
    return json;
}

Json toJson(const DashboardAlertsResponse& r) {
    Json json;
    json["ok"] = r.ok;
    json["prev_from"] = r.prevFrom;
    json["prev_to"] = r.prevTo;
    json["recent_from"] = r.recentFrom;
    json["recent_to"] = r.recentTo;
    json["alerts"] = listJson(r.alerts, [](const DashboardAlert& a) {
        return Json{{"channel_id", a.channelId}, {"name", a.name}, {"prev_calls", a.prevCalls},
                    {"recent_calls", a.recentCalls}, {"drop_pct", a.dropPct}};
    });
    return json;
}

}  // namespace vakor::dashboard
