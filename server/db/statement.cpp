/*
 * Builds SQL text and its parameter vector in step: a marker's number is the vector's size just
 * after its value was pushed. Values must therefore never be reordered or removed once their
 * marker is in the text.
 */
#include "server/db/statement.h"

namespace vakor::db {

std::string addParam(Params& params, Param value) {
    params.push_back(std::move(value));
    return "@p" + std::to_string(params.size());
}

std::string placeholderList(std::size_t first, std::size_t count) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) list += ", ";
        list += "@p" + std::to_string(first + i);
    }
    return list;
}

WhereClause WhereBuilder::finish() && {
    for (std::size_t i = 0; i < conditions_.size(); ++i) {
        clause_.text += (i == 0 ? "WHERE " : " AND ") + conditions_[i];
    }
    return std::move(clause_);
}

// Adds no blank in front, so the statement must already end in one, as in "ORDER BY Id ".
void appendPaging(Statement& statement, std::int64_t offset, std::int64_t count) {
    // Separate statements fix the order: the offset takes the lower number.
    std::string first = addParam(statement.params, offset);
    std::string second = addParam(statement.params, count);
    statement.sql += "OFFSET " + first + " ROWS FETCH NEXT " + second + " ROWS ONLY";
}

std::string textLiteral(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    return quoted + "'";
}

}  // namespace vakor::db
