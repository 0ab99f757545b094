// A fresh recorder database for a test: a SQLite file built from db/schema.sql in a temporary
// directory of its own, opened through the real database handle, removed when the test ends.
// The schema holds the call table OfflineCallInfo and the call-center table
// CallCenterMessage_1; further ones are made from them with addCallTable/addCallCenterTable.
#pragma once

#include <memory>
#include <string>

#include "server/core/result.h"
#include "server/db/database.h"

namespace vakor::db::testing {

class TestDatabase {
public:
    // Throws std::runtime_error when the database cannot be built: a test cannot go on.
    explicit TestDatabase(PoolLimits limits = {});
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    Database& db() { return *db_; }
    std::shared_ptr<Database> handle() const { return db_; }
    const std::string& directory() const { return directory_; }
    const std::string& path() const { return path_; }

    // Runs statements in the engine's own dialect directly on the file (seeding, DROP TABLE,
    // views), outside the rewriting the handle does.
    Status run(const std::string& script);
    // Another table like OfflineCallInfo / CallCenterMessage_1, with the same indexes.
    Status addCallTable(const std::string& name);
    Status addCallCenterTable(const std::string& name);

private:
    std::string directory_;
    std::string path_;
    std::shared_ptr<Database> db_;
};

}  // namespace vakor::db::testing
