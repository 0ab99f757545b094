// libFuzzer target: the rewriting of SQL Server statements for the embedded engine. Whatever the
// text, the rewriter refuses it or gives a statement that still lexes, in which every comment and
// every string literal is one of the input's: a clause it appends never lands inside a comment,
// and no literal is cut or merged, so the statement keeps its meaning.
//
// The engine's own parser, which shares nothing with the rewriter's lexer, checks the same from
// the other side: when the input is already a single statement the engine prepares (over the
// schema's tables and the registered functions), the rewritten text must prepare too, as a single
// statement with the same number of result columns, the same parameters and the same kind (read
// only or not).
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "db/schema.h"
#include "server/db/sql_lexer.h"
#include "server/db/sqlite/sql_rewriter.h"
#include "server/db/sqlite/sqlite_functions.h"

namespace {

using vakor::db::sql::Token;
using vakor::db::sql::TokenKind;

// The engine numbers parameters from 1 to this.
constexpr long kMaxParameterNumber = 32766;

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

sqlite3* engine() {
    static sqlite3* db = [] {
        sqlite3* raw = nullptr;
        if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) std::abort();
        if (!vakor::db::sqlite::registerSqlServerFunctions(raw)) std::abort();
        std::string schema(vakor::schema::schemaSql());
        if (sqlite3_exec(raw, schema.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
        return raw;
    }();
    return db;
}

struct Finalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, Finalizer>;

struct Shape {
    int columns = 0;
    bool readOnly = false;
    // "#n" for a numbered parameter (@pN in SQL Server text, ?N in the engine's), else the name.
    std::set<std::string> parameters;
    bool numbersInRange = true;
};

std::optional<long> numberAfter(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 9) return std::nullopt;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) != prefix[i]) return std::nullopt;
    }
    long number = 0;
    for (char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The statement the engine reads from the whole text, or nothing when it does not prepare or
// leaves more than white space and comments after the first statement.
std::optional<Shape> prepareWhole(std::string_view text) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(engine(), text.data(), static_cast<int>(text.size()), &raw, &tail) != SQLITE_OK) return std::nullopt;
    StatementPtr statement(raw);
    if (!statement) return std::nullopt;
    std::string_view rest(tail, static_cast<std::size_t>(text.data() + text.size() - tail));
    if (!rest.empty()) {
        sqlite3_stmt* next = nullptr;
        bool prepared = sqlite3_prepare_v2(engine(), rest.data(), static_cast<int>(rest.size()), &next, nullptr) == SQLITE_OK;
        StatementPtr second(next);
        if (!prepared || second) return std::nullopt;
    }
    Shape shape;
    shape.columns = sqlite3_column_count(statement.get());
    shape.readOnly = sqlite3_stmt_readonly(statement.get()) != 0;
    for (int i = 1; i <= sqlite3_bind_parameter_count(statement.get()); ++i) {
        const char* name = sqlite3_bind_parameter_name(statement.get(), i);
        if (name == nullptr) continue;
        auto number = numberAfter(name, "@p");
        if (!number) number = numberAfter(name, "?");
        if (number && (*number < 1 || *number > kMaxParameterNumber)) shape.numbersInRange = false;
        shape.parameters.insert(number ? "#" + std::to_string(*number) : std::string(name));
    }
    return shape;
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

    auto original = prepareWhole(text);
    if (!original || !original->numbersInRange) return 0;
    auto engineText = prepareWhole(rewritten->sql);
    if (!engineText) std::abort();
    if (engineText->columns != original->columns || engineText->readOnly != original->readOnly ||
        engineText->parameters != original->parameters) {
        std::abort();
    }
    return 0;
}
