/*
 * Builds the complete route table, in which each entry joins a method and path to an ordered list
 * of steps. The access level chosen for a route decides which guards stand in front of its
 * handler, and chain is the one place that turns a level into guards. Small local helpers wrap the
 * plain handler functions into steps and cover the common cases. The steps keep a reference to the
 * application context, so it has to outlive the router that is returned.
 */
#include "server/routes.h"

#include "auth/auth_handlers.h"
#include "callcenter/cc_handlers.h"
#include "calls/call_handlers.h"
#include "dashboard/dashboard_handlers.h"
#include "phonebook/phonebook_handlers.h"
#include "recordings/audio_handlers.h"
#include "server/pages.h"
#include "server/web/static_files.h"
#include "settings/settings_handlers.h"

namespace vakor {
namespace {

// The levels build on each other: Admin includes the check made for Login.
enum class Access { None, Login, Admin };

// Adapts a handler to the step signature. Its step gives true whatever the handler did, since a
// handler reports through the response and not through a return value.
web::Step step(AppContext& app, Handler handler) {
    return [&app, handler](web::Request& req, web::Response& res) {
        handler(app, req, res);
        return true;
    };
}

// Unlike step, passes the guard's own verdict on as the result of the step.
web::Step guardStep(AppContext& app, vakor::Guard guard) {
    return [&app, guard](web::Request& req, web::Response& res) { return guard(app, req, res); };
}

// Puts the guards in front of the handler. None gives one step, Login two (requireLogin, handler)
// and Admin three (requireLogin, requireAdmin, handler). The handler must stay last, or it would
// be placed ahead of a check meant to protect it.
std::vector<web::Step> chain(AppContext& app, Access guard, web::Step handler) {
    std::vector<web::Step> steps;
    // Written as "not None" so that Admin routes get the login guard too, ahead of the admin one.
    if (guard != Access::None) steps.push_back(guardStep(app, auth::requireLogin));
    if (guard == Access::Admin) steps.push_back(guardStep(app, auth::requireAdmin));
    steps.push_back(std::move(handler));
    return steps;
}

}  // namespace

web::Router buildRouter(AppContext& app) {
    web::Router router;
    // These helpers capture locals by reference and are used only while the table is built. The
    // steps they store hold the context itself, not the helpers.
    auto add = [&](const char* method, const char* path, Access guard, web::Step handler) {
        router.add({method, path, chain(app, guard, std::move(handler))});
    };
    // Fixed to GET and Login. A page with another level has to go through add, as /login and
    // /settings do.
    auto page = [&](const char* path, Handler handler) { add("GET", path, Access::Login, step(app, handler)); };
    auto api = [&](const char* method, const char* path, Access guard, Handler handler) {
        add(method, path, guard, step(app, handler));
    };

    // Static files pass the recovery layer only, without the session layer.
    router.add({"GET", "/static/*filepath",
                {[](web::Request& req, web::Response& res) {
                    web::serveStatic(req, res);
                    return true;
                }},
                false});
    // The login page and the login call must work without a session, otherwise nobody could obtain
    // one.
    add("GET", "/login", Access::None, step(app, loginPage));
    api("POST", "/api/login", Access::None, auth::apiLogin);
    api("GET", "/api/users", Access::None, auth::apiUsers);

    // From here to the phonebook list a login is enough.
    page("/", indexPage);
    page("/dashboard", dashboardPage);
    page("/callcenter", callcenterPage);
    page("/phonebook", phonebookPage);
    api("GET", "/api/dashboard", Access::Login, dashboard::dashboardHandler);
    api("GET", "/api/dashboard/alerts", Access::Login, dashboard::dashboardAlertsHandler);
    api("POST", "/api/search", Access::Login, calls::searchHandler);
    api("GET", "/api/servers", Access::Login, calls::serversHandler);
    api("GET", "/api/latest", Access::Login, calls::latestHandler);
    api("GET", "/api/tables", Access::Login, calls::tablesHandler);
    api("POST", "/api/played", Access::Login, calls::markPlayedHandler);
    api("GET", "/api/phonebook", Access::Login, phonebook::phoneBookListHandler);

    // Uses add because page would ask for a login only.
    add("GET", "/settings", Access::Admin, step(app, settingsPage));
    // Each name yields both the address and the template: "ivr" becomes the path /settings/ivr and
    // the file ivr.html. A new tool page therefore needs its name here and a template of the same
    // name.
    for (const char* name : {"recorder", "cclayer", "ccformat", "ivr", "ims", "dbadmin"}) {
        std::string path = std::string("/settings/") + name;
        // settingsToolPage already returns a finished step, so it goes into chain without being
        // wrapped by step.
        router.add({"GET", path, chain(app, Access::Admin, settingsToolPage(app, std::string(name) + ".html"))});
    }
    using namespace settings;
    // Everything under /api/settings is Admin, reads as well as writes. A new route in this block
    // has to name that level itself, since the path prefix confers nothing.
    api("GET", "/api/settings", Access::Admin, settingsGetHandler);
    api("POST", "/api/settings", Access::Admin, settingsSaveHandler);
    api("GET", "/api/settings/verify", Access::Admin, settingsVerifyHandler);
    api("GET", "/api/settings/recorder", Access::Admin, recorderGetHandler);
    api("POST", "/api/settings/recorder", Access::Admin, recorderSaveHandler);
    api("DELETE", "/api/settings/recorder/server/:id", Access::Admin, recorderDeleteServerHandler);
    api("POST", "/api/settings/recorder/path", Access::Admin, recorderSavePathHandler);
    api("DELETE", "/api/settings/recorder/path/:id", Access::Admin, recorderDeletePathHandler);
    api("GET", "/api/settings/recorder/channels", Access::Admin, recorderChannelsHandler);
    api("POST", "/api/settings/recorder/channels", Access::Admin, recorderChannelSaveHandler);
    api("GET", "/api/settings/cclayer", Access::Admin, cclayerGetHandler);
    api("POST", "/api/settings/cclayer", Access::Admin, cclayerSaveHandler);
    api("DELETE", "/api/settings/cclayer/:id", Access::Admin, cclayerDeleteHandler);
    api("GET", "/api/settings/ccformat", Access::Admin, ccformatGetHandler);
    api("POST", "/api/settings/ccformat", Access::Admin, ccformatSaveHandler);
    api("DELETE", "/api/settings/ccformat/:id", Access::Admin, ccformatDeleteHandler);
    api("GET", "/api/settings/ivr", Access::Admin, ivrGetHandler);
    api("POST", "/api/settings/ivr/channel", Access::Admin, ivrChannelSaveHandler);
    api("DELETE", "/api/settings/ivr/channel/:id", Access::Admin, ivrChannelDeleteHandler);
    api("POST", "/api/settings/ivr/dialinfo", Access::Admin, ivrDialInfoSaveHandler);
    api("GET", "/api/settings/ims", Access::Admin, imsGetHandler);
    api("POST", "/api/settings/ims", Access::Admin, imsSaveHandler);
    api("GET", "/api/settings/dbadmin/tables", Access::Admin, dbadminTablesHandler);
    api("GET", "/api/settings/dbadmin/browse", Access::Admin, dbadminBrowseHandler);
    api("POST", "/api/settings/dbadmin/reprocess", Access::Admin, dbadminReprocessHandler);
    api("POST", "/api/settings/dbadmin/clear-cache", Access::Admin, dbadminClearCacheHandler);
    api("POST", "/api/settings/dbadmin/update-path", Access::Admin, dbadminUpdatePathHandler);
    api("GET", "/api/settings/dbadmin/co", Access::Admin, dbadminCoHandler);

    // Back to routes that any logged-in user may call.
    api("POST", "/api/logout", Access::Login, auth::apiLogout);
    api("GET", "/api/audio/stream", Access::Login, recordings::audioStreamHandler);
    // The same path is registered for two methods with different handlers: GET goes to
    // audioCheckHandler, POST to audioCheckBatchHandler.
    api("GET", "/api/audio/check", Access::Login, recordings::audioCheckHandler);
    api("POST", "/api/audio/check", Access::Login, recordings::audioCheckBatchHandler);
    api("GET", "/api/callcenter/tables", Access::Login, callcenter::ccTablesHandler);
    api("GET", "/api/callcenter/messages", Access::Login, callcenter::ccMessagesHandler);
    api("GET", "/api/callcenter/messages/count", Access::Login, callcenter::ccMessagesCountHandler);
    api("POST", "/api/callcenter/messages/search", Access::Login, callcenter::ccMessagesSearchHandler);
    api("POST", "/api/callcenter/map", Access::Login, callcenter::ccMapHandler);
    return router;
}

}  // namespace vakor
