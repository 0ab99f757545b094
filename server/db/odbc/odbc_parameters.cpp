#include "server/db/odbc/odbc_parameters.h"

#include "server/db/sql_lexer.h"

namespace vakor::db::odbc {

Result<PositionalStatement> toPositional(std::string_view sql) {
    auto tokens = sql::tokenize(sql);
    if (!tokens) return tokens.error();
    PositionalStatement statement;
    statement.sql.reserve(sql.size());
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
        if (static_cast<std::size_t>(number) > params.size()) {
            return Error{"statement uses @p" + std::to_string(number) + " but " + std::to_string(params.size()) +
                         " parameters were given"};
        }
        ordered.push_back(params[static_cast<std::size_t>(number - 1)]);
    }
    return ordered;
}

}  // namespace vakor::db::odbc
