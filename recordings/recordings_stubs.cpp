// Placeholders: these routes answer 501 until their feature is built.
#include "recordings/audio_handlers.h"

namespace vakor::recordings {

void audioStreamHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void audioCheckHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }
void audioCheckBatchHandler(AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }

}  // namespace vakor::recordings
