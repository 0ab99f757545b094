#include "server/db/sqlite/sql_rewriter.h"

#include <array>
#include <cctype>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <unordered_map>

#include "server/core/strings.h"
#include "server/db/sql_lexer.h"

namespace vakor::db::sqlite {
namespace {

using sql::Token;
using sql::TokenKind;

// Statement texts are few and fixed, apart from IN lists and UNION ALL over the discovered
// tables; past this many the memo starts again rather than grow without bound.
constexpr std::size_t kMaxRememberedStatements = 4096;

// SQL Server functions without an equivalent here. Named in the error instead of failing later
// with a vaguer message, or worse, running with another meaning.
constexpr std::array kUnsupportedFunctions = {
    "GETDATE",    "GETUTCDATE",   "SYSDATETIME",     "SYSUTCDATETIME", "SYSDATETIMEOFFSET", "DATEADD",
    "DATEDIFF",   "DATEDIFF_BIG", "DATEPART",        "DATENAME",       "DATEFROMPARTS",     "EOMONTH",
    "CONVERT",    "TRY_CONVERT",  "TRY_PARSE",      "PARSE",             "FORMAT",
    "CHARINDEX",  "PATINDEX",     "STUFF",           "REPLICATE",      "SPACE",             "LEFT",
    "RIGHT",      "STRING_AGG",   "STRING_SPLIT",    "STR",            "CHOOSE",            "ISNUMERIC",
    "DATALENGTH", "SCOPE_IDENTITY", "IDENT_CURRENT", "NEWSEQUENTIALID", "OBJECT_ID",        "DB_NAME",
    "SUSER_NAME", "SUSER_SNAME",  "USER_NAME",       "HOST_NAME",
};

// SQL Server keywords that have no place in a statement for the embedded engine.
constexpr std::array kUnsupportedKeywords = {
    "MERGE",   "PIVOT",   "UNPIVOT", "APPLY",   "NOLOCK",  "READPAST",          "UPDLOCK", "HOLDLOCK",
    "ROWLOCK", "TABLOCK", "TABLOCKX", "NOCOUNT", "DECLARE", "EXEC",             "EXECUTE",
    "CURRENT_TIMESTAMP",  // the engine's is UTC text, SQL Server's a local date-time
};

constexpr std::array kDateTimeTypes = {"DATETIME2", "DATETIME", "SMALLDATETIME"};
constexpr std::array kUnsupportedCastTypes = {"DATE", "TIME", "DATETIMEOFFSET"};

template <std::size_t N>
bool isAnyWord(const Token& token, const std::array<const char*, N>& words) {
    for (const char* word : words) {
        if (sql::isWord(token, word)) return true;
    }
    return false;
}

Error unsupported(std::string_view form) {
    return Error{"embedded engine: unsupported SQL Server form: " + std::string(form)};
}

std::string unquoteName(std::string_view text) {
    if (text.size() >= 2 && (text.front() == '[' || text.front() == '"')) return std::string(text.substr(1, text.size() - 2));
    return std::string(text);
}

// Whether two characters side by side could be read as one token, or as the start of a comment
// or a literal ('-' '-', '/' '*', '\'' '\'', N '\'', 1 '.', '<' '>', '?' 1, ...), by this lexer or by the
// engine's, which knows more operators. Only white space and the punctuation that never begins
// or continues a longer token keep two pieces apart for certain.
bool mayRunTogether(char before, char after) {
    auto standsApart = [](unsigned char c) { return std::isspace(c) || c == '(' || c == ')' || c == ',' || c == ';'; };
    return !standsApart(static_cast<unsigned char>(before)) && !standsApart(static_cast<unsigned char>(after));
}

// Statement text assembled from the input's tokens. Tokens that stay side by side were apart in
// the input already; where tokens were left out or replaced, the pieces meeting there get a
// space if they could otherwise run together ("1 -OUTPUT INSERTED.a--c" must not give the
// comment "---c", nor "1/[dbo].*2" an opening "/*").
// The engine reads [name] up to the first "]" and knows no doubled "]" inside it; a bracketed
// name holding one is written in double quotes instead, with any '"' doubled.
std::string doubleQuotedName(std::string_view bracketed) {
    std::string name = "\"";
    std::string_view inner = bracketed.substr(1, bracketed.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == ']' && i + 1 < inner.size() && inner[i + 1] == ']') ++i;
        if (inner[i] == '"') name += '"';
        name += inner[i];
    }
    return name + "\"";
}

class SqlText {
public:
    // A token taken over from the input, as the engine reads it: parameters made positional, and
    // N'...' without its N.
    void copy(const Token& token) {
        if (token.kind == TokenKind::Parameter) {
            append("?" + std::to_string(sql::parameterNumber(token)));
        } else if (token.kind == TokenKind::QuotedName && token.text.front() == '[' &&
                   token.text.find("]]") != std::string_view::npos) {
            append(doubleQuotedName(token.text));
        } else if (sql::isUnicodeString(token)) {
            // Without the N it is a plain literal, which would continue one just before it
            // ('a'N'b' is two literals, 'a''b' one).
            if (endsWith(text_, "'")) text_ += ' ';
            append(token.text.substr(1));
        } else {
            append(token.text);
        }
    }

    // Text standing in for input tokens; what follows it is no input neighbour of it either.
    void insert(std::string_view text) {
        leaveOut();
        append(text);
        leaveOut();
    }

    // Input tokens are left out here.
    void leaveOut() { joint_ = true; }

    const std::string& text() const { return text_; }
    std::string take() { return std::move(text_); }

private:
    void append(std::string_view piece) {
        if (joint_ && !piece.empty() && !text_.empty() && mayRunTogether(text_.back(), piece.front())) text_ += ' ';
        joint_ = false;
        text_ += piece;
    }

    std::string text_;
    bool joint_ = false;
};

class Rewriter {
public:
    explicit Rewriter(const std::vector<Token>& tokens) : t_(tokens) {}

    Result<RewrittenSql> run() {
        for (std::size_t i = 0; i < t_.size(); ++i) {
            if (!skip_.count(i)) {
                Status status = step(i);
                if (!status) return status.error();
            }
            // Checked after the step too: a step may leave out the token it stands on.
            if (skip_.count(i)) out_.leaveOut();
        }
        endStatement();
        return RewrittenSql{out_.take(), std::move(dateTimeColumns_)};
    }

private:
    struct PendingLimit {
        int depth;
        std::string text;
    };

    bool significant(std::size_t i) const {
        return i < t_.size() && t_[i].kind != TokenKind::Space && t_[i].kind != TokenKind::Comment;
    }

    // Index of the next token after i that is neither space nor comment; t_.size() when none.
    std::size_t next(std::size_t i) const {
        std::size_t j = i + 1;
        while (j < t_.size() && !significant(j)) ++j;
        return j;
    }

    std::size_t previous(std::size_t i) const {
        while (i > 0) {
            --i;
            if (significant(i)) return i;
        }
        return t_.size();
    }

    bool isSymbol(std::size_t i, std::string_view symbol) const {
        return i < t_.size() && t_[i].kind == TokenKind::Symbol && t_[i].text == symbol;
    }
    bool isWordAt(std::size_t i, std::string_view word) const { return i < t_.size() && sql::isWord(t_[i], word); }

    // Index of the ')' that closes the '(' at i; t_.size() when unbalanced.
    std::size_t matchingParen(std::size_t open) const {
        int level = 0;
        for (std::size_t j = open; j < t_.size(); ++j) {
            if (isSymbol(j, "(")) ++level;
            if (isSymbol(j, ")") && --level == 0) return j;
        }
        return t_.size();
    }

    void skipRange(std::size_t from, std::size_t to) {
        for (std::size_t j = from; j <= to && j < t_.size(); ++j) skip_.insert(j);
    }

    // The text of tokens [from, to] with parameters made positional: for the small expressions
    // of TOP, OFFSET and FETCH.
    std::string render(std::size_t from, std::size_t to) const {
        SqlText text;
        for (std::size_t j = from; j <= to && j < t_.size(); ++j) text.copy(t_[j]);
        return text.take();
    }

    Status step(std::size_t i) {
        const Token& token = t_[i];
        switch (token.kind) {
            case TokenKind::Space:
            case TokenKind::Number:
                out_.copy(token);
                return {};
            case TokenKind::Comment:
                out_.copy(token);
                // A line comment that ends the text gets its line end, so that an appended LIMIT
                // or RETURNING starts on a line of its own instead of inside the comment.
                if (startsWith(token.text, "--") && i + 1 == t_.size()) out_.insert("\n");
                return {};
            case TokenKind::QuotedName:
                if (iequals(token.text, "[dbo]") && isSymbol(next(i), ".")) {
                    skipRange(i, next(i));
                    return {};
                }
                out_.copy(token);
                return {};
            case TokenKind::String:
            case TokenKind::Parameter:
                out_.copy(token);
                return {};
            case TokenKind::Variable:
                return unsupported("variable " + std::string(token.text));
            case TokenKind::Symbol:
                return symbol(i);
            case TokenKind::Word:
                return word(i);
        }
        return {};
    }

    Status symbol(std::size_t i) {
        std::string_view text = t_[i].text;
        if (text == "(") {
            ++depth_;
        } else if (text == ")") {
            closeLimits(depth_);
            --depth_;
        } else if (text == ";" && depth_ == 0) {
            endStatement();
        } else if (text == "+") {
            std::size_t before = previous(i), after = next(i);
            bool joinsText = (before < t_.size() && t_[before].kind == TokenKind::String) ||
                             (after < t_.size() && t_[after].kind == TokenKind::String);
            if (joinsText) return unsupported("'+' joining text (write CONCAT(...))");
        } else if (text == "::") {
            return unsupported("'::'");
        }
        out_.copy(t_[i]);
        return {};
    }

    Status word(std::size_t i) {
        const Token& token = t_[i];
        std::size_t after = next(i);
        if (token.text.front() == '#') return unsupported("temporary table " + std::string(token.text));
        if (sql::isWord(token, "dbo") && isSymbol(after, ".")) {
            skipRange(i, after);
            return {};
        }
        if (sql::isWord(token, "INFORMATION_SCHEMA")) return informationSchema(i);
        if (sql::isWord(token, "SELECT")) return select(i);
        if (sql::isWord(token, "UNION") || sql::isWord(token, "EXCEPT") || sql::isWord(token, "INTERSECT")) {
            for (const auto& pending : limits_) {
                if (pending.depth == depth_) return unsupported("TOP in a compound SELECT");
            }
        }
        if ((sql::isWord(token, "UPDATE") || sql::isWord(token, "DELETE") || sql::isWord(token, "INSERT")) &&
            isWordAt(after, "TOP")) {
            return unsupported(std::string(token.text) + " TOP");
        }
        if (sql::isWord(token, "OFFSET")) return offset(i);
        if (sql::isWord(token, "OUTPUT")) return output(i);
        if (sql::isWord(token, "ISNULL") && isSymbol(after, "(")) {
            out_.insert("IFNULL");
            return {};
        }
        if (sql::isWord(token, "CAST") && isSymbol(after, "(")) return cast(i, false);
        if (sql::isWord(token, "TRY_CAST") && isSymbol(after, "(")) return cast(i, true);
        if (sql::isWord(token, "FOR") &&
            (isWordAt(after, "XML") || isWordAt(after, "JSON") || isWordAt(after, "BROWSE"))) {
            return unsupported("FOR " + std::string(t_[after].text));
        }
        if (sql::isWord(token, "WITH") && isSymbol(after, "(")) return unsupported("table hint WITH (...)");
        if (isAnyWord(token, kUnsupportedFunctions) && isSymbol(after, "(")) {
            return unsupported(std::string(token.text) + "()");
        }
        if (isAnyWord(token, kUnsupportedKeywords)) return unsupported(token.text);
        out_.copy(token);
        return {};
    }

    Status informationSchema(std::size_t i) {
        std::size_t dot = next(i);
        std::size_t name = next(dot);
        if (!isSymbol(dot, ".") || name >= t_.size()) return unsupported("INFORMATION_SCHEMA");
        if (!isWordAt(name, "TABLES") && !(t_[name].kind == TokenKind::QuotedName && iequals(t_[name].text, "[TABLES]"))) {
            return unsupported("INFORMATION_SCHEMA." + std::string(t_[name].text));
        }
        out_.insert(kInformationSchemaTablesView);
        skipRange(i, name);
        return {};
    }

    // SELECT [DISTINCT | ALL] TOP n | TOP (expr): the count moves to a LIMIT at the end of this
    // SELECT, at the same parenthesis depth.
    Status select(std::size_t i) {
        out_.copy(t_[i]);
        std::size_t top = next(i);
        if (isWordAt(top, "DISTINCT") || isWordAt(top, "ALL")) top = next(top);
        if (!isWordAt(top, "TOP")) return {};
        std::size_t count = next(top);
        std::size_t countEnd;
        if (count < t_.size() && (t_[count].kind == TokenKind::Number || t_[count].kind == TokenKind::Parameter)) {
            countEnd = count;
        } else if (isSymbol(count, "(")) {
            countEnd = matchingParen(count);
            if (countEnd >= t_.size()) return Error{"embedded engine: unbalanced parentheses after TOP"};
        } else {
            return unsupported("TOP without a count");
        }
        std::size_t after = next(countEnd);
        if (isWordAt(after, "PERCENT")) return unsupported("TOP ... PERCENT");
        if (isWordAt(after, "WITH") && isWordAt(next(after), "TIES")) return unsupported("TOP ... WITH TIES");
        limits_.push_back(PendingLimit{depth_, " LIMIT " + render(count, countEnd)});
        skipRange(top, countEnd);
        return {};
    }

    // OFFSET a ROW[S] [FETCH FIRST|NEXT b ROW[S] ONLY] becomes LIMIT b OFFSET a. A word OFFSET
    // not followed by that shape (a column so named) stays as it is.
    Status offset(std::size_t i) {
        std::size_t offsetFrom = next(i);
        std::size_t rows = expressionEnd(offsetFrom);
        if (rows >= t_.size() || !(isWordAt(rows, "ROWS") || isWordAt(rows, "ROW"))) {
            out_.copy(t_[i]);
            return {};
        }
        std::string offsetText = render(offsetFrom, previous(rows));
        std::string limitText = "-1";
        std::size_t last = rows;
        std::size_t fetch = next(rows);
        if (isWordAt(fetch, "FETCH")) {
            std::size_t firstOrNext = next(fetch);
            if (!isWordAt(firstOrNext, "NEXT") && !isWordAt(firstOrNext, "FIRST")) return unsupported("FETCH without NEXT");
            std::size_t countFrom = next(firstOrNext);
            std::size_t countRows = expressionEnd(countFrom);
            if (!(isWordAt(countRows, "ROWS") || isWordAt(countRows, "ROW")) || !isWordAt(next(countRows), "ONLY")) {
                return unsupported("FETCH without ROWS ONLY");
            }
            limitText = render(countFrom, previous(countRows));
            last = next(countRows);
        }
        out_.insert("LIMIT " + limitText + " OFFSET " + offsetText);
        skipRange(i, last);
        return {};
    }

    // Index of the first token after an expression starting at `from`: the next word at the
    // same parenthesis level that is not part of the expression (ROWS, FETCH, ...).
    std::size_t expressionEnd(std::size_t from) const {
        int level = 0;
        for (std::size_t j = from; j < t_.size(); ++j) {
            if (isSymbol(j, "(")) ++level;
            if (isSymbol(j, ")")) {
                if (level == 0) return j;
                --level;
            }
            if (level == 0 && t_[j].kind == TokenKind::Word) return j;
            if (level == 0 && (isSymbol(j, ";") || isSymbol(j, ","))) return j;
        }
        return t_.size();
    }

    // OUTPUT INSERTED.a, INSERTED.b  ->  RETURNING a, b at the end of the statement.
    Status output(std::size_t i) {
        std::size_t first = next(i);
        if (!isWordAt(first, "INSERTED")) {
            if (isWordAt(first, "DELETED")) return unsupported("OUTPUT DELETED");
            out_.copy(t_[i]);
            return {};
        }
        static constexpr std::array kClauseEnds = {"VALUES", "SELECT", "DEFAULT", "WHERE", "FROM", "WITH"};
        std::size_t end = first;
        SqlText list;
        for (std::size_t j = first; j < t_.size(); ++j) {
            if (isSymbol(j, ";") || isSymbol(j, "(") || isSymbol(j, ")")) break;
            if (isWordAt(j, "INTO")) return unsupported("OUTPUT ... INTO");
            if (isWordAt(j, "DELETED")) return unsupported("OUTPUT DELETED");
            if (isAnyWord(t_[j], kClauseEnds)) break;
            // No comment is carried into RETURNING: a line comment there would swallow what follows it.
            if (t_[j].kind == TokenKind::Comment) {
                list.leaveOut();
                continue;
            }
            if (isWordAt(j, "INSERTED") && isSymbol(next(j), ".")) {
                j = next(j);
                end = j;
                list.leaveOut();
                continue;
            }
            if (significant(j)) end = j;
            list.copy(t_[j]);
        }
        returning_ = " RETURNING " + std::string(trim(list.text()));
        skipRange(i, end);
        return {};
    }

    // CAST(x AS DATETIME2) becomes a checked conversion returning the canonical text; its alias
    // is remembered so that the column reads back as a date-time. TRY_CAST(x AS DATETIME2) is the
    // same conversion giving NULL where the text is no date and time. TRY_CAST to other types is
    // refused: the engine's CAST never fails, so it would give 0 where SQL Server gives NULL.
    Status cast(std::size_t i, bool tried) {
        std::size_t open = next(i);
        std::size_t close = matchingParen(open);
        if (close >= t_.size()) return Error{"embedded engine: unbalanced parentheses in CAST"};
        std::size_t as = t_.size();
        int level = 0;
        for (std::size_t j = open; j < close; ++j) {
            if (isSymbol(j, "(")) ++level;
            if (isSymbol(j, ")")) --level;
            if (level == 1 && isWordAt(j, "AS")) as = j;
        }
        std::size_t type = next(as);
        if (as >= close || type >= close) return unsupported("CAST without AS");
        for (std::size_t j = type; j < close; ++j) {
            if (isWordAt(j, "MAX")) return unsupported("(MAX) length");
        }
        if (isAnyWord(t_[type], kUnsupportedCastTypes)) return unsupported("CAST(... AS " + std::string(t_[type].text) + ")");
        if (!isAnyWord(t_[type], kDateTimeTypes)) {
            if (tried) return unsupported("TRY_CAST(... AS " + std::string(t_[type].text) + ")");
            out_.copy(t_[i]);
            return {};
        }
        out_.insert(tried ? kTryDateTime2Function : kDateTime2Function);
        skipRange(previous(as) + 1, close - 1);
        std::size_t aliasAs = next(close);
        std::size_t alias = next(aliasAs);
        if (isWordAt(aliasAs, "AS") && alias < t_.size() &&
            (t_[alias].kind == TokenKind::Word || t_[alias].kind == TokenKind::QuotedName)) {
            dateTimeColumns_.push_back(unquoteName(t_[alias].text));
        }
        return {};
    }

    void closeLimits(int depth) {
        for (auto it = limits_.begin(); it != limits_.end();) {
            if (it->depth == depth) {
                out_.insert(it->text);
                it = limits_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void endStatement() {
        closeLimits(0);
        out_.insert(returning_);
        returning_.clear();
    }

    const std::vector<Token>& t_;
    SqlText out_;
    std::set<std::size_t> skip_;
    std::vector<PendingLimit> limits_;
    std::string returning_;
    std::vector<std::string> dateTimeColumns_;
    int depth_ = 0;
};

struct MemoEntry {
    std::shared_ptr<const RewrittenSql> rewritten;
    Error error;
};

}  // namespace

Result<RewrittenSql> rewriteForSqlite(std::string_view sqlServerText) {
    // The engine reads a statement only up to its first NUL byte, so the rest would be dropped
    // unseen ("DELETE FROM t\0 WHERE ..." would empty the table).
    if (sqlServerText.find('\0') != std::string_view::npos) return Error{"embedded engine: NUL byte in the statement"};
    auto tokens = sql::tokenize(sqlServerText);
    if (!tokens) return wrap("embedded engine", tokens.error());
    return Rewriter(*tokens).run();
}

Result<std::shared_ptr<const RewrittenSql>> rewriteCached(const std::string& sqlServerText) {
    static std::shared_mutex mutex;
    static std::unordered_map<std::string, MemoEntry> memo;
    {
        std::shared_lock lock(mutex);
        auto found = memo.find(sqlServerText);
        if (found != memo.end()) {
            if (found->second.rewritten) return found->second.rewritten;
            return found->second.error;
        }
    }
    auto rewritten = rewriteForSqlite(sqlServerText);
    MemoEntry entry;
    if (rewritten) {
        entry.rewritten = std::make_shared<const RewrittenSql>(std::move(*rewritten));
    } else {
        entry.error = rewritten.error();
    }
    std::unique_lock lock(mutex);
    if (memo.size() >= kMaxRememberedStatements) memo.clear();
    memo.emplace(sqlServerText, entry);
    if (entry.rewritten) return entry.rewritten;
    return entry.error;
}

}  // namespace vakor::db::sqlite
