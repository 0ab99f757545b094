// Running several statements as one change: all of them or none.
#pragma once

#include <functional>
#include <optional>
#include <memory>

#include "server/core/result.h"
#include "server/db/database.h"

namespace vakor::db {

// Begins a transaction, runs `work` on it and commits. When `work` fails, or the commit does,
// the transaction is rolled back and the error comes back; nothing of the work remains.
Status inTransaction(Database& db, const std::function<Status(Execer&)>& work);

// The same for work that gives a value, which comes back only after the commit succeeded.
template <typename T>
Result<T> inTransaction(Database& db, const std::function<Result<T>(Execer&)>& work) {
    std::optional<T> value;
    Status done = inTransaction(db, [&](Execer& tx) -> Status {
        auto result = work(tx);
        if (!result) return result.error();
        value = std::move(*result);
        return {};
    });
    if (!done) return done.error();
    return std::move(*value);
}

}  // namespace vakor::db
