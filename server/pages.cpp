/*
 * Answers the page requests by rendering a named template into the response. The handlers differ
 * in the template and in where the nickname comes from: the session value directly, or
 * auth::sessionNick for the settings pages. Both ways end in render, which also turns a template
 * failure into a 500.
 */
#include "server/pages.h"

#include "auth/auth_handlers.h"

namespace vakor {
namespace {

// The response is written on both paths, so a caller has nothing to check afterwards.
void render(AppContext& app, web::Response& res, const std::string& name,
            const std::map<std::string, std::string>& values) {
    auto page = app.templates.render(name, values);
    if (!page) {
        res.text(500, page.error().message);
        return;
    }
    res.html(200, std::move(*page));
}

void renderForSessionUser(AppContext& app, web::Request& req, web::Response& res, const std::string& name) {
    // A session without a nickname renders with an empty one and is not turned away here.
    render(app, res, name, {{"user_nickname", req.session.get("user_nickname").value_or("")}});
}

void renderForAdmin(AppContext& app, web::Request& req, web::Response& res, const std::string& name) {
    render(app, res, name, {{"user_nickname", auth::sessionNick(req)}});
}

}  // namespace

void loginPage(AppContext& app, web::Request& req, web::Response& res) {
    if (req.session.get("user_id")) {
        res.redirect(302, "/dashboard");
        return;
    }
    render(app, res, "login.html", {});
    // The page lists accounts and must never come from a cache.
    res.setHeader("Cache-Control", "no-store, no-cache, must-revalidate");
    // Both headers are set after render, so a 500 from a failed template carries them too.
    res.setHeader("Pragma", "no-cache");
}

void indexPage(AppContext& app, web::Request& req, web::Response& res) { renderForSessionUser(app, req, res, "index.html"); }
void dashboardPage(AppContext& app, web::Request& req, web::Response& res) {
    renderForSessionUser(app, req, res, "dashboard.html");
}
void callcenterPage(AppContext& app, web::Request& req, web::Response& res) {
    renderForSessionUser(app, req, res, "callcenter.html");
}
void phonebookPage(AppContext& app, web::Request& req, web::Response& res) {
    renderForSessionUser(app, req, res, "phonebook.html");
}
void settingsPage(AppContext& app, web::Request& req, web::Response& res) { renderForAdmin(app, req, res, "settings.html"); }

web::Step settingsToolPage(AppContext& app, std::string templateName) {
    // The name is copied into the step, but app is held by reference and must outlive it.
    return [&app, templateName](web::Request& req, web::Response& res) {
        renderForAdmin(app, req, res, templateName);
        return true;
    };
}

}  // namespace vakor
