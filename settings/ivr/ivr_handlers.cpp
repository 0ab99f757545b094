// Placeholders: these routes answer 501 until the area is built.
#include "settings/ivr/ivr_handlers.h"

namespace vakor::ivr {

void ivrGetHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void ivrChannelSaveHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void ivrChannelDeleteHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void ivrDialInfoSaveHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }

}  // namespace vakor::ivr
