// The page handlers: each renders its compiled-in template with the signed-in user's nickname and
// the marks of the page's own navigation entry and settings tab, worked out from its path.
#pragma once

#include <string>

#include "server/handler.h"
#include "server/web/router.h"

namespace vakor {

void loginPage(const AppContext& app, web::Request& req, web::Response& res);
void indexPage(const AppContext& app, web::Request& req, web::Response& res);
void dashboardPage(const AppContext& app, web::Request& req, web::Response& res);
void callcenterPage(const AppContext& app, web::Request& req, web::Response& res);
void phonebookPage(const AppContext& app, web::Request& req, web::Response& res);
void settingsPage(const AppContext& app, web::Request& req, web::Response& res);
// A handler that renders the named settings template.
web::Step settingsToolPage(const AppContext& app, std::string templateName);

}  // namespace vakor
