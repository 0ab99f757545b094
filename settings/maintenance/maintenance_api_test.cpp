// The maintenance routes of the real server over a demo installation: administrators only, and
// every change written to the log with who made it and how many rows it touched.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/testing/shared_server.h"

namespace vakor::maintenance {
namespace {

using nlohmann::json;
using vakor::testing::HttpClient;

// The search runs over the whole log text, so a line once written keeps matching in later checks
// against the same log.
class MaintenanceApi : public vakor::testing::SharedServerTest<MaintenanceApi> {
protected:
    static bool logged(const std::string& line) { return server_->logText().find(line) != std::string::npos; }
};

TEST_F(MaintenanceApi, OnlyAdministratorsReachTheRoutes) {
    struct Route {
        const char* method;
        const char* path;
        const char* body;
    };
    // The changing routes get a confirmed, well-formed body, so a refusal can come from the
    // caller's role and not from the input.
    const std::vector<Route> routes = {
        {"GET", "/api/settings/dbadmin/tables", ""},
        {"GET", "/api/settings/dbadmin/browse?table=OfflinePath", ""},
        {"POST", "/api/settings/dbadmin/reprocess", R"({"action": "co_reset", "confirm": true})"},
        {"POST", "/api/settings/dbadmin/clear-cache", R"({"confirm": true})"},
        {"POST", "/api/settings/dbadmin/update-path", R"({"from": "a", "to": "b", "confirm": true})"},
        {"GET", "/api/settings/dbadmin/co", ""},
    };
    HttpClient anonymous = server_->client();
    HttpClient operatorClient = signedIn("operator");
    // No session gives 401; a session without the administrator's right gives 403. Both must come
    // before the handler runs, or a change could already have been made.
    for (const auto& route : routes) {
        bool get = std::string(route.method) == "GET";
        auto asAnonymous = get ? anonymous.get(route.path) : anonymous.postJson(route.path, route.body);
        EXPECT_EQ(asAnonymous.status, 401) << route.path;
        auto asOperator = get ? operatorClient.get(route.path) : operatorClient.postJson(route.path, route.body);
        EXPECT_EQ(asOperator.status, 403) << route.path;
    }
    // The success lines of the changes start this way. The check holds only while no change has
    // succeeded earlier on this log.
    EXPECT_FALSE(logged("DBADMIN |"));

    // The same route answers an administrator, which shows that the refusals above were about the
    // role and not a broken route.
    auto tables = signedIn("admin").get("/api/settings/dbadmin/tables");
    ASSERT_EQ(tables.status, 200);
    EXPECT_EQ(tables.json()["cc_tables"], json::array({"CallCenterMessage_1", "CallCenterMessage_2"}));
    EXPECT_EQ(tables.json()["has_vf_cache"], true);
}

TEST_F(MaintenanceApi, EveryChangeIsLoggedWithTheAdministratorAndTheCount) {
    HttpClient admin = signedIn("admin");
    // The table name is sent with blanks around it, while the log line expected below has none:
    // the handler trims before it checks, runs and logs.
    auto reset = admin.postJson("/api/settings/dbadmin/reprocess",
                                R"({"action": "fax", "table": " OfflineCallInfo_0Live ", "confirm": true})");
    ASSERT_EQ(reset.status, 200) << reset.body;
    std::int64_t calls = reset.json()["affected"].get<std::int64_t>();
    EXPECT_GT(calls, 0);
    // The closing line break pins the whole count; without it affected=1 would also match a line
    // ending in affected=12.
    EXPECT_TRUE(logged("| INFO | DBADMIN | user=admin | action=fax | table=OfflineCallInfo_0Live | affected=" +
                       std::to_string(calls) + "\n"))
        << server_->logText();

    auto cache = admin.postJson("/api/settings/dbadmin/clear-cache", R"({"confirm": true})");
    ASSERT_EQ(cache.status, 200) << cache.body;
    EXPECT_TRUE(logged("| INFO | DBADMIN | user=admin | action=clear_vf_cache | affected=" +
                       std::to_string(cache.json()["affected"].get<std::int64_t>()) + "\n"));

    auto paths = admin.postJson("/api/settings/dbadmin/update-path",
                                R"({"from": "\\\\ARCHIVE-SRV\\", "to": "\\\\ARCHIVE-NEW\\", "confirm": true})");
    ASSERT_EQ(paths.status, 200) << paths.body;
    EXPECT_GT(paths.json()["affected"].get<std::int64_t>(), 0);
    EXPECT_TRUE(logged("| INFO | DBADMIN | user=admin | action=update_path | from=\\\\ARCHIVE-SRV\\ | "
                       "to=\\\\ARCHIVE-NEW\\ | affected=" +
                       std::to_string(paths.json()["affected"].get<std::int64_t>()) + "\n"))
        << server_->logText();

    // This name fits the call table pattern, so it passes the handler's checks and fails only when
    // the statement runs: hence 500 and a warning instead of 400.
    auto failed = admin.postJson("/api/settings/dbadmin/reprocess",
                                 R"({"action": "fax", "table": "OfflineCallInfo_1399", "confirm": true})");
    EXPECT_EQ(failed.status, 500);
    EXPECT_TRUE(logged("| WARN | DBADMIN_REPROCESS | action=fax | table=OfflineCallInfo_1399 | "));

    // Refusals change nothing and log nothing.
    std::string before = server_->logText();
    // Comparing the whole log, not searching it for one line, also catches an unexpected warning.
    EXPECT_EQ(admin.postJson("/api/settings/dbadmin/clear-cache", R"({"confirm": false})").status, 400);
    EXPECT_EQ(server_->logText(), before);
}

}  // namespace
}  // namespace vakor::maintenance
