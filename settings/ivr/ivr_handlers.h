// The IVR settings of channels and the dial settings.
#pragma once

#include "server/handler.h"

namespace vakor::ivr {

void ivrGetHandler(const AppContext& app, web::Request& req, web::Response& res);
void ivrChannelSaveHandler(const AppContext& app, web::Request& req, web::Response& res);
void ivrChannelDeleteHandler(const AppContext& app, web::Request& req, web::Response& res);
void ivrDialInfoSaveHandler(const AppContext& app, web::Request& req, web::Response& res);

}  // namespace vakor::ivr
