// Table names that may go into a statement's text. The recorder keeps calls and call-center
// messages in tables that appear while the server runs, so their names cannot be fixed in the
// code; a name goes into SQL only as a TableName, which is made only by matching a pattern and is
// written in brackets with "]" doubled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server/core/result.h"

namespace vakor::db {

// A fixed prefix followed by ASCII letters, digits and underscores, anchored at both ends and
// case-sensitive: "^Prefix[a-zA-Z0-9_]*$" (Suffix::Optional), "...+$" (Suffix::Required), or the
// prefix alone (Suffix::None, an exact name).
struct TableNamePattern {
    enum class Suffix { None, Optional, Required };
    std::string_view prefix;
    Suffix suffix;

    bool matches(std::string_view name) const;
};

class TableName {
public:
    // The name when one of the patterns matches it; an error naming it otherwise.
    static Result<TableName> checked(std::string_view name, const std::vector<TableNamePattern>& patterns);

    const std::string& name() const { return name_; }
    // "[name]" with every "]" doubled: the form that goes into a statement.
    std::string quoted() const;

private:
    explicit TableName(std::string name) : name_(std::move(name)) {}
    std::string name_;
};

// "[name]" with every "]" doubled. For names that already passed a TableNamePattern (or come
// from the code); anything else goes through TableName::checked.
std::string bracketName(std::string_view name);

}  // namespace vakor::db
