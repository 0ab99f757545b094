// ODBC knows only positional "?" markers. Statements name their parameters @p1, @p2, ..., and
// may use one twice or out of order; this turns them into markers and lists, for each marker,
// which parameter it takes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server/core/result.h"
#include "server/db/value.h"

namespace vakor::db::odbc {

struct PositionalStatement {
    std::string sql;
    std::vector<int> parameterNumbers;  // for each "?" in order, the N of its @pN
};

// Fails on SQL the lexer cannot read (an unterminated literal).
Result<PositionalStatement> toPositional(std::string_view sql);

// The parameters in marker order; an error naming the first @pN beyond the given list.
Result<Params> orderParameters(const PositionalStatement& statement, const Params& params);

}  // namespace vakor::db::odbc
