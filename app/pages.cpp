/*
 * Builds the HTML pages by filling a template with string values taken from the request. A handler
 * picks the source of the nickname, pageValues adds the navigation and tab marks that fit the
 * path, and render turns the outcome into a response. The login page skips the values and sends
 * visitors with a session to the dashboard. Settings sub-pages share one factory, which yields a
 * router step for a given template name.
 */
#include "app/pages.h"

#include <map>
#include <string_view>

#include "auth/auth_handlers.h"
#include "server/core/strings.h"

namespace vakor {
namespace {

using PageValues = std::map<std::string, std::string>;

// The sidebar entry of each page, by the start of its path; the calls page ("/") marks none.
constexpr std::pair<std::string_view, std::string_view> kNavEntries[] = {
    {"/dashboard", "nav_dashboard"},
    {"/callcenter", "nav_callcenter"},
    {"/phonebook", "nav_phonebook"},
    {"/settings", "nav_settings"},
};

// The settings tab of each settings page, by its exact path.
constexpr std::pair<std::string_view, std::string_view> kSettingsTabs[] = {
    {"/settings", "tab_general"},         {"/settings/recorder", "tab_recorder"}, {"/settings/cclayer", "tab_cclayer"},
    {"/settings/ccformat", "tab_ccformat"}, {"/settings/ivr", "tab_ivr"},         {"/settings/ims", "tab_ims"},
    {"/settings/dbadmin", "tab_dbadmin"},   {"/settings/audit", "tab_audit"},
};

// A template section named by a value is kept when the value is not empty.
constexpr std::string_view kMarked = "1";

// Absent keys mean "not marked", so a path outside both tables yields the nickname alone.
PageValues pageValues(const web::Request& req, std::string nickname) {
    PageValues values{{"user_nickname", std::move(nickname)}};
    for (const auto& [prefix, key] : kNavEntries) {
        // The added slash keeps a match on a whole path segment: "/settings/ivr" marks
        // nav_settings, while "/settingsx" does not.
        if (req.path == prefix || startsWith(req.path, std::string(prefix) + "/")) values[std::string(key)] = kMarked;
    }
    // Tabs compare the full path, unlike the entries above. "/settings/ivr" therefore gets tab_ivr
    // but not tab_general, although "/settings" is its prefix.
    for (const auto& [path, key] : kSettingsTabs) {
        if (req.path == path) values[std::string(key)] = kMarked;
    }
    return values;
}

// A template failure becomes a 500 with the error's message as plain text; otherwise the page is
// moved into a 200 response.
void render(const AppContext& app, web::Response& res, const std::string& name, const PageValues& values) {
    auto page = app.templates.render(name, values);
    if (!page) return res.text(500, page.error().message);
    res.html(200, std::move(*page));
}

// A session without a nickname renders with an empty one, which drops any template section named
// by it.
void renderForSessionUser(const AppContext& app, web::Request& req, web::Response& res, const std::string& name) {
    render(app, res, name, pageValues(req, req.session.get("user_nickname").value_or("")));
}

void renderForAdmin(const AppContext& app, web::Request& req, web::Response& res, const std::string& name) {
    render(app, res, name, pageValues(req, auth::sessionNick(req)));
}

}  // namespace

void loginPage(const AppContext& app, web::Request& req, web::Response& res) {
    // Returning here leaves the redirect without the cache headers set below.
    if (req.session.get("user_id")) return res.redirect(302, "/dashboard");
    render(app, res, "login.html", {});
    // The page lists accounts and must never come from a cache.
    res.setHeader("Cache-Control", "no-store, no-cache, must-revalidate");
    res.setHeader("Pragma", "no-cache");
}

void indexPage(const AppContext& app, web::Request& req, web::Response& res) {
    renderForSessionUser(app, req, res, "index.html");
}
void dashboardPage(const AppContext& app, web::Request& req, web::Response& res) {
    renderForSessionUser(app, req, res, "dashboard.html");
}
void callcenterPage(const AppContext& app, web::Request& req, web::Response& res) {
    renderForSessionUser(app, req, res, "callcenter.html");
}
void phonebookPage(const AppContext& app, web::Request& req, web::Response& res) {
    renderForSessionUser(app, req, res, "phonebook.html");
}
void settingsPage(const AppContext& app, web::Request& req, web::Response& res) {
    renderForAdmin(app, req, res, "settings.html");
}

web::Step settingsToolPage(const AppContext& app, std::string templateName) {
    // The step runs long after this call returns, so the name is captured by copy. The context is
    // captured by reference and must outlive the step.
    return [&app, templateName](web::Request& req, web::Response& res) {
        renderForAdmin(app, req, res, templateName);
        return true;
    };
}

}  // namespace vakor
