/*
 * Builds a SQLite file from the schema in a new temporary directory, then opens it through
 * Database. Scripts run on a short-lived connection of their own beside that handle, so they share
 * the file with it but not its connections.
 */
#include "server/db/testing/test_database.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "db/schema.h"

namespace vakor::db::testing {
namespace {

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

Status runScript(const std::string& path, const std::string& script, bool create) {
    sqlite3* raw = nullptr;
    int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // Owned before the result is checked, because SQLite can hand back a handle even when opening
    // fails, and it must still be closed.
    std::unique_ptr<sqlite3, Closer> db(raw);
    if (rc != SQLITE_OK) return Error{"open " + path + ": " + sqlite3_errstr(rc)};
    // Waits up to 5000 ms for a lock that another connection to the file holds.
    sqlite3_busy_timeout(db.get(), 5000);
    char* message = nullptr;
    rc = sqlite3_exec(db.get(), script.c_str(), nullptr, nullptr, &message);
    // SQLite allocates the message, so it has to go back through sqlite3_free.
    std::unique_ptr<char, decltype(&sqlite3_free)> owned(message, &sqlite3_free);
    if (rc != SQLITE_OK) return Error{message ? message : sqlite3_errstr(rc)};
    return {};
}

}  // namespace

TestDatabase::TestDatabase(PoolLimits limits) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vakor-db-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` holds the real directory name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary directory");
    directory_ = pattern;
    path_ = (std::filesystem::path(directory_) / "recorder.db").string();
    // The journal mode comes before BEGIN because SQLite cannot switch to WAL inside a
    // transaction.
    Status built = runScript(path_, "PRAGMA journal_mode=WAL; BEGIN;\n" + std::string(schema::schemaSql()) + "\nCOMMIT;", true);
    if (!built) throw std::runtime_error("build test database: " + built.error().message);
    auto opened = Database::open(ConnectionSettings{.dataSource = "sqlite:" + path_, .catalog = "Vakor", .userId = "test"}, limits);
    if (!opened) throw std::runtime_error("open test database: " + opened.error().message);
    db_ = *opened;
}

TestDatabase::~TestDatabase() {
    // Gives up this object's share of the handle before its files are removed; copies from
    // handle() should be gone by then too.
    db_.reset();
    // The error_code overload reports a failed removal without throwing from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

Status TestDatabase::run(const std::string& script) { return runScript(path_, script, false); }

Status TestDatabase::addCallTable(const std::string& name) {
    return run(schema::tableLikeSql(schema::kCallTableTemplate, name));
}

Status TestDatabase::addCallCenterTable(const std::string& name) {
    return run(schema::tableLikeSql(schema::kCallCenterTableTemplate, name));
}

}  // namespace vakor::db::testing
