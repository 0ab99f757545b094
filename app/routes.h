// The complete route table: every path of the system, its guards and its handler.
#pragma once

#include "server/app_context.h"
#include "server/web/router.h"

namespace vakor {

web::Router buildRouter(const AppContext& app);

}  // namespace vakor
