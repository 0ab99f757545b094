// Building statement texts with numbered parameters. Every statement of the system is written in
// the SQL Server dialect with @p1, @p2, ...; these helpers number the parameters as values are
// added, so a builder never counts by hand. The only variable parts of a text are names that
// passed a fixed pattern (see table_name.h), column names and directions from fixed lists in the
// code, placeholder lists and digits made from parsed values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/db/value.h"

namespace vakor::db {

struct Statement {
    std::string sql;
    Params params;  // @p1 is params[0]
};

// Adds a value to the parameters and gives its marker, "@p<n>" with n its position from 1.
std::string addParam(Params& params, Param value);

// "@p<first>, @p<first+1>, ..." for `count` parameters, for an IN list.
std::string placeholderList(std::size_t first, std::size_t count);

struct WhereClause {
    std::string text;  // empty, or "WHERE ..."
    Params params;     // @p1 is params[0]
};

// Collects conditions joined by AND and numbers their parameters in the order they are added.
class WhereBuilder {
public:
    // The parameters continue after those already given (a statement's earlier values).
    explicit WhereBuilder(Params params = {}) { clause_.params = std::move(params); }

    std::string add(Param value) { return addParam(clause_.params, std::move(value)); }
    void condition(std::string text) { conditions_.push_back(std::move(text)); }
    bool empty() const { return conditions_.empty(); }

    WhereClause finish() &&;

private:
    WhereClause clause_;
    std::vector<std::string> conditions_;
};

// Appends "OFFSET @pN ROWS FETCH NEXT @pN+1 ROWS ONLY" with the next two parameter numbers, whose
// values are `offset` and `count`.
void appendPaging(Statement& statement, std::int64_t offset, std::int64_t count);

// A text as a SQL string literal, quotes doubled. Only for names the code made or checked; every
// value from a request travels as a parameter.
std::string textLiteral(std::string_view text);

}  // namespace vakor::db
