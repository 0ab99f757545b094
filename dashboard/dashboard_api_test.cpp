// The dashboard's routes against the real server over a demo installation: the date checks and
// their messages, the silent swap, the five-year limit, the figures against the call search's
// totals, the drop alert of the demo's silenced channel, and the log lines.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "dashboard/dashboard_dates.h"
#include "server/testing/shared_server.h"

namespace vakor::dashboard {
namespace {

using nlohmann::json;
using vakor::testing::HttpClient;
using vakor::testing::HttpResponse;
using vakor::testing::ServerOptions;

// The demo needs calls on the current day and as far back as the ranges below reach, because each
// range is expected to count more than zero.
constexpr int kDemoCalls = 3000;
constexpr int kDemoSeed = 7;

// Counts back over day numbers, so crossing a month or year end needs no special care.
std::string daysAgo(int days) { return isoDate(civilFromDays(daysFromCivil(localToday()) - days)); }

class DashboardApi : public vakor::testing::SignedInServerTest<DashboardApi> {
public:
    // Static, so these settings reach the base class through its template argument and not by
    // overriding.
    static ServerOptions serverOptions() {
        ServerOptions options;
        options.demoCalls = kDemoCalls;
        options.demoSeed = kDemoSeed;
        return options;
    }
    static std::string account() { return "operator"; }

protected:

    HttpResponse statistics(const std::string& from, const std::string& to) {
        return client_->get("/api/dashboard?from=" + from + "&to=" + to);
    }

    std::int64_t searchTotal(const std::string& from, const std::string& to) {
        json body = {{"date_from", from}, {"date_to", to}, {"count_only", true}};
        auto answer = client_->postJson("/api/search", body.dump());
        // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_EQ(answer.status, 200) << answer.body;
        // The fallback of -1 can never equal a real count, so an answer without a total fails the
        // comparison.
        return answer.json().value("total", std::int64_t{-1});
    }
};

TEST_F(DashboardApi, DatesThatAreMissingMalformedOrNotRealAreRefused) {
    const std::string message = "محدوده تاریخ معتبر نیست (فرمت: YYYY-MM-DD)";
    // In order: no dates, one of the two missing, 30 February, a one-digit month, a trailing
    // encoded space, a year whose encoded bytes are not ASCII digits, and a date without dashes.
    // All get the same status and message.
    for (const char* target : {"/api/dashboard", "/api/dashboard?from=2024-03-01", "/api/dashboard?to=2024-03-01",
                               "/api/dashboard?from=2024-02-30&to=2024-03-01",
                               "/api/dashboard?from=2024-3-01&to=2024-03-01",
                               "/api/dashboard?from=2024-03-01&to=2024-03-01%20",
                               "/api/dashboard?from=%DB%B1%DB%B4%DB%B0%DB%B3-01-01&to=2024-03-01",
                               "/api/dashboard?from=20240301&to=2024-03-01"}) {
        auto answer = client_->get(target);
        EXPECT_EQ(answer.status, 400) << target;
        EXPECT_EQ(answer.json().value("error", ""), message) << target;
    }
}

TEST_F(DashboardApi, FiveYearsAtMostAndTheExactLimitIsServedByYear) {
    auto tooLong = statistics("2019-01-01", "2024-01-06");  // 1830 days and one
    EXPECT_EQ(tooLong.status, 400);
    EXPECT_EQ(tooLong.json().value("error", ""), "محدوده انتخابی بیش از ۵ سال است");
    // The limit applies to the difference between the dates: 1826 days to 2024-01-01 plus 4 makes
    // 1830. Counting both ends that is 1831 days, one more than "month" allows, hence "year" and
    // six keys from 2019 to 2024.
    auto limit = statistics("2019-01-01", "2024-01-05");
    ASSERT_EQ(limit.status, 200) << limit.body;
    EXPECT_EQ(limit.json()["granularity"], "year");
    EXPECT_EQ(limit.json()["series"].size(), 6u);
    // The span is far above the 400 days up to which weekdays are counted, so the list is present
    // but empty.
    EXPECT_EQ(limit.json()["by_weekday"], json::array());
}

TEST_F(DashboardApi, AFromAfterToIsSwappedAndEchoedInOrder) {
    // Ten calendar days counting both ends, which gives a series by day with ten entries.
    auto answer = statistics(daysAgo(0), daysAgo(9));
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.json()["from"], daysAgo(9));
    EXPECT_EQ(answer.json()["to"], daysAgo(0));
    EXPECT_EQ(answer.json()["series"].size(), 10u);
    // The swapped request must match the ordered one in the whole body, not just in the echoed
    // dates.
    EXPECT_EQ(answer.json(), statistics(daysAgo(9), daysAgo(0)).json());
}

TEST_F(DashboardApi, EveryRangeCountsTheCallsTheSearchFinds) {
    struct Range {
        std::string from, to;
    };
    // The ranges cover hourly, daily and monthly series: one day, then 7, 21 and 30 days, then 366
    // and 801. One of them ends before today.
    for (const Range& range : {Range{daysAgo(0), daysAgo(0)}, Range{daysAgo(6), daysAgo(0)},
                               Range{daysAgo(40), daysAgo(20)}, Range{daysAgo(29), daysAgo(0)},
                               Range{daysAgo(365), daysAgo(0)}, Range{daysAgo(800), daysAgo(0)}}) {
        auto answer = statistics(range.from, range.to);
        ASSERT_EQ(answer.status, 200) << answer.body;
        json figures = answer.json();
        // The search counts the same calls by a separate route, so the figures are checked without
        // fixed numbers. The next check keeps two zeros from passing as agreement.
        EXPECT_EQ(figures["summary"]["total_calls"], searchTotal(range.from, range.to)) << range.from << " " << range.to;
        EXPECT_GT(figures["summary"]["total_calls"], 0) << range.from << " " << range.to;
    }
    auto servers = client_->get("/api/servers").json()["servers"];
    EXPECT_EQ(statistics(daysAgo(29), daysAgo(0)).json()["by_server"].size(), servers.size());
    EXPECT_GE(servers.size(), 2u);
    std::string log = server_->logText();
    // Left by the seven-day range above. The text stops at "calls=" because the count depends on
    // the demo data.
    EXPECT_NE(log.find("| INFO | DASHBOARD | " + daysAgo(6) + " → " + daysAgo(0) + " (day) calls="), std::string::npos);
}

TEST_F(DashboardApi, TheDemosSilencedChannelRaisesAnAlert) {
    auto answer = client_->get("/api/dashboard/alerts");
    ASSERT_EQ(answer.status, 200) << answer.body;
    json alerts = answer.json();
    EXPECT_EQ(alerts["ok"], true);
    EXPECT_EQ(alerts["recent_to"], daysAgo(0));
    EXPECT_EQ(alerts["recent_from"], daysAgo(6));
    EXPECT_EQ(alerts["prev_to"], daysAgo(7));
    EXPECT_EQ(alerts["prev_from"], daysAgo(13));
    // The silenced channel is searched for by its id, as other channels may also have dropped and
    // the list is sorted by size of drop.
    bool silenced = false;
    for (const auto& alert : alerts["alerts"]) {
        // These bounds repeat kMinDropPct and kMinPrevCalls, so changing either constant means
        // changing them here.
        EXPECT_GE(alert["drop_pct"].get<int>(), 50);
        EXPECT_GE(alert["prev_calls"].get<int>(), 4);
        if (alert["channel_id"] == 9) silenced = alert["recent_calls"] == 0 && alert["drop_pct"] == 100;
    }
    EXPECT_TRUE(silenced) << alerts.dump();
    EXPECT_NE(server_->logText().find("| INFO | DASHBOARD_ALERTS | recent=" + daysAgo(6) + "→" + daysAgo(0) + " flagged="),
              std::string::npos);
}

TEST_F(DashboardApi, OnlySignedInUsersGetFigures) {
    // A client that has not signed in, unlike client_. The dates it sends are valid, so the
    // refusal comes from the missing sign-in and not from the date check.
    HttpClient stranger = server_->client();
    EXPECT_EQ(stranger.get("/api/dashboard?from=2024-03-01&to=2024-03-02").status, 401);
    EXPECT_EQ(stranger.get("/api/dashboard/alerts").status, 401);
}

}  // namespace
}  // namespace vakor::dashboard
