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

// SQL Server's type for a parameter of this kind, as the statement's own parameter list declares
// it: BIGINT, FLOAT, BIT, DATETIME2(7), UNIQUEIDENTIFIER, VARBINARY(8000|MAX), and NVARCHAR(4000)
// for text (and NULL), NVARCHAR(MAX) past 4000 UTF-16 units. Texts are declared at these two
// sizes rather than their own length, so one statement keeps one cached plan.
std::string declaredType(const Param& param);
// "@p1 BIGINT, @p2 NVARCHAR(4000)": every given parameter, in order.
std::string parameterDeclarations(const Params& params);

// The statement as SQL Server runs it with each value sent once, however often the text names
// it: "EXEC sp_executesql N'<sql>', N'<declarations>', ?, ?" with one marker per parameter, in
// order. An error when the statement names a parameter beyond the list or cannot be read.
Result<std::string> executeSqlForm(std::string_view sql, const Params& params);
// The statement compiled but not run: its parameters declared, under SET NOEXEC ON.
std::string noExecBatch(std::string_view sql, const Params& params);

}  // namespace vakor::db::odbc
