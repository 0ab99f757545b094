/*
 * Runs the caller's work between begin and commit; a failing rollback is ignored, so the caller
 * gets the error that came first.
 */
#include "server/db/transaction_scope.h"

namespace vakor::db {

Status inTransaction(Database& db, const std::function<Status(Execer&)>& work) {
    auto tx = db.begin();
    if (!tx) return wrap("begin transaction", tx.error());
    if (auto done = work(**tx); !done) {
        (void)(*tx)->rollback();
        return done;
    }
    if (auto committed = (*tx)->commit(); !committed) {
        (void)(*tx)->rollback();
        return wrap("commit", committed.error());
    }
    return {};
}

}  // namespace vakor::db
