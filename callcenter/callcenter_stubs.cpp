// Placeholders: these routes answer 501 until their feature is built.
#include "callcenter/cc_handlers.h"

namespace vakor::callcenter {

// Passes app, request and response of each call-center route straight to notImplemented, without
// looking at the request; a handler built elsewhere must lose its line here, since two definitions
// of one function do not link.
void ccTablesHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void ccMessagesHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void ccMessagesCountHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void ccMessagesSearchHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void ccMapHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }

}  // namespace vakor::callcenter
