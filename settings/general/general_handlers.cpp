// Placeholders: these routes answer 501 until the area is built.
#include "settings/general/general_handlers.h"

namespace vakor::general_settings {

void settingsGetHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void settingsSaveHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void settingsVerifyHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }

}  // namespace vakor::general_settings
