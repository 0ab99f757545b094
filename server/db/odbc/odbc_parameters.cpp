/*
 * Rewrites SQL that names its parameters @pN into the forms sent through ODBC. One route goes
 * through toPositional and orderParameters, which give a text with "?" markers and a value list to
 * match, a value being repeated when its parameter is named twice. The other, executeSqlForm,
 * keeps the @pN names and declares them, so each value needs one marker; it runs the first route
 * only to catch bad input. Both declaring forms take their types from declaredType, through
 * parameterDeclarations. Nothing here talks to a driver or keeps state between calls.
 */
#include "server/db/odbc/odbc_parameters.h"

#include <type_traits>

#include "server/db/odbc/odbc_text.h"
#include "server/db/sql_lexer.h"

namespace vakor::db::odbc {
namespace {

// SQL Server's limits of a sized NVARCHAR and VARBINARY; longer values are declared (MAX).
constexpr std::size_t kMaxSizedTextUnits = 4000;
constexpr std::size_t kMaxSizedBinaryBytes = 8000;

// A Unicode literal holding `text`: quotes doubled.
std::string unicodeLiteral(std::string_view text) {
    // The result goes inside another statement, where a lone quote would end the literal early:
    // it's becomes N'it''s'.
    std::string literal = "N'";
    for (char c : text) {
        literal += c;
        if (c == '\'') literal += '\'';
    }
    return literal + "'";
}

}  // namespace

Result<PositionalStatement> toPositional(std::string_view sql) {
    auto tokens = sql::tokenize(sql);
    if (!tokens) return tokens.error();
    PositionalStatement statement;
    statement.sql.reserve(sql.size());
    // Working on tokens keeps an @p1 inside a string, a bracketed name or a comment as it is.
    // Other tokens are copied unchanged, spacing included, so only the markers differ from the
    // input.
    for (const auto& token : *tokens) {
        int number = sql::parameterNumber(token);
        if (number > 0) {
            statement.sql += '?';
            statement.parameterNumbers.push_back(number);
        } else {
            statement.sql += token.text;
        }
    }
    return statement;
}

Result<Params> orderParameters(const PositionalStatement& statement, const Params& params) {
    Params ordered;
    ordered.reserve(statement.parameterNumbers.size());
    for (int number : statement.parameterNumbers) {
        // Numbers from toPositional are at least 1, so number - 1 below cannot go negative. With
        // two values given, @p3 fails here (3 > 2) while @p2 takes index 1.
        if (static_cast<std::size_t>(number) > params.size()) {
            return Error{"statement uses @p" + std::to_string(number) + " but " + std::to_string(params.size()) +
                         " parameters were given"};
        }
        ordered.push_back(params[static_cast<std::size_t>(number - 1)]);
    }
    return ordered;
}

std::string declaredType(const Param& param) {
    return std::visit(
        [](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::int64_t>) {
                return "BIGINT";
            } else if constexpr (std::is_same_v<T, double>) {
                return "FLOAT";
            } else if constexpr (std::is_same_v<T, bool>) {
                return "BIT";
            } else if constexpr (std::is_same_v<T, DateTime>) {
                return "DATETIME2(7)";
            } else if constexpr (std::is_same_v<T, GuidParam>) {
                return "UNIQUEIDENTIFIER";
            } else if constexpr (std::is_same_v<T, Bytes>) {
                return value.data.size() > kMaxSizedBinaryBytes ? "VARBINARY(MAX)" : "VARBINARY(8000)";
            } else if constexpr (std::is_same_v<T, std::string>) {
                // The limit counts UTF-16 units, not UTF-8 bytes, so the text is converted just to
                // be measured.
                return toWide(value).size() > kMaxSizedTextUnits ? "NVARCHAR(MAX)" : "NVARCHAR(4000)";
            } else {
                return "NVARCHAR(4000)";  // NULL: converts to whatever it meets
            }
        },
        param);
}

std::string parameterDeclarations(const Params& params) {
    std::string text;
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i > 0) text += ", ";
        text += "@p" + std::to_string(i + 1) + " " + declaredType(params[i]);
    }
    return text;
}

Result<std::string> executeSqlForm(std::string_view sql, const Params& params) {
    auto positional = toPositional(sql);
    if (!positional) return positional.error();
    // Only the check matters here: the ordered list is dropped, because the caller's own list
    // already matches the markers added below.
    auto ordered = orderParameters(*positional, params);
    if (!ordered) return ordered.error();
    std::string text = "EXEC sp_executesql " + unicodeLiteral(sql) + ", " + unicodeLiteral(parameterDeclarations(params));
    for (std::size_t i = 0; i < params.size(); ++i) text += ", ?";
    return text;
}

std::string noExecBatch(std::string_view sql, const Params& params) {
    std::string batch = "SET NOEXEC ON;\n";
    // DECLARE with no variables is a syntax error, so an empty list leaves the line out.
    if (!params.empty()) batch += "DECLARE " + parameterDeclarations(params) + ";\n";
    // The newline before the semicolon ends a trailing "--" comment, which would otherwise swallow
    // SET NOEXEC OFF and leave the connection not executing.
    return batch + std::string(sql) + "\n;SET NOEXEC OFF;";
}

}  // namespace vakor::db::odbc
