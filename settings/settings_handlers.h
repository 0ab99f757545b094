// The administration APIs: general settings, recorder servers, paths and channels, call-center
// layers and formats, IVR, IMS version and database maintenance.
#pragma once

#include "server/handler.h"

namespace vakor::settings {

// The handlers share one signature and return nothing, so an outcome, failures included, can reach
// the client only through res. They are free functions without an object of their own; what they
// work with comes in through app and req.
void settingsGetHandler(AppContext& app, web::Request& req, web::Response& res);
void settingsSaveHandler(AppContext& app, web::Request& req, web::Response& res);
void settingsVerifyHandler(AppContext& app, web::Request& req, web::Response& res);
// The recorder handlers live in vakor::settings, while the recorder types and store functions are
// in vakor::recorder, so a body that uses them has to name that namespace or import it.
void recorderGetHandler(AppContext& app, web::Request& req, web::Response& res);
void recorderSaveHandler(AppContext& app, web::Request& req, web::Response& res);
// The matching store call can refuse as well as fail: a ServerDeletion with a refusal is a
// successful Result, so both levels need testing before a removal is reported.
void recorderDeleteServerHandler(AppContext& app, web::Request& req, web::Response& res);
void recorderSavePathHandler(AppContext& app, web::Request& req, web::Response& res);
void recorderDeletePathHandler(AppContext& app, web::Request& req, web::Response& res);
void recorderChannelsHandler(AppContext& app, web::Request& req, web::Response& res);
void recorderChannelSaveHandler(AppContext& app, web::Request& req, web::Response& res);
void cclayerGetHandler(AppContext& app, web::Request& req, web::Response& res);
void cclayerSaveHandler(AppContext& app, web::Request& req, web::Response& res);
void cclayerDeleteHandler(AppContext& app, web::Request& req, web::Response& res);
void ccformatGetHandler(AppContext& app, web::Request& req, web::Response& res);
void ccformatSaveHandler(AppContext& app, web::Request& req, web::Response& res);
void ccformatDeleteHandler(AppContext& app, web::Request& req, web::Response& res);
void ivrGetHandler(AppContext& app, web::Request& req, web::Response& res);
void ivrChannelSaveHandler(AppContext& app, web::Request& req, web::Response& res);
void ivrChannelDeleteHandler(AppContext& app, web::Request& req, web::Response& res);
void ivrDialInfoSaveHandler(AppContext& app, web::Request& req, web::Response& res);
void imsGetHandler(AppContext& app, web::Request& req, web::Response& res);
void imsSaveHandler(AppContext& app, web::Request& req, web::Response& res);
void dbadminTablesHandler(AppContext& app, web::Request& req, web::Response& res);
void dbadminBrowseHandler(AppContext& app, web::Request& req, web::Response& res);
void dbadminReprocessHandler(AppContext& app, web::Request& req, web::Response& res);
void dbadminClearCacheHandler(AppContext& app, web::Request& req, web::Response& res);
void dbadminUpdatePathHandler(AppContext& app, web::Request& req, web::Response& res);
// A name or parameter changed in this list must be changed in the definition as well, or callers
// compile against a function that the linker cannot find.
void dbadminCoHandler(AppContext& app, web::Request& req, web::Response& res);

}  // namespace vakor::settings
