// The connection test behind each server's "test" button: does the configured host's name
// resolve, and does its expected TCP port accept a connection, seen from this web server. It
// logs nothing, stores nothing, and sends nothing over the connection it opens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/db/database.h"

namespace vakor::general_settings {

// What a test found, as the page shows it.
struct CheckAnswer {
    bool ok = false;  // the port accepted the connection
    std::string scope;
    std::string server;            // the host tested; empty when none was found
    std::vector<std::string> ips;  // every address the host resolved to
    std::int64_t port = 0;         // 0 when the test did not get that far
    bool portOpen = false;
    std::string message;
};

// A test that cannot be run as asked: the request names no record or an unknown scope.
struct CheckRefusal {
    std::string message;
};

// Tests the host of a scope: archive, vakor or sql (the general settings' server names),
// recorder (a recorder server, by `id`) or layer (a TCP call-center input, by `id`). Gives a
// refusal for a request that cannot be served; every other outcome, a failed one included, is
// an answer.
std::variant<CheckAnswer, CheckRefusal> checkConnection(db::Execer& db, std::string_view scope, std::string_view id);

nlohmann::ordered_json toJson(const CheckAnswer& answer);
nlohmann::ordered_json toJson(const CheckRefusal& refusal);

}  // namespace vakor::general_settings
