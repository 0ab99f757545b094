// The call APIs: search over every call table, the newest calls, tables, servers, played mark.
#pragma once

#include "server/handler.h"

namespace vakor::calls {

void searchHandler(AppContext& app, web::Request& req, web::Response& res);
void serversHandler(AppContext& app, web::Request& req, web::Response& res);
void latestHandler(AppContext& app, web::Request& req, web::Response& res);
void tablesHandler(AppContext& app, web::Request& req, web::Response& res);
void markPlayedHandler(AppContext& app, web::Request& req, web::Response& res);

}  // namespace vakor::calls
