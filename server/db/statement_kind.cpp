/*
 * Decides by the word tokens of the lexed text: the first must be SELECT or WITH, and no later one
 * may be a changing word. Everything doubtful comes out as false.
 */
#include "server/db/statement_kind.h"

#include <array>

#include "server/db/sql_lexer.h"

namespace vakor::db {
namespace {

constexpr std::array<std::string_view, 14> kChangingWords = {
    "INSERT", "UPDATE", "DELETE", "MERGE",  "INTO",     "EXEC",  "EXECUTE",
    "CREATE", "ALTER",  "DROP",   "TRUNCATE", "GRANT", "REVOKE", "DECLARE",
};

}  // namespace

bool isReadOnlyStatement(std::string_view sql) {
    auto tokens = sql::tokenize(sql);
    if (!tokens) return false;
    bool first = true;
    for (const auto& token : *tokens) {
        // Skipping other tokens lets LIKE '%INSERT%' and [Update] pass.
        if (token.kind != sql::TokenKind::Word) continue;
        if (first && !sql::isWord(token, "SELECT") && !sql::isWord(token, "WITH")) return false;
        first = false;
        for (std::string_view word : kChangingWords) {
            if (sql::isWord(token, word)) return false;
        }
    }
    // Still true when no word was met, so an empty text is no read.
    return !first;
}

}  // namespace vakor::db
