// Placeholders: these routes answer 501 until their feature is built.
#include "dashboard/dashboard_handlers.h"

namespace vakor::dashboard {

void dashboardHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void dashboardAlertsHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }

}  // namespace vakor::dashboard
