/*
 * Builds the router that maps a method and path to an ordered list of steps. Small adapters turn
 * handlers and guards into steps of one shape, and chain puts the guards a route's access level
 * asks for ahead of its handler. The static file and icon routes are added directly, without
 * guards. All steps built through the adapters refer to the same application context, which has to
 * live as long as the router that buildRouter returns.
 */
#include "app/routes.h"

#include "app/pages.h"
#include "auth/auth_handlers.h"
#include "callcenter/callcenter_handlers.h"
#include "calls/call_handlers.h"
#include "dashboard/dashboard_handlers.h"
#include "phonebook/phonebook_handlers.h"
#include "recordings/audio_handlers.h"
#include "server/web/static_files.h"
#include "settings/audit/audit_handlers.h"
#include "settings/ccformat/ccformat_handlers.h"
#include "settings/cclayer/cclayer_handlers.h"
#include "settings/general/general_handlers.h"
#include "settings/ims/ims_handlers.h"
#include "settings/ivr/ivr_handlers.h"
#include "settings/maintenance/maintenance_handlers.h"
#include "settings/recorder/recorder_handlers.h"

namespace vakor {
namespace {

// Levels are cumulative: Admin includes the login check. Because chain adds that check for
// anything other than None, a new enumerator would get the login check but no further guard until
// chain handles it.
enum class Access { None, Login, Admin };

// Adapts a handler that returns nothing to the step signature, which needs a bool. It reports true
// whatever response the handler wrote, so a handler's failure shows in the response and not in the
// step's result. The handler is copied into the closure, but the context is held by reference.
web::Step step(const AppContext& app, Handler handler) {
    return [&app, handler](web::Request& req, web::Response& res) {
        handler(app, req, res);
        return true;
    };
}

// Unlike step, this passes the guard's own bool through, so the router learns the guard's
// decision.
web::Step guardStep(const AppContext& app, vakor::Guard guard) {
    return [&app, guard](web::Request& req, web::Response& res) { return guard(app, req, res); };
}

// Order matters: the login check comes before the admin check, and the handler is last, so that
// both checks precede the work they protect. For example, Admin gives three steps (requireLogin,
// requireAdmin, handler), Login gives two, and None gives the handler alone.
std::vector<web::Step> chain(const AppContext& app, Access guard, web::Step handler) {
    std::vector<web::Step> steps;
    if (guard != Access::None) steps.push_back(guardStep(app, auth::requireLogin));
    if (guard == Access::Admin) steps.push_back(guardStep(app, auth::requireAdmin));
    steps.push_back(std::move(handler));
    return steps;
}

}  // namespace

web::Router buildRouter(const AppContext& app) {
    web::Router router;
    // Takes a ready-made step and wraps it in its guards. The route's last field is left at its
    // default here, whereas the two routes below set it to false. Capturing by reference is fine
    // because the lambda is used only while buildRouter runs.
    auto add = [&](const char* method, const char* path, Access guard, web::Step handler) {
        router.add({method, path, chain(app, guard, std::move(handler))});
    };
    // The shorthand for plain handlers, which need step to bind the context before add can take
    // them.
    auto route = [&](const char* method, const char* path, Access guard, Handler handler) {
        add(method, path, guard, step(app, handler));
    };

    // Static files pass the recovery layer only, without the session layer.
    router.add({"GET", "/static/*filepath",
                {[](web::Request& req, web::Response& res) {
                    // The outcome of serving is left in the response; the step itself reports true
                    // in either case.
                    web::serveStatic(req, res);
                    return true;
                }},
                false});
    // Browsers and tools that ask for the icon at its customary place are sent to the one the pages name.
    router.add({"GET", "/favicon.ico",
                {[](web::Request&, web::Response& res) {
                    // A 301 is permanent, so browsers may remember it and go straight to the new
                    // address. Changing the target later may not reach clients that have already
                    // cached it.
                    res.redirect(301, "/static/favicon.svg");
                    return true;
                }},
                false});
    // These three run without guards because a visitor has no session yet: the page itself, the
    // call that signs in, and the user list must all answer before login. Anything added with
    // Access::None is open to whoever can reach the server.
    route("GET", "/login", Access::None, loginPage);
    route("POST", "/api/login", Access::None, auth::apiLogin);
    route("GET", "/api/users", Access::None, auth::apiUsers);

    // From here on a login is required. Pages and the API calls are guarded separately, so a new
    // API route needs its own access level even if the page that uses it is already guarded.
    route("GET", "/", Access::Login, indexPage);
    route("GET", "/dashboard", Access::Login, dashboardPage);
    route("GET", "/callcenter", Access::Login, callcenterPage);
    route("GET", "/phonebook", Access::Login, phonebookPage);
    route("GET", "/api/dashboard", Access::Login, dashboard::dashboardHandler);
    route("GET", "/api/dashboard/alerts", Access::Login, dashboard::dashboardAlertsHandler);
    route("POST", "/api/search", Access::Login, calls::searchHandler);
    route("POST", "/api/search/export", Access::Login, calls::exportHandler);
    route("GET", "/api/servers", Access::Login, calls::serversHandler);
    route("GET", "/api/latest", Access::Login, calls::latestHandler);
    route("GET", "/api/tables", Access::Login, calls::tablesHandler);
    route("GET", "/api/channels", Access::Login, calls::channelsHandler);
    route("POST", "/api/played", Access::Login, calls::markPlayedHandler);
    route("GET", "/api/phonebook", Access::Login, phonebook::phoneBookListHandler);

    // Settings pages and their API calls both ask for Admin, since guarding the page alone would
    // leave its data open to any signed-in user who calls the API directly.
    route("GET", "/settings", Access::Admin, settingsPage);
    // These use add because settingsToolPage already returns a step with the context bound. The
    // path must equal its entry in the settings tab table of the page code exactly, or the page
    // renders with no tab marked.
    add("GET", "/settings/recorder", Access::Admin, settingsToolPage(app, "recorder.html"));
    add("GET", "/settings/cclayer", Access::Admin, settingsToolPage(app, "cclayer.html"));
    add("GET", "/settings/ccformat", Access::Admin, settingsToolPage(app, "ccformat.html"));
    add("GET", "/settings/ivr", Access::Admin, settingsToolPage(app, "ivr.html"));
    add("GET", "/settings/ims", Access::Admin, settingsToolPage(app, "ims.html"));
    add("GET", "/settings/dbadmin", Access::Admin, settingsToolPage(app, "dbadmin.html"));
    add("GET", "/settings/audit", Access::Admin, settingsToolPage(app, "audit.html"));
    route("GET", "/api/settings", Access::Admin, general_settings::settingsGetHandler);
    route("POST", "/api/settings", Access::Admin, general_settings::settingsSaveHandler);
    route("GET", "/api/settings/verify", Access::Admin, general_settings::settingsVerifyHandler);
    route("GET", "/api/settings/recorder", Access::Admin, recorder::recorderGetHandler);
    route("POST", "/api/settings/recorder", Access::Admin, recorder::recorderSaveHandler);
    // The ":id" segment is a parameter that names the row to delete, so one route serves all ids.
    route("DELETE", "/api/settings/recorder/server/:id", Access::Admin, recorder::recorderDeleteServerHandler);
    route("POST", "/api/settings/recorder/path", Access::Admin, recorder::recorderSavePathHandler);
    route("DELETE", "/api/settings/recorder/path/:id", Access::Admin, recorder::recorderDeletePathHandler);
    route("GET", "/api/settings/recorder/channels", Access::Admin, recorder::recorderChannelsHandler);
    route("POST", "/api/settings/recorder/channels", Access::Admin, recorder::recorderChannelSaveHandler);
    route("GET", "/api/settings/cclayer", Access::Admin, cclayer::cclayerGetHandler);
    route("POST", "/api/settings/cclayer", Access::Admin, cclayer::cclayerSaveHandler);
    route("DELETE", "/api/settings/cclayer/:id", Access::Admin, cclayer::cclayerDeleteHandler);
    route("GET", "/api/settings/ccformat", Access::Admin, ccformat::ccformatGetHandler);
    route("POST", "/api/settings/ccformat", Access::Admin, ccformat::ccformatSaveHandler);
    route("DELETE", "/api/settings/ccformat/:id", Access::Admin, ccformat::ccformatDeleteHandler);
    route("GET", "/api/settings/ivr", Access::Admin, ivr::ivrGetHandler);
    route("POST", "/api/settings/ivr/channel", Access::Admin, ivr::ivrChannelSaveHandler);
    route("DELETE", "/api/settings/ivr/channel/:id", Access::Admin, ivr::ivrChannelDeleteHandler);
    route("POST", "/api/settings/ivr/dialinfo", Access::Admin, ivr::ivrDialInfoSaveHandler);
    route("GET", "/api/settings/ims", Access::Admin, ims::imsGetHandler);
    route("POST", "/api/settings/ims", Access::Admin, ims::imsSaveHandler);
    route("GET", "/api/settings/dbadmin/tables", Access::Admin, maintenance::dbadminTablesHandler);
    route("GET", "/api/settings/dbadmin/browse", Access::Admin, maintenance::dbadminBrowseHandler);
    route("POST", "/api/settings/dbadmin/reprocess", Access::Admin, maintenance::dbadminReprocessHandler);
    route("POST", "/api/settings/dbadmin/clear-cache", Access::Admin, maintenance::dbadminClearCacheHandler);
    route("POST", "/api/settings/dbadmin/update-path", Access::Admin, maintenance::dbadminUpdatePathHandler);
    route("GET", "/api/settings/dbadmin/co", Access::Admin, maintenance::dbadminCoHandler);
    route("GET", "/api/settings/audit", Access::Admin, audit_settings::auditListHandler);

    // Back to the plain login level: the routes below are for any signed-in user, not just
    // administrators.
    route("POST", "/api/logout", Access::Login, auth::apiLogout);
    route("GET", "/api/audio/stream", Access::Login, recordings::audioStreamHandler);
    route("GET", "/api/audio/check", Access::Login, recordings::audioCheckHandler);
    // The same path as the line above with another method; the two are separate routes with
    // separate handlers.
    route("POST", "/api/audio/check", Access::Login, recordings::audioCheckBatchHandler);
    route("GET", "/api/callcenter/tables", Access::Login, callcenter::ccTablesHandler);
    route("GET", "/api/callcenter/messages", Access::Login, callcenter::ccMessagesHandler);
    route("GET", "/api/callcenter/messages/count", Access::Login, callcenter::ccMessagesCountHandler);
    route("POST", "/api/callcenter/messages/search", Access::Login, callcenter::ccMessagesSearchHandler);
    route("POST", "/api/callcenter/map", Access::Login, callcenter::ccMapHandler);
    return router;
}

}  // namespace vakor
