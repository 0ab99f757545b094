// A lexer for the SQL Server dialect the statements are written in. Both backends use it: the
// embedded engine to rewrite SQL-Server-only forms, the ODBC backend to turn @pN parameters into
// positional markers. Every character of the input lands in exactly one token, so joining the
// token texts gives the input back and string literals, comments and bracketed names are never
// mistaken for code.
#pragma once

#include <string_view>
#include <vector>

#include "server/core/result.h"

namespace vakor::db::sql {

enum class TokenKind {
    Space,       // white space
    Comment,     // -- to the end of the line, or /* ... */
    Word,        // identifier or keyword; a leading '#' marks a temporary table name
    QuotedName,  // [name] or "name"
    String,      // 'text' or N'text', quotes doubled inside
    Number,      // 12, 12.5, 1e6
    Parameter,   // @p1, @p2, ... (case-insensitive p)
    Variable,    // any other @name or @@name
    Symbol,      // operators and punctuation: ( ) , ; . = <> <= >= != + - * / %
};

struct Token {
    TokenKind kind;
    std::string_view text;
};

// Fails on an unterminated string literal, bracketed name or block comment.
Result<std::vector<Token>> tokenize(std::string_view sql);

// The number N of an @pN parameter token; 0 for any other token.
int parameterNumber(const Token& token);

// Whether a Word token is the given keyword, compared without regard to ASCII case.
bool isWord(const Token& token, std::string_view keyword);

// Whether a String token carries the N prefix of a Unicode literal.
bool isUnicodeString(const Token& token);

}  // namespace vakor::db::sql
