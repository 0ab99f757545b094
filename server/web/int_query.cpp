/*
 * Reads one query parameter as an integer. Every failure ends in the caller's default, and no
 * range is enforced here.
 */
#include "server/web/int_query.h"

#include "server/core/integers.h"

namespace vakor::web {

std::int64_t intQuery(const Request& request, std::string_view name, std::int64_t defaultValue) {
    auto value = request.queryValue(name);
    if (!value || value->empty()) return defaultValue;
    return parseLeadingInteger(*value).value_or(defaultValue);
}

}  // namespace vakor::web
