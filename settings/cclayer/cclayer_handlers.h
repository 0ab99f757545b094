// The call-center inputs (serial and TCP physical layers) with their parameters.
#pragma once

#include "server/handler.h"

namespace vakor::cclayer {

void cclayerGetHandler(const AppContext& app, web::Request& req, web::Response& res);
void cclayerSaveHandler(const AppContext& app, web::Request& req, web::Response& res);
void cclayerDeleteHandler(const AppContext& app, web::Request& req, web::Response& res);

}  // namespace vakor::cclayer
