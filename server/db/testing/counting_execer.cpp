/*
 * Passes each statement to the wrapped Execer and then records its outcome, returning the inner
 * result unchanged. The mutex guards only the record list, so statements from several threads can
 * overlap, and the list follows the order in which they were recorded after finishing.
 */
#include "server/db/testing/counting_execer.h"

#include <algorithm>

namespace vakor::db::testing {

bool RecordedStatement::hasColumn(std::string_view name) const {
    return std::find(columns.begin(), columns.end(), name) != columns.end();
}

Result<std::int64_t> CountingExecer::exec(const std::string& sql, const Params& params, TimeLimit limit) {
    // Runs without the mutex held, so a hook that blocks here does not stop other threads from
    // running or recording.
    if (beforeEach_) beforeEach_(sql);
    auto done = inner_.exec(sql, params, limit);
    record({sql, params.size(), !done.ok(), {}, done.ok() ? static_cast<std::size_t>(*done) : 0});
    return done;
}

Result<Rows> CountingExecer::query(const std::string& sql, const Params& params, TimeLimit limit) {
    if (beforeEach_) beforeEach_(sql);
    auto rows = inner_.query(sql, params, limit);
    RecordedStatement statement{sql, params.size(), !rows.ok(), {}, 0};
    if (rows.ok()) {
        statement.columns = rows->columns;
        statement.rows = rows->rows.size();
    }
    record(std::move(statement));
    return rows;
}

std::vector<RecordedStatement> CountingExecer::statements() const {
    std::lock_guard lock(mutex_);
    return statements_;
}

std::size_t CountingExecer::count(const std::function<bool(const RecordedStatement&)>& which) const {
    std::lock_guard lock(mutex_);
    // The predicate runs under the lock and must not call back into this object, as the mutex is
    // not recursive.
    return static_cast<std::size_t>(std::count_if(statements_.begin(), statements_.end(), which));
}

void CountingExecer::clear() {
    std::lock_guard lock(mutex_);
    statements_.clear();
}

void CountingExecer::record(RecordedStatement statement) {
    std::lock_guard lock(mutex_);
    statements_.push_back(std::move(statement));
}

}  // namespace vakor::db::testing
