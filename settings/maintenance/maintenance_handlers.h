// Database maintenance: table browsing, the reset actions, the framework cache, the storage path rewrite and the exchange-line report.
#pragma once

#include "server/handler.h"

namespace vakor::maintenance {

void dbadminTablesHandler(const AppContext& app, web::Request& req, web::Response& res);
void dbadminBrowseHandler(const AppContext& app, web::Request& req, web::Response& res);
void dbadminReprocessHandler(const AppContext& app, web::Request& req, web::Response& res);
void dbadminClearCacheHandler(const AppContext& app, web::Request& req, web::Response& res);
void dbadminUpdatePathHandler(const AppContext& app, web::Request& req, web::Response& res);
void dbadminCoHandler(const AppContext& app, web::Request& req, web::Response& res);

}  // namespace vakor::maintenance
