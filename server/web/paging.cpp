/*
 * Turns the page and page size a client sent, in a query string or a JSON body, into a Page that
 * keeps the route's rules. Both readers end in clampPage, so they may hand it 0, negative or very
 * large numbers and leave the choice of a default to it.
 */
#include "server/web/paging.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "server/core/integers.h"
#include "server/web/json_body.h"

namespace vakor::web {

Page clampPage(std::int64_t number, std::int64_t perPage, const PageRules& rules) {
    Page page;
    page.number = std::clamp<std::int64_t>(number, 1, kMaxPage);
    // The default is not cut to maxPerPage here, so the rules must hold one that is already in
    // range.
    page.perPage = perPage < 1 ? rules.defaultPerPage : std::min(perPage, rules.maxPerPage);
    return page;
}

Page pageFromQuery(const Request& req, const PageRules& rules) {
    return clampPage(queryInteger(req, "page", 1), queryInteger(req, "per_page", rules.defaultPerPage), rules);
}

namespace {

// 2^63 as a double: the first whole number that no longer fits a signed 64-bit integer.
constexpr double kInt64Limit = 9223372036854775808.0;

bool beyondInt64(const nlohmann::json& body, std::string_view key) {
    if (!body.is_object()) return false;
    auto it = body.find(key);
    if (it == body.end() || !it->is_number()) return false;
    // Compared as integers, because 9223372036854775807 still fits but as a double would round up
    // to 2^63 and count as beyond.
    if (it->is_number_unsigned()) return it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX);
    double value = std::trunc(it->get<double>());
    // The lower test is strict since -2^63 itself fits in 64 bits, while +2^63 does not.
    return value >= kInt64Limit || value < -kInt64Limit;
}

std::optional<std::int64_t> bodyInteger(const nlohmann::json& body, std::string_view key, HugeNumber huge) {
    if (huge == HugeNumber::Absent && beyondInt64(body, key)) return std::nullopt;
    return lenientInteger(body, key, kMaxPage);
}

}  // namespace

Page pageFromBody(const nlohmann::json& body, const PageRules& rules, HugeNumber huge) {
    return clampPage(bodyInteger(body, "page", huge).value_or(1),
                     bodyInteger(body, "per_page", huge).value_or(rules.defaultPerPage), rules);
}

std::int64_t queryInteger(const Request& req, std::string_view name, std::int64_t fallback) {
    auto value = req.queryValue(name);
    if (!value) return fallback;
    return std::clamp<std::int64_t>(parseDecimalInteger(*value).value_or(0), -kMaxPage, kMaxPage);
}

}  // namespace vakor::web
