// Placeholders: these routes answer 501 until the feature is built.
#include "callcenter/callcenter_handlers.h"

namespace vakor::callcenter {

void ccTablesHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void ccMessagesHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void ccMessagesCountHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void ccMessagesSearchHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void ccMapHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }

}  // namespace vakor::callcenter
