// Placeholders: these routes answer 501 until the feature is built.
#include "dashboard/dashboard_handlers.h"

namespace vakor::dashboard {

void dashboardHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void dashboardAlertsHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }

}  // namespace vakor::dashboard
