// Streaming a call's recording and checking which calls have one.
#pragma once

#include "server/handler.h"

namespace vakor::recordings {

void audioStreamHandler(AppContext& app, web::Request& req, web::Response& res);
void audioCheckHandler(AppContext& app, web::Request& req, web::Response& res);
void audioCheckBatchHandler(AppContext& app, web::Request& req, web::Response& res);

}  // namespace vakor::recordings
