// GET /static/*filepath: files of the compiled-in static/ folder with a content type chosen by
// the file name's ending.
#pragma once

#include <string>
#include <string_view>

#include "server/web/request.h"
#include "server/web/response.h"

namespace vakor::web {

std::string contentTypeFor(std::string_view fileName);
void serveStatic(const Request& req, Response& res);

}  // namespace vakor::web
