// The call-center message APIs.
#pragma once

#include "server/handler.h"

namespace vakor::callcenter {

// Input comes from `req` and the database from `app`. Outcomes, errors included, are written to
// `res`; nothing is returned, so the caller finds the result there.
void ccTablesHandler(const AppContext& app, web::Request& req, web::Response& res);
void ccMessagesHandler(const AppContext& app, web::Request& req, web::Response& res);
void ccMessagesCountHandler(const AppContext& app, web::Request& req, web::Response& res);
void ccMessagesSearchHandler(const AppContext& app, web::Request& req, web::Response& res);
void ccMapHandler(const AppContext& app, web::Request& req, web::Response& res);

}  // namespace vakor::callcenter
