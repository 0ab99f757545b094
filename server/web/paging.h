// The page and page size of a paged list, read and clamped one way for every route. Each route
// gives its own default and largest page size; a page below 1 is page 1, a page size below 1 is
// the default, one above the largest is the largest, and pages are held below kMaxPage so that
// offsets never overflow.
#pragma once

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/web/request.h"

namespace vakor::web {

// Pages beyond this are answered like any page past the end.
inline constexpr std::int64_t kMaxPage = 1'000'000'000;

struct PageRules {
    std::int64_t defaultPerPage;
    std::int64_t maxPerPage;
};

struct Page {
    std::int64_t number = 1;    // from 1
    std::int64_t perPage = 1;   // from 1 to the route's largest
    // Rows before this page: (number - 1) * perPage.
    std::int64_t offset() const { return (number - 1) * perPage; }
};

Page clampPage(std::int64_t number, std::int64_t perPage, const PageRules& rules);

// `page` and `per_page` of the query string, read with queryInteger: missing ones give 1 and the
// default, unreadable ones 0 (which the clamp then turns into 1 and the default).
Page pageFromQuery(const Request& req, const PageRules& rules);

// What a `page` or `per_page` number beyond the 64-bit integer range (1e300) means to a route:
// the nearest limit (a page past the end), or a member left out.
enum class HugeNumber { Clamped, Absent };

// `page` and `per_page` of a JSON body: numbers cut toward zero; members that are absent or not
// numbers give 1 and the default.
Page pageFromBody(const nlohmann::json& body, const PageRules& rules, HugeNumber huge = HugeNumber::Clamped);

// An integer query parameter read strictly (sign and digits only, see parseDecimalInteger):
// `fallback` when absent, 0 when it does not read, held within ±kMaxPage.
std::int64_t queryInteger(const Request& req, std::string_view name, std::int64_t fallback);

}  // namespace vakor::web
