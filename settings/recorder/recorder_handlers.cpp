// Placeholders: these routes answer 501 until the area is built.
#include "settings/recorder/recorder_handlers.h"

namespace vakor::recorder {

void recorderGetHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void recorderSaveHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void recorderDeleteServerHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void recorderSavePathHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void recorderDeletePathHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void recorderChannelsHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void recorderChannelSaveHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }

}  // namespace vakor::recorder
