// An update that writes only the fields a request sent, as the configuration pages save them: a
// field left out of the request keeps its stored value, a field sent empty or 0 is written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/db/statement.h"

namespace vakor::db {

// "UPDATE <table> SET a = @p1, b = @p2 WHERE <key> = @p3": the assignments in the order they were
// set, then the key as the last parameter.
class ColumnUpdate {
public:
    // `table` is written as given (a fixed name, or TableName::quoted()); column names come from
    // the code, never from a request.
    ColumnUpdate(std::string table, std::string keyColumn) : table_(std::move(table)), keyColumn_(std::move(keyColumn)) {}

    void set(std::string_view column, Param value) {
        assignments_.push_back(std::string(column) + " = " + addParam(params_, std::move(value)));
    }
    template <typename T>
    void setIfPresent(std::string_view column, const std::optional<T>& value) {
        if (value) set(column, Param(*value));
    }

    // No field was sent: there is nothing to write.
    bool empty() const { return assignments_.empty(); }
    // The statement for the row with this key. Only valid when not empty().
    Statement statement(Param key) const;

private:
    std::string table_;
    std::string keyColumn_;
    std::vector<std::string> assignments_;
    Params params_;
};

}  // namespace vakor::db
