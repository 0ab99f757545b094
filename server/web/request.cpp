/*
 * Looks up the parts of a request, returning copies: query names must match exactly, header names
 * in either case, and the first match wins when a name is repeated. A missing path parameter reads
 * as an empty string, so callers cannot tell it from an empty one.
 */
#include "server/web/request.h"

#include "server/core/strings.h"

namespace vakor::web {

std::optional<std::string> Request::queryValue(std::string_view name) const {
    for (const auto& [key, value] : query) {
        if (key == name) return value;
    }
    return std::nullopt;
}

std::optional<std::string> Request::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (iequals(key, name)) return value;
    }
    return std::nullopt;
}

std::string Request::pathParam(const std::string& name) const {
    auto it = pathParams.find(name);
    return it == pathParams.end() ? std::string() : it->second;
}

}  // namespace vakor::web
