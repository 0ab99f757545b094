// Placeholders: these routes answer 501 until the area is built.
#include "settings/cclayer/cclayer_handlers.h"

namespace vakor::cclayer {

void cclayerGetHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void cclayerSaveHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void cclayerDeleteHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }

}  // namespace vakor::cclayer
