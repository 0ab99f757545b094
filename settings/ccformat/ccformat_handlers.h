// The message patterns of each call-center input.
#pragma once

#include "server/handler.h"

namespace vakor::ccformat {

void ccformatGetHandler(const AppContext& app, web::Request& req, web::Response& res);
void ccformatSaveHandler(const AppContext& app, web::Request& req, web::Response& res);
void ccformatDeleteHandler(const AppContext& app, web::Request& req, web::Response& res);

}  // namespace vakor::ccformat
