// Placeholders: these routes answer 501 until their feature is built.
#include "calls/call_handlers.h"

namespace vakor::calls {

// The five handlers pass their arguments straight to notImplemented and touch neither the request
// nor the database themselves. They share no state, so each can be given a real body without
// changing the others.
void searchHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void serversHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void latestHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void tablesHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void markPlayedHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }

}  // namespace vakor::calls
