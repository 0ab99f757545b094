// Streaming a call's recording and checking which calls have one.
#pragma once

#include "server/handler.h"

namespace vakor::recordings {

void audioStreamHandler(const AppContext& app, web::Request& req, web::Response& res);
void audioCheckHandler(const AppContext& app, web::Request& req, web::Response& res);
void audioCheckBatchHandler(const AppContext& app, web::Request& req, web::Response& res);

}  // namespace vakor::recordings
