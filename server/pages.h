// The page handlers: each renders its compiled-in template with the signed-in user's nickname.
#pragma once

#include <string>

#include "server/handler.h"
#include "server/web/router.h"

namespace vakor {

void loginPage(AppContext& app, web::Request& req, web::Response& res);
void indexPage(AppContext& app, web::Request& req, web::Response& res);
void dashboardPage(AppContext& app, web::Request& req, web::Response& res);
void callcenterPage(AppContext& app, web::Request& req, web::Response& res);
void phonebookPage(AppContext& app, web::Request& req, web::Response& res);
void settingsPage(AppContext& app, web::Request& req, web::Response& res);
// A handler that renders the named settings template.
web::Step settingsToolPage(AppContext& app, std::string templateName);

}  // namespace vakor
