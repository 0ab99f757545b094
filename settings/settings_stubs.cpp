// Placeholders: these routes answer 501 until their feature is built.
#include "settings/settings_handlers.h"

namespace vakor::settings {

// Each function here hands its three arguments straight to notImplemented and does nothing else,
// so no request field is read and no setting is looked up in these bodies. When a feature gets its
// real handler in another source file, its line here must go in the same change: two definitions
// of one function break the one-definition rule and normally stop the link.
void settingsGetHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void settingsSaveHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void settingsVerifyHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
// The recorder routes answer the same way although recorder_store.cpp already has the statements
// for this area; none of its functions is called from here.
void recorderGetHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void recorderSaveHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
// Nothing is deleted by this call, and the check for calls that still refer to the server does not
// run either.
void recorderDeleteServerHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void recorderSavePathHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void recorderDeletePathHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void recorderChannelsHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void recorderChannelSaveHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
// These definitions must stay inside vakor::settings with exactly the declared parameters. A
// different parameter list would compile as a separate overload and leave the declared function
// without a body.
void cclayerGetHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void cclayerSaveHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void cclayerDeleteHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void ccformatGetHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void ccformatSaveHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void ccformatDeleteHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void ivrGetHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void ivrChannelSaveHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void ivrChannelDeleteHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void ivrDialInfoSaveHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void imsGetHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void imsSaveHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
// The maintenance routes touch no table or cache here, whatever the request asks for.
void dbadminTablesHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void dbadminBrowseHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void dbadminReprocessHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void dbadminClearCacheHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void dbadminUpdatePathHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void dbadminCoHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }

}  // namespace vakor::settings
