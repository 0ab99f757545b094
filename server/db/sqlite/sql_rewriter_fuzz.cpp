// libFuzzer target: the rewriting of SQL Server statements for the embedded engine. Whatever the
// text, the rewriter refuses it or gives a statement that still lexes, in which every comment and
// every string literal is one of the input's: a clause it appends never lands inside a comment,
// and no literal is cut or merged, so the statement keeps its meaning.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "server/db/sql_lexer.h"
#include "server/db/sqlite/sql_rewriter.h"

namespace {

using vakor::db::sql::Token;
using vakor::db::sql::TokenKind;

// The texts of the comments and string literals, the N prefix of a literal dropped, sorted.
std::vector<std::string> commentsAndLiterals(const std::vector<Token>& tokens) {
    std::vector<std::string> texts;
    for (const Token& token : tokens) {
        if (token.kind == TokenKind::Comment) texts.emplace_back(token.text);
        if (token.kind == TokenKind::String) {
            texts.emplace_back(vakor::db::sql::isUnicodeString(token) ? token.text.substr(1) : token.text);
        }
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto rewritten = vakor::db::sqlite::rewriteForSqlite(text);
    if (!rewritten) return 0;
    auto input = vakor::db::sql::tokenize(text);
    auto output = vakor::db::sql::tokenize(rewritten->sql);
    if (!input || !output) std::abort();
    // Tokens inside a removed TOP count or CAST type may go; nothing may appear or change.
    auto before = commentsAndLiterals(*input);
    auto after = commentsAndLiterals(*output);
    if (!std::includes(before.begin(), before.end(), after.begin(), after.end())) std::abort();
    return 0;
}
