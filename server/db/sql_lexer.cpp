/*
 * Splits SQL text into tokens in one pass from left to right. The run loop calls next until the
 * position reaches the end; next picks a token kind from the character at the position and one or
 * two after it, and emit stores the token and moves the position on. The first unterminated
 * literal, name or comment ends the run with an error and no tokens. Token texts are views into
 * the input, so the input must outlive them.
 */
#include "server/db/sql_lexer.h"

#include <cctype>

#include "server/core/strings.h"

namespace vakor::db::sql {
namespace {

// SQL Server accepts at most 2100 parameters; five digits keep the number far from overflow.
constexpr std::size_t kMaxParameterDigits = 5;

// Bytes from 0x80 up count as letters, which keeps multi-byte UTF-8 characters whole inside a
// word. '$' and '@' may continue a word but not start one.
bool isWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == '#' || c >= 0x80; }
bool isWordChar(unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '#' || c == '$' || c == '@' || c >= 0x80;
}
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

class Lexer {
public:
    explicit Lexer(std::string_view sql) : sql_(sql) {}

    Result<std::vector<Token>> run() {
        while (pos_ < sql_.size()) {
            Status status = next();
            if (!status) return status.error();
        }
        // Moves the tokens out, so a Lexer serves for one run only.
        return std::move(tokens_);
    }

private:
    // Gives 0 past the end, which matches no test below, so the look-ahead needs no bounds checks
    // of its own.
    unsigned char at(std::size_t i) const { return i < sql_.size() ? static_cast<unsigned char>(sql_[i]) : 0; }

    // The token always starts at pos_, so tokens leave no gaps. `end` must lie beyond pos_, or run
    // would never finish.
    void emit(TokenKind kind, std::size_t end) {
        tokens_.push_back(Token{kind, sql_.substr(pos_, end - pos_)});
        pos_ = end;
    }

    Status next() {
        unsigned char c = at(pos_);
        if (std::isspace(c)) {
            std::size_t end = pos_;
            while (end < sql_.size() && std::isspace(at(end))) ++end;
            emit(TokenKind::Space, end);
            return {};
        }
        if (c == '-' && at(pos_ + 1) == '-') {
            std::size_t end = sql_.find('\n', pos_);
            // The line feed stays out of the comment and begins the next Space token.
            emit(TokenKind::Comment, end == std::string_view::npos ? sql_.size() : end);
            return {};
        }
        if (c == '/' && at(pos_ + 1) == '*') {
            std::size_t end = sql_.find("*/", pos_ + 2);
            if (end == std::string_view::npos) return Error{"unterminated comment"};
            emit(TokenKind::Comment, end + 2);
            return {};
        }
        if (c == '\'') return quoted(TokenKind::String, pos_, '\'');
        // Must come before the word test, which would otherwise take the N as a word of its own.
        // Only the search starts at the quote; the token still includes the N.
        if ((c == 'N' || c == 'n') && at(pos_ + 1) == '\'') return quoted(TokenKind::String, pos_ + 1, '\'');
        if (c == '[') return quoted(TokenKind::QuotedName, pos_, ']');
        if (c == '"') return quoted(TokenKind::QuotedName, pos_, '"');
        if (c == '@') return variable();
        if (isDigit(c) || (c == '.' && isDigit(at(pos_ + 1)))) return number();
        if (isWordStart(c)) {
            std::size_t end = pos_ + 1;
            while (end < sql_.size() && isWordChar(at(end))) ++end;
            emit(TokenKind::Word, end);
            return {};
        }
        static constexpr std::string_view kTwoCharSymbols[] = {"<>", "!=", "<=", ">=", "!<", "!>", "||", "::"};
        // Pairs are tried before single characters, or "<=" would come out as '<' and '='.
        for (auto symbol : kTwoCharSymbols) {
            if (sql_.substr(pos_, 2) == symbol) {
                emit(TokenKind::Symbol, pos_ + 2);
                return {};
            }
        }
        emit(TokenKind::Symbol, pos_ + 1);
        return {};
    }

    // A literal or name closed by `close`, where a doubled closing character stands for itself.
    Status quoted(TokenKind kind, std::size_t openAt, char close) {
        std::size_t i = openAt + 1;
        while (true) {
            std::size_t end = sql_.find(close, i);
            if (end == std::string_view::npos) {
                return Error{kind == TokenKind::String ? "unterminated string literal" : "unterminated quoted name"};
            }
            // In 'it''s' the quote at index 3 is followed by another, so the search resumes at 5
            // and finds the real end at 6.
            if (at(end + 1) == static_cast<unsigned char>(close)) {
                i = end + 2;
                continue;
            }
            emit(kind, end + 1);
            return {};
        }
    }

    Status variable() {
        std::size_t end = pos_ + 1;
        while (end < sql_.size() && isWordChar(at(end))) ++end;
        std::string_view name = sql_.substr(pos_ + 1, end - pos_ - 1);
        // Accepts p and one to five digits: @p12 is a Parameter, while @p, @p1x and @p123456 are
        // Variables. In @@name the second '@' is part of the name, so it is a Variable as well.
        bool isParameter = name.size() >= 2 && name.size() <= kMaxParameterDigits + 1 &&
                           (name[0] == 'p' || name[0] == 'P');
        for (std::size_t i = 1; isParameter && i < name.size(); ++i) {
            if (!isDigit(static_cast<unsigned char>(name[i]))) isParameter = false;
        }
        emit(isParameter ? TokenKind::Parameter : TokenKind::Variable, end);
        return {};
    }

    Status number() {
        std::size_t end = pos_;
        while (isDigit(at(end))) ++end;
        if (at(end) == '.') {
            ++end;
            while (isDigit(at(end))) ++end;
        }
        // An exponent is taken only if a digit follows, directly or after a sign. In 1e+6 the step
        // of 2 passes "e+" and the loop takes the 6; in "1e" the e is left to become a word.
        if ((at(end) == 'e' || at(end) == 'E') &&
            (isDigit(at(end + 1)) || ((at(end + 1) == '+' || at(end + 1) == '-') && isDigit(at(end + 2))))) {
            end += 2;
            while (isDigit(at(end))) ++end;
        }
        emit(TokenKind::Number, end);
        return {};
    }

    std::string_view sql_;
    std::size_t pos_ = 0;
    std::vector<Token> tokens_;
};

}  // namespace

Result<std::vector<Token>> tokenize(std::string_view sql) { return Lexer(sql).run(); }

int parameterNumber(const Token& token) {
    if (token.kind != TokenKind::Parameter) return 0;
    int number = 0;
    // Skips "@p", then builds the number digit by digit: @p12 gives 1, then 12. The five-digit
    // limit in variable() keeps it within an int.
    for (char c : token.text.substr(2)) number = number * 10 + (c - '0');
    return number;
}

// A quoted name never matches, so [select] isn't taken for the keyword.
bool isWord(const Token& token, std::string_view keyword) {
    return token.kind == TokenKind::Word && iequals(token.text, keyword);
}

// A String token begins with either its quote or the prefix, so a first character other than the
// quote means N or n.
bool isUnicodeString(const Token& token) {
    return token.kind == TokenKind::String && !token.text.empty() && token.text.front() != '\'';
}

}  // namespace vakor::db::sql
