// The call APIs: search over every call table and its export, the newest calls, tables, servers,
// channel names, played mark.
#pragma once

#include "server/handler.h"

namespace vakor::calls {

void searchHandler(const AppContext& app, web::Request& req, web::Response& res);
// Every call the search's body matches, as a CSV download made a batch at a time.
void exportHandler(const AppContext& app, web::Request& req, web::Response& res);
void serversHandler(const AppContext& app, web::Request& req, web::Response& res);
void latestHandler(const AppContext& app, web::Request& req, web::Response& res);
void tablesHandler(const AppContext& app, web::Request& req, web::Response& res);
void channelsHandler(const AppContext& app, web::Request& req, web::Response& res);
void markPlayedHandler(const AppContext& app, web::Request& req, web::Response& res);

}  // namespace vakor::calls
