/*
 * Derives the SQL of a new table from a template in the schema text. The script is split into
 * statements, those creating the template table or an index on it are picked, and the template's
 * name is replaced throughout them. Matching is by exact text, so keywords need the same capitals
 * and single spaces as here.
 */
#include "db/schema.h"

#include <cctype>
#include <string>
#include <vector>

namespace vakor::schema {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The statements of a script without their comments, split at the ";" outside string literals.
std::vector<std::string> statements(std::string_view script) {
    std::vector<std::string> out(1);
    bool inString = false;
    for (std::size_t i = 0; i < script.size(); ++i) {
        char c = script[i];
        if (!inString && c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            while (i < script.size() && script[i] != '\n') ++i;
            // The comment's line break is kept so that the words before and after it stay apart.
            out.back() += '\n';
            continue;
        }
        // A doubled quote inside a literal flips this twice, so 'it''s; so' is not split at its
        // semicolon.
        if (c == '\'') inString = !inString;
        if (!inString && c == ';') {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    for (auto& statement : out) {
        std::size_t first = 0;
        while (first < statement.size() && isBlank(statement[first])) ++first;
        statement.erase(0, first);
    }
    return out;
}

// Whether `text` continues with `word` followed by a character that cannot be part of a name.
bool startsWithName(std::string_view text, std::string_view word) {
    // The character after the word decides: CallCenterMessage_1 is not found in
    // CallCenterMessage_10.
    if (text.substr(0, word.size()) != word) return false;
    if (text.size() == word.size()) return true;
    char next = text[word.size()];
    return !(std::isalnum(static_cast<unsigned char>(next)) || next == '_');
}

bool definesTemplate(std::string_view statement, std::string_view name) {
    constexpr std::string_view kCreateTable = "CREATE TABLE ";
    if (statement.substr(0, kCreateTable.size()) == kCreateTable) {
        return startsWithName(statement.substr(kCreateTable.size()), name);
    }
    if (statement.substr(0, 13) == "CREATE INDEX " || statement.substr(0, 20) == "CREATE UNIQUE INDEX ") {
        auto on = statement.find(" ON ");
        return on != std::string_view::npos && startsWithName(statement.substr(on + 4), name);
    }
    return false;
}

// `from` must not be empty, or the search would never advance. Inserted text is not searched
// again, so `to` may contain `from`, as OfflineCallInfo_1403 contains OfflineCallInfo.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        auto at = text.find(from, start);
        if (at == std::string_view::npos) break;
        out.append(text.substr(start, at - start));
        out.append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

}  // namespace

std::string tableLikeSql(std::string_view templateName, std::string_view newName) {
    std::string out;
    for (const auto& statement : statements(schemaSql())) {
        if (definesTemplate(statement, templateName)) {
            // Index names holding the template's name change too, so they do not clash with the
            // template's own indexes.
            out += replaceAll(statement, templateName, newName);
            out += ";\n";
        }
    }
    return out;
}

}  // namespace vakor::schema
