/*
 * Admits a table name only when one of the given patterns matches it whole, and writes it in
 * brackets for SQL. The private constructor makes TableName::checked the way in, so quoted() works
 * on a name that has matched.
 */
#include "server/db/table_name.h"

#include "server/core/strings.h"

namespace vakor::db {
namespace {

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool TableNamePattern::matches(std::string_view name) const {
    if (!startsWith(name, prefix)) return false;
    std::string_view rest = name.substr(prefix.size());
    if (suffix == Suffix::None) return rest.empty();
    // An empty rest with Suffix::Optional goes on to the loop, which has nothing to check, and is
    // accepted.
    if (suffix == Suffix::Required && rest.empty()) return false;
    for (char c : rest) {
        if (!isNameCharacter(c)) return false;
    }
    return true;
}

Result<TableName> TableName::checked(std::string_view name, const std::vector<TableNamePattern>& patterns) {
    for (const auto& pattern : patterns) {
        if (pattern.matches(name)) return TableName(std::string(name));
    }
    return Error{"invalid table name: " + escapeControl(name)};
}

std::string TableName::quoted() const { return bracketName(name_); }

std::string bracketName(std::string_view name) {
    std::string quoted = "[";
    for (char c : name) {
        quoted += c;
        // Doubling keeps the bracket part of the name: a]b becomes [a]]b].
        if (c == ']') quoted += ']';
    }
    return quoted + "]";
}

}  // namespace vakor::db
