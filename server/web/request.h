// One HTTP request as feature code sees it. Built by the HTTP module; no Beast or Asio type
// appears here.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/web/session.h"

namespace vakor::web {

struct Request {
    std::string method;  // upper case, "GET"
    std::string path;    // decoded path without the query string
    std::string target;  // the request target as sent
    std::map<std::string, std::string> pathParams;           // ":id" -> "id", "*filepath" -> "filepath"
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string peerAddress;  // the TCP peer's IP address, without the port
    Session session;

    // First value of a query parameter; nullopt when absent.
    std::optional<std::string> queryValue(std::string_view name) const;
    // First value of a header, by case-insensitive name.
    std::optional<std::string> header(std::string_view name) const;
    std::string pathParam(const std::string& name) const;
};

}  // namespace vakor::web
