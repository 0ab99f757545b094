// The IMS version announcements.
#pragma once

#include "server/handler.h"

namespace vakor::ims {

void imsGetHandler(const AppContext& app, web::Request& req, web::Response& res);
void imsSaveHandler(const AppContext& app, web::Request& req, web::Response& res);

}  // namespace vakor::ims
