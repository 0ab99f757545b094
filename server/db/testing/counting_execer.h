// A test-side decorator of db::Execer: every statement goes through to the wrapped Execer and is
// recorded with its parameter count and what came back, so a test can tell which statements a
// function ran (which way a search went, how many times a cache reloaded). An optional hook runs
// before each statement, so a test can hold a statement until other threads have arrived.
//
//   db::testing::CountingExecer counted(t.db());
//   auto page = calls::searchTables(counted, 1, 40, filters);
//   EXPECT_EQ(counted.count([](const auto& s) { return s.hasColumn("TotalCnt"); }), 1);
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/db/database.h"

namespace vakor::db::testing {

struct RecordedStatement {
    std::string sql;
    std::size_t params = 0;
    bool failed = false;
    std::vector<std::string> columns;  // of a query's result; empty for exec and failures
    std::size_t rows = 0;              // rows a query read, or rows exec affected

    bool hasColumn(std::string_view name) const;
};

class CountingExecer : public Execer {
public:
    using Hook = std::function<void(const std::string& sql)>;

    explicit CountingExecer(Execer& inner, Hook beforeEach = {}) : inner_(inner), beforeEach_(std::move(beforeEach)) {}

    Result<std::int64_t> exec(const std::string& sql, const Params& params = {},
                              TimeLimit limit = TimeLimit::Default) override;
    Result<Rows> query(const std::string& sql, const Params& params = {},
                       TimeLimit limit = TimeLimit::Default) override;

    // What ran since the start or the last clear, in order.
    std::vector<RecordedStatement> statements() const;
    std::size_t count(const std::function<bool(const RecordedStatement&)>& which) const;
    void clear();

private:
    void record(RecordedStatement statement);

    Execer& inner_;
    Hook beforeEach_;
    mutable std::mutex mutex_;
    std::vector<RecordedStatement> statements_;
};

}  // namespace vakor::db::testing
