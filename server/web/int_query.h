// Reading an integer query parameter the lenient way list pages expect.
#pragma once

#include <cstdint>
#include <string_view>

#include "server/web/request.h"

namespace vakor::web {

// The default when the parameter is absent or empty; otherwise the decimal integer at the
// start of its value, as scanf's "%d" reads it: leading white space skipped, an optional sign,
// digits, and whatever follows ignored ("25abc" gives 25). No digits, or a value beyond 64
// bits, gives the default.
std::int64_t intQuery(const Request& request, std::string_view name, std::int64_t defaultValue);

}  // namespace vakor::web
