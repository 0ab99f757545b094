// Placeholders: these routes answer 501 until the area is built.
#include "settings/ims/ims_handlers.h"

namespace vakor::ims {

void imsGetHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void imsSaveHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }

}  // namespace vakor::ims
