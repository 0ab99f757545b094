// What the maintenance tests share: a database built from the schema, the handlers called on it
// as the signed-in administrator "admin", and reading the database back.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "server/app_context.h"
#include "server/db/testing/test_database.h"
#include "server/db/value_helpers.h"
#include "server/handler.h"
#include "server/web/request.h"
#include "server/web/response.h"

namespace vakor::maintenance::testing {

struct Answer {
    int status = 0;
    nlohmann::json body;
};

class MaintenanceDatabase {
public:
    MaintenanceDatabase() { app_.db = test_.handle(); }

    db::testing::TestDatabase& test() { return test_; }
    db::Database& db() { return test_.db(); }

    Answer call(Handler handler, const std::string& method, const std::string& body,
                std::vector<std::pair<std::string, std::string>> query = {}) {
        web::Request req;
        req.method = method;
        req.body = body;
        req.query = std::move(query);
        req.session.set("user_nickname", "admin");
        web::Response res;
        handler(app_, req, res);
        return Answer{res.status, nlohmann::json::parse(res.body, nullptr, false)};
    }

    // Runs statements in the engine's own dialect; fails the test when they fail.
    void run(const std::string& script) {
        Status done = test_.run(script);
        ASSERT_TRUE(done) << done.error().message << "\n" << script;
    }

    // The rows of a query, each value as text ("NULL" for NULL), joined by "|" per row.
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> lines;
        auto read = db().query(sql);
        EXPECT_TRUE(read) << sql << ": " << (read ? "" : read.error().message);
        if (!read) return lines;
        for (const auto& row : read->rows) {
            std::string line;
            for (std::size_t i = 0; i < row.size(); ++i) {
                line += (i ? "|" : "") + (db::isNull(row[i]) ? std::string("NULL") : db::toString(row[i]));
            }
            lines.push_back(line);
        }
        return lines;
    }

private:
    db::testing::TestDatabase test_;
    AppContext app_;
};

}  // namespace vakor::maintenance::testing
