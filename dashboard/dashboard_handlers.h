// Call statistics and channel drop alerts.
#pragma once

#include "server/handler.h"

namespace vakor::dashboard {

void dashboardHandler(const AppContext& app, web::Request& req, web::Response& res);
void dashboardAlertsHandler(const AppContext& app, web::Request& req, web::Response& res);

}  // namespace vakor::dashboard
