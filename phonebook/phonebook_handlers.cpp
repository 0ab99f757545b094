// Placeholders: these routes answer 501 until the feature is built.
#include "phonebook/phonebook_handlers.h"

namespace vakor::phonebook {

void phoneBookListHandler(const AppContext& app, web::Request& req, web::Response& res) { notImplemented(app, req, res); }

}  // namespace vakor::phonebook
