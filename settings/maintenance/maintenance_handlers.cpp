// Placeholders: these routes answer 501 until the area is built.
#include "settings/maintenance/maintenance_handlers.h"

namespace vakor::maintenance {

void dbadminTablesHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void dbadminBrowseHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void dbadminReprocessHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void dbadminClearCacheHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void dbadminUpdatePathHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void dbadminCoHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }

}  // namespace vakor::maintenance
