// The call APIs: search over every call table, the newest calls, tables, servers, channel names,
// played mark.
#pragma once

#include "server/handler.h"

namespace vakor::calls {

void searchHandler(const AppContext& app, web::Request& req, web::Response& res);
void serversHandler(const AppContext& app, web::Request& req, web::Response& res);
void latestHandler(const AppContext& app, web::Request& req, web::Response& res);
void tablesHandler(const AppContext& app, web::Request& req, web::Response& res);
void channelsHandler(const AppContext& app, web::Request& req, web::Response& res);
void markPlayedHandler(const AppContext& app, web::Request& req, web::Response& res);

}  // namespace vakor::calls
