#include "server/web/paging.h"

#include <algorithm>

#include "server/core/integers.h"
#include "server/web/json_body.h"

namespace vakor::web {

Page clampPage(std::int64_t number, std::int64_t perPage, const PageRules& rules) {
    Page page;
    page.number = std::clamp<std::int64_t>(number, 1, kMaxPage);
    page.perPage = perPage < 1 ? rules.defaultPerPage : std::min(perPage, rules.maxPerPage);
    return page;
}

Page pageFromQuery(const Request& req, const PageRules& rules) {
    return clampPage(queryInteger(req, "page", 1), queryInteger(req, "per_page", rules.defaultPerPage), rules);
}

Page pageFromBody(const nlohmann::json& body, const PageRules& rules) {
    return clampPage(lenientInteger(body, "page", kMaxPage).value_or(1),
                     lenientInteger(body, "per_page", kMaxPage).value_or(rules.defaultPerPage), rules);
}

std::int64_t queryInteger(const Request& req, std::string_view name, std::int64_t fallback) {
    auto value = req.queryValue(name);
    if (!value) return fallback;
    return std::clamp<std::int64_t>(parseDecimalInteger(*value).value_or(0), -kMaxPage, kMaxPage);
}

}  // namespace vakor::web
