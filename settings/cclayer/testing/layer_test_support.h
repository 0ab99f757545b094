// What the call-center input and pattern tests share: a schema database whose VakorFrameWork
// defines every layer parameter key, the handlers called on it as the administrator "admin",
// and readers of what is stored.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/app_context.h"
#include "server/db/testing/test_database.h"
#include "server/handler.h"

namespace vakor::cclayer::testing {

// The parameter keys, by the name the API gives them.
inline const std::map<std::string, std::string> kSerialKeys = {
    {"is_active", "f3ee8ae4-c905-4cce-89b7-a13f806b5d43"}, {"baud_rate", "572be68c-e540-4f19-9555-ab310297a0b3"},
    {"data_bit", "7b84c7cb-c804-45c9-8eb5-87aa2f4c7d72"},  {"parity", "950939d4-da2b-41c0-9f68-56d6837cca45"},
    {"stop_bit", "77e505f8-b8c3-4306-89be-f0dfff67d649"},  {"handshake", "67589098-c9a5-449d-a22f-c956f387dd2c"},
    {"rts", "464e5f23-b5ae-41f4-aa55-f6df71e8f149"},       {"dtr", "99f02f49-500d-4d2b-9a03-88d272b7e8f4"},
};
inline const std::map<std::string, std::string> kTcpKeys = {
    {"is_active", "f878b3b0-d4c4-4ec4-9d56-3c521e2ee6d5"},
    {"tcp_port", "8550bf24-628a-424e-b763-570ff662b617"},
    {"tcp_password", "164956ae-7302-496b-90b1-093defa2c551"},
};

struct Answer {
    int status = 0;
    nlohmann::json body;
};

class LayerDatabase {
public:
    LayerDatabase();

    db::testing::TestDatabase& test() { return test_; }
    db::Database& db() { return test_.db(); }
    const AppContext& app() const { return app_; }

    // Calls the handler with the body, query and path parameters; the answer's body parsed.
    Answer call(Handler handler, const std::string& body, std::vector<std::pair<std::string, std::string>> query = {},
                std::map<std::string, std::string> pathParams = {});

    // Runs statements directly on the file; fails the test when they fail.
    void run(const std::string& script);
    // The first value of the first row of the query; nullopt when there is no row.
    std::optional<nlohmann::json> scalar(const std::string& sql);
    std::int64_t count(const std::string& sql);

    // The stored parameters of a layer by API name (intValue, or strValue for the password).
    std::map<std::string, nlohmann::json> storedParams(const std::string& layer, bool tcp);

private:
    db::testing::TestDatabase test_;
    AppContext app_;
};

}  // namespace vakor::cclayer::testing
