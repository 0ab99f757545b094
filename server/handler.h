// The shape of every request handler and guard of the route table.
#pragma once

#include "server/app_context.h"
#include "server/web/request.h"
#include "server/web/response.h"

namespace vakor {

using Handler = void (*)(const AppContext&, web::Request&, web::Response&);
// A guard lets the request go on (true) or has answered it (false).
using Guard = bool (*)(const AppContext&, web::Request&, web::Response&);

// The answer of a route whose feature is not built yet: 501 with a JSON error.
void notImplemented(const AppContext&, web::Request&, web::Response& res);

}  // namespace vakor
