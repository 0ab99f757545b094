/*
 * Gives the layer tests a database, a way to call handlers on it and readers that look past the
 * handlers at the stored rows. The constructor has to define the parameter keys first; after that
 * a test calls a handler and compares its answer with what scalar, count or storedParams finds.
 */
#include "settings/cclayer/testing/layer_test_support.h"

#include <gtest/gtest.h>

#include "server/db/value_helpers.h"
#include "server/web/response.h"

namespace vakor::cclayer::testing {
namespace {

// NULL becomes JSON null and integers stay numbers; values of any other type are compared as text.
nlohmann::json toJson(const db::Value& value) {
    if (db::isNull(value)) return nullptr;
    if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
    return db::toString(value);
}

}  // namespace

LayerDatabase::LayerDatabase() {
    app_.db = test_.handle();
    std::string script;
    for (const auto* keys : {&kSerialKeys, &kTcpKeys}) {
        for (const auto& [name, key] : *keys) {
            script += "INSERT INTO VakorFrameWork (VF_Id, Data) VALUES ('" + key + "', 'label of " + name + "');";
        }
    }
    Status done = test_.run(script);
    // Thrown because the ASSERT macros of GoogleTest return from the function, which a constructor
    // does not allow.
    if (!done) throw std::runtime_error(done.error().message);
}

Answer LayerDatabase::call(Handler handler, const std::string& body, std::vector<std::pair<std::string, std::string>> query,
                           std::map<std::string, std::string> pathParams) {
    web::Request req;
    // The method follows from the body alone, so a POST without a body cannot be made through this
    // helper.
    req.method = body.empty() ? "GET" : "POST";
    req.body = body;
    req.query = std::move(query);
    req.pathParams = std::move(pathParams);
    req.session.set("user_nickname", "admin");
    web::Response res;
    handler(app_, req, res);
    // Parsing without exceptions: a body that is not JSON gives a discarded value, and the test
    // can still check the status.
    return Answer{res.status, nlohmann::json::parse(res.body, nullptr, false)};
}

void LayerDatabase::run(const std::string& script) {
    Status done = test_.run(script);
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(done) << done.error().message << "\n" << script;
}

std::optional<nlohmann::json> LayerDatabase::scalar(const std::string& sql) {
    auto rows = db().query(sql);
    EXPECT_TRUE(rows) << rows.error().message << "\n" << sql;
    if (!rows || rows->rows.empty()) return std::nullopt;
    return toJson(rows->rows.front().front());
}

std::int64_t LayerDatabase::count(const std::string& sql) {
    auto value = scalar(sql);
    // No row, NULL or a value that is not an integer gives -1, which no real count equals.
    return value && value->is_number_integer() ? value->get<std::int64_t>() : -1;
}

std::map<std::string, nlohmann::json> LayerDatabase::storedParams(const std::string& layer, bool tcp) {
    std::map<std::string, nlohmann::json> stored;
    for (const auto& [name, key] : tcp ? kTcpKeys : kSerialKeys) {
        const char* column = name == "tcp_password" ? "strValue" : "intValue";
        auto rows = db().query(std::string("SELECT ") + column +
                                   ", Sequence FROM VF_GeneralSetting WHERE VFPointer = @p1 AND RecordIdPointer = @p2",
                               {db::guidParam(key), db::guidParam(layer)});
        EXPECT_TRUE(rows) << rows.error().message;
        // A parameter without a row is left out of the map, so tests can tell it from one stored
        // as NULL.
        if (!rows || rows->rows.empty()) continue;
        EXPECT_EQ(rows->rows.size(), 1u) << name;
        EXPECT_EQ(db::toInt(rows->rows.front()[1]), 1) << name << ": Sequence";
        stored[name] = toJson(rows->rows.front().front());
    }
    return stored;
}

}  // namespace vakor::cclayer::testing
