// The login and administrator guards in front of the route table, against the real server over
// a demo installation whose configuration file names `admin` as the only administrator.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/testing/signed_in.h"

namespace vakor::auth {
namespace {

using vakor::testing::HttpClient;
using vakor::testing::HttpResponse;
using vakor::testing::ServerOptions;
using vakor::testing::signedIn;
using vakor::testing::TestServer;

// Sends requests to a real server and checks which of them the two guards let through. Route
// tables feed two shared checks, expectForbidden and expectPassed, which call a route once as a
// given client and judge the guard's answer, not the handler's work. Each test starts a server of
// its own through startServer, because the administrator list under test comes from the
// environment or configuration file that server starts with, and then acts as admin, as operator
// or without a session.
const std::string kSettingsRestricted = "دسترسی به تنظیمات محدود است";
// Fills the id segment of the DELETE routes. It need not name an existing row, since expectPassed
// accepts a handler's own 404.
const std::string kAnyId = "00000000-0000-0000-0000-000000000000";

struct Route {
    std::string method;
    std::string path;
};

// Every route behind requireAdmin.
const std::vector<Route> kAdminRoutes = {
    {"GET", "/settings"},
    {"GET", "/settings/recorder"},
    {"GET", "/settings/cclayer"},
    {"GET", "/settings/ccformat"},
    {"GET", "/settings/ivr"},
    {"GET", "/settings/ims"},
    {"GET", "/settings/dbadmin"},
    {"GET", "/api/settings"},
    {"POST", "/api/settings"},
    {"GET", "/api/settings/verify"},
    {"GET", "/api/settings/recorder"},
    {"POST", "/api/settings/recorder"},
    {"DELETE", "/api/settings/recorder/server/" + kAnyId},
    {"POST", "/api/settings/recorder/path"},
    {"DELETE", "/api/settings/recorder/path/" + kAnyId},
    {"GET", "/api/settings/recorder/channels"},
    {"POST", "/api/settings/recorder/channels"},
    {"GET", "/api/settings/cclayer"},
    {"POST", "/api/settings/cclayer"},
    {"DELETE", "/api/settings/cclayer/" + kAnyId},
    {"GET", "/api/settings/ccformat"},
    {"POST", "/api/settings/ccformat"},
    {"DELETE", "/api/settings/ccformat/" + kAnyId},
    {"GET", "/api/settings/ivr"},
    {"POST", "/api/settings/ivr/channel"},
    {"DELETE", "/api/settings/ivr/channel/" + kAnyId},
    {"POST", "/api/settings/ivr/dialinfo"},
    {"GET", "/api/settings/ims"},
    {"POST", "/api/settings/ims"},
    {"GET", "/api/settings/dbadmin/tables"},
    {"GET", "/api/settings/dbadmin/browse"},
    {"POST", "/api/settings/dbadmin/reprocess"},
    {"POST", "/api/settings/dbadmin/clear-cache"},
    {"POST", "/api/settings/dbadmin/update-path"},
    {"GET", "/api/settings/dbadmin/co"},
};

// Every route behind requireLogin alone, except logout, which ends the session and is checked
// last.
const std::vector<Route> kLoginRoutes = {
    {"GET", "/"},
    {"GET", "/dashboard"},
    {"GET", "/callcenter"},
    {"GET", "/phonebook"},
    {"GET", "/api/dashboard"},
    {"GET", "/api/dashboard/alerts"},
    {"POST", "/api/search"},
    {"GET", "/api/servers"},
    {"GET", "/api/latest"},
    {"GET", "/api/tables"},
    {"POST", "/api/played"},
    {"GET", "/api/phonebook"},
    {"GET", "/api/audio/stream"},
    {"GET", "/api/audio/check"},
    {"POST", "/api/audio/check"},
    {"GET", "/api/callcenter/tables"},
    {"GET", "/api/callcenter/messages"},
    {"GET", "/api/callcenter/messages/count"},
    {"POST", "/api/callcenter/messages/search"},
    {"POST", "/api/callcenter/map"},
};
const Route kLogout{"POST", "/api/logout"};

// rfind with position 0 matches only at the start: "/api/settings" is an API route and "/settings"
// is a page. The guards split paths the same way to choose between a JSON answer and a plain one.
bool isApi(const Route& route) { return route.path.rfind("/api/", 0) == 0; }

// A failed start is recorded with EXPECT, which does not leave the function, and null is returned;
// callers must therefore assert the pointer before they use it.
std::unique_ptr<TestServer> startServer(const ServerOptions& options = {}) {
    auto server = TestServer::start(options);
    EXPECT_TRUE(server.ok()) << server.error().message;
    return server ? std::move(*server) : nullptr;
}

// The variable belongs to the started server's environment and takes precedence over the list in
// the configuration file.
ServerOptions withAdminUsers(const std::string& list) {
    ServerOptions options;
    options.env.emplace_back("VAKOR_ADMIN_USERS", list);
    return options;
}

HttpResponse call(HttpClient& http, const Route& route) {
    // POST routes get an empty JSON object, so their handlers receive a readable body without
    // fields; GET and DELETE send no body.
    std::string body = route.method == "GET" || route.method == "DELETE" ? "" : "{}";
    return http.request(route.method, route.path, body, {{"Content-Type", "application/json"}});
}

void expectForbidden(HttpClient& http, const Route& route) {
    SCOPED_TRACE(route.method + " " + route.path);
    auto answer = call(http, route);
    // A fatal assertion leaves only this helper, so the caller's loop still goes on to the next
    // route; the trace above names the route that failed.
    ASSERT_EQ(answer.status, 403) << answer.error << answer.body;
    if (isApi(route)) {
        EXPECT_EQ(answer.json(), (nlohmann::json{{"error", "forbidden"}})) << answer.body;
    } else {
        EXPECT_EQ(answer.body, kSettingsRestricted);
        EXPECT_NE(answer.header("Content-Type").value_or("").find("text/plain"), std::string::npos);
    }
}

// Passed by both guards: the handler answered, whatever it made of the empty request.
void expectPassed(HttpClient& http, const Route& route) {
    SCOPED_TRACE(route.method + " " + route.path);
    auto answer = call(http, route);
    // Checked first, because a status of 0 would satisfy every check below without the route
    // having answered.
    ASSERT_NE(answer.status, 0) << answer.error;
    EXPECT_NE(answer.status, 401) << answer.body;
    EXPECT_NE(answer.status, 403) << answer.body;
    // Only the router's own 404 body fails. A handler may answer 404 for an id it does not find,
    // and that still shows that the guards let the request through.
    EXPECT_FALSE(answer.status == 404 && answer.body == "404 page not found") << "no such route";
    EXPECT_FALSE(answer.status == 302 && answer.header("Location") == "/login") << "redirected to the login page";
}

TEST(RequireAdmin, ANonAdministratorIsRefusedOnEveryAdministrationRouteAndNoOther) {
    auto server = startServer();
    ASSERT_TRUE(server);
    // One session serves both tables. The refusals must leave it signed in, or the login routes
    // that follow would answer 401 or redirect to the login page.
    HttpClient http = signedIn(*server, "operator");
    for (const Route& route : kAdminRoutes) expectForbidden(http, route);
    for (const Route& route : kLoginRoutes) expectPassed(http, route);
    expectPassed(http, kLogout);
}

TEST(RequireAdmin, TheAdministratorPassesEveryAdministrationRoute) {
    auto server = startServer();
    ASSERT_TRUE(server);
    HttpClient http = signedIn(*server, "admin");
    for (const Route& route : kAdminRoutes) expectPassed(http, route);
}

TEST(RequireAdmin, TheEnvironmentListWinsAndIgnoresSpacesCaseAndTrailingCommas) {
    // Between the commas stand OPERATOR, Somebody Else and two blank entries. The first must match
    // the account operator despite its case and spaces, and the blanks must name nobody. The
    // file's admin is refused below, so the variable replaces the file's list and does not add to
    // it.
    auto server = startServer(withAdminUsers("  OPERATOR , Somebody Else,,  "));
    ASSERT_TRUE(server);
    HttpClient operatorHttp = signedIn(*server, "operator");
    HttpClient adminHttp = signedIn(*server, "admin");
    for (const Route& route : kAdminRoutes) {
        expectPassed(operatorHttp, route);
        expectForbidden(adminHttp, route);
    }
}

// Used as the prepare hook, so that a server starts from a configuration file without any
// administrator list.
Status removeAdminUsersElement(const std::string& dir) {
    std::string path = dir + "/Config/VakorServer.xml";
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    auto begin = xml.find("<AdminUsers>");
    auto end = xml.find("</AdminUsers>");
    // A missing element is an error: on an unchanged file the test would be checking something
    // other than an absent list.
    if (begin == std::string::npos || end == std::string::npos) return Error{"no AdminUsers element in " + path};
    // end is where the closing tag starts, so its 13 characters are added to remove it too: with
    // begin 100 and end 117, 30 characters go.
    xml.erase(begin, end + std::string("</AdminUsers>").size() - begin);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << xml;
    return out ? Status{} : Status{Error{"write " + path}};
}

TEST(RequireAdmin, WithoutAnAdministratorListEveryoneSignedInIsAnAdministratorAndStartUpWarns) {
    ServerOptions options;
    options.prepare = removeAdminUsersElement;
    auto server = startServer(options);
    ASSERT_TRUE(server);
    HttpClient http = signedIn(*server, "operator");
    for (const Route& route : kAdminRoutes) expectPassed(http, route);
    EXPECT_NE(server->logText().find("| WARN | ADMIN_LIST_EMPTY"), std::string::npos) << server->logText();
}

TEST(RequireAdmin, AnEnvironmentListOfOnlyCommasNamesNobodySoEveryoneIsAnAdministrator) {
    // The variable is set but holds only blank entries. That operator passes shows there is no
    // fallback to the file's list, which names admin alone.
    auto server = startServer(withAdminUsers(" , ,"));
    ASSERT_TRUE(server);
    HttpClient http = signedIn(*server, "operator");
    expectPassed(http, {"GET", "/api/settings"});
    EXPECT_NE(server->logText().find("ADMIN_LIST_EMPTY"), std::string::npos);
}

// The counterpart of the two warning tests: without it, a server that warned at every start would
// pass them.
TEST(RequireAdmin, ANamedAdministratorLeavesNoStartUpWarning) {
    auto server = startServer();
    ASSERT_TRUE(server);
    EXPECT_EQ(server->logText().find("ADMIN_LIST_EMPTY"), std::string::npos);
}

struct AnonymousCase {
    const char* name;
    Route route;
    std::string accept;  // empty: no Accept header
    int status;
};

// A page answers 401 only if Accept is exactly "application/json"; "application/json, text/plain"
// is a different string and redirects. API paths answer 401 whatever they accept. The
// administration routes answer 401 or 302 here, not 403, so the login guard has to run before the
// administrator guard.
const std::vector<AnonymousCase> kAnonymousRequests = {
    {"apiAnswers401", {"GET", "/api/latest"}, "", 401},
    {"apiAnswers401WhateverItAccepts", {"GET", "/api/latest"}, "text/html", 401},
    {"apiPostAnswers401", {"POST", "/api/search"}, "", 401},
    {"adminApiAnswers401", {"GET", "/api/settings"}, "", 401},
    {"pageRedirects", {"GET", "/phonebook"}, "", 302},
    {"pageForABrowserRedirects", {"GET", "/"}, "text/html,application/xhtml+xml,*/*;q=0.8", 302},
    {"pageAcceptingExactlyJsonAnswers401", {"GET", "/phonebook"}, "application/json", 401},
    {"pageAcceptingJsonAmongOthersRedirects", {"GET", "/dashboard"}, "application/json, text/plain", 302},
    {"adminPageRedirects", {"GET", "/settings"}, "", 302},
    {"loginPageIsOpen", {"GET", "/login"}, "", 200},
    {"userListIsOpen", {"GET", "/api/users"}, "", 200},
};

TEST(RequireLogin, AnswersRequestsWithoutASessionByTheAcceptRule) {
    auto server = startServer();
    ASSERT_TRUE(server);
    HttpClient http = server->client();
    for (const AnonymousCase& c : kAnonymousRequests) {
        SCOPED_TRACE(c.name);
        vakor::testing::Headers headers;
        if (!c.accept.empty()) headers.emplace_back("Accept", c.accept);
        auto answer = http.request(c.route.method, c.route.path, "", headers);
        // The loop is in the test itself, so the first wrong status ends the test and the
        // remaining cases are not tried.
        ASSERT_EQ(answer.status, c.status) << answer.error << answer.body;
        if (answer.status == 401) {
            EXPECT_EQ(answer.json(), (nlohmann::json{{"error", "unauthorized"}})) << answer.body;
        }
        if (answer.status == 302) {
            EXPECT_EQ(answer.header("Location"), "/login");
        }
    }
}

TEST(RequireLogin, AForgedSessionCookieCountsAsNoSession) {
    auto server = startServer();
    ASSERT_TRUE(server);
    HttpClient http = server->client();
    // The value is readable text with the very key requireLogin looks up; a server that took a
    // cookie's text as it came would let this request pass.
    http.setCookie("vakorSession", "user_id=1");
    EXPECT_EQ(http.get("/api/latest").status, 401);
}

}  // namespace
}  // namespace vakor::auth
