// Recorder servers, their storage paths, and the recording channels.
#pragma once

#include "server/handler.h"

namespace vakor::recorder {

void recorderGetHandler(const AppContext& app, web::Request& req, web::Response& res);
void recorderSaveHandler(const AppContext& app, web::Request& req, web::Response& res);
// Answers 409 and removes nothing while call rows may refer to the server's number; otherwise the
// server's storage paths go with it.
void recorderDeleteServerHandler(const AppContext& app, web::Request& req, web::Response& res);
void recorderSavePathHandler(const AppContext& app, web::Request& req, web::Response& res);
// Removing a key that is already gone still answers 200, unlike a server delete, which answers
// 404.
void recorderDeletePathHandler(const AppContext& app, web::Request& req, web::Response& res);
void recorderChannelsHandler(const AppContext& app, web::Request& req, web::Response& res);
void recorderChannelSaveHandler(const AppContext& app, web::Request& req, web::Response& res);

}  // namespace vakor::recorder
