// The installation-wide settings and the connection test.
#pragma once

#include "server/handler.h"

namespace vakor::general_settings {

void settingsGetHandler(const AppContext& app, web::Request& req, web::Response& res);
void settingsSaveHandler(const AppContext& app, web::Request& req, web::Response& res);
void settingsVerifyHandler(const AppContext& app, web::Request& req, web::Response& res);

}  // namespace vakor::general_settings
