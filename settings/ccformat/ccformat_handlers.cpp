// Placeholders: these routes answer 501 until the area is built.
#include "settings/ccformat/ccformat_handlers.h"

namespace vakor::ccformat {

void ccformatGetHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void ccformatSaveHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void ccformatDeleteHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }

}  // namespace vakor::ccformat
