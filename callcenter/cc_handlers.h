// The call-center message APIs.
#pragma once

#include "server/handler.h"

namespace vakor::callcenter {

// The handlers return nothing, so a result or a failure reaches the client through what is written
// to res; app and req are passed by non-const reference too.
void ccTablesHandler(AppContext& app, web::Request& req, web::Response& res);
void ccMessagesHandler(AppContext& app, web::Request& req, web::Response& res);
void ccMessagesCountHandler(AppContext& app, web::Request& req, web::Response& res);
void ccMessagesSearchHandler(AppContext& app, web::Request& req, web::Response& res);
void ccMapHandler(AppContext& app, web::Request& req, web::Response& res);

}  // namespace vakor::callcenter
