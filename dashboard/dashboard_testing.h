// Helpers for the dashboard's database tests: calls written straight into a test database, and
// the two computations run as the server runs them, each with its own kept figures and names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "calls/channel_names.h"
#include "dashboard/dashboard_answers.h"
#include "dashboard/figure_keeper.h"
#include "server/db/testing/test_database.h"

namespace vakor::dashboard::testing {

struct TestCall {
    std::string table = "OfflineCallInfo";
    std::int64_t start = 20240320100000;
    std::string dialled = "09121234567";
    std::string caller = "02188001200";
    std::optional<std::string> type = "Incoming_Call";
    std::optional<std::int64_t> channel = 1;
    std::optional<std::int64_t> server = 1;
    std::optional<std::int64_t> duration = 60;
    std::string id;  // made up when empty
};

// The INSERT statement of a call, for a script run on the test database.
std::string insertSql(const TestCall& call);

// Kept days are checked against the tables on every request here, so that every change shows at
// once; the once-a-minute check has a test of its own.
struct Dashboard {
    FigureKeeper keeper{std::chrono::seconds(0)};
    calls::ChannelNameCache names;

    // The answer body of the statistics (or {"status": N, "error": ...} for a refusal), with the
    // dates as given, from ≤ to.
    nlohmann::ordered_json statistics(db::Execer& db, const std::string& from, const std::string& to,
                                      const std::string& today = "2024-03-31");
    nlohmann::ordered_json alerts(db::Execer& db, const std::string& today);
};

}  // namespace vakor::dashboard::testing
