/*
 * Joins the collected assignments into one UPDATE statement whose key parameter follows theirs.
 */
#include "server/db/column_update.h"

namespace vakor::db {

Statement ColumnUpdate::statement(Param key) const {
    // The parameters are copied, so adding the key leaves this object unchanged for another call.
    Statement statement{"UPDATE " + table_ + " SET ", params_};
    for (std::size_t i = 0; i < assignments_.size(); ++i) {
        if (i > 0) statement.sql += ", ";
        statement.sql += assignments_[i];
    }
    statement.sql += " WHERE " + keyColumn_ + " = " + addParam(statement.params, std::move(key));
    return statement;
}

}  // namespace vakor::db
