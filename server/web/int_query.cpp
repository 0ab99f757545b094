#include "server/web/int_query.h"

#include <charconv>
#include <string>

namespace vakor::web {
namespace {

bool isScanSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::int64_t intQuery(const Request& request, std::string_view name, std::int64_t defaultValue) {
    auto value = request.queryValue(name);
    if (!value || value->empty()) return defaultValue;
    std::string_view text = *value;
    while (!text.empty() && isScanSpace(text.front())) text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0) return defaultValue;
    std::string number = (negative ? "-" : "") + std::string(text.substr(0, digits));
    std::int64_t parsed = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed);
    if (error != std::errc() || end != number.data() + number.size()) return defaultValue;
    return parsed;
}

}  // namespace vakor::web
