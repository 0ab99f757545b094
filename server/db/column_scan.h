// Strict reads of one column value into a typed place, as a row scanner does: a value that does
// not fit the place is an error, so a listing can skip the row instead of showing a wrong value.
// These are the one reading of texts, nullable integers and flags that every row scanner shares.
#pragma once

#include <cstdint>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "server/core/result.h"
#include "server/db/database.h"
#include "server/db/value.h"
#include "server/db/value_helpers.h"

namespace vakor::db {

// Into plain text: NULL is an error; bytes are taken as they are; numbers, booleans and
// date-times in their text form.
Result<std::string> scanText(const Value& value);
// Into a nullable integer: NULL gives nullopt; an integer, a whole double or a decimal text gives
// its value; anything else is an error.
Result<std::optional<std::int64_t>> scanNullableInt(const Value& value);
// Into a nullable boolean read as false when NULL: a boolean, the integers 0 and 1, or the texts
// 1, t, T, TRUE, true, True, 0, f, F, FALSE, false, False; anything else is an error.
Result<bool> scanNullableBool(const Value& value);

// Binds the values of one result row to places by their columns' exact, case-sensitive names.
// Columns without a binding are ignored; the first value that does not read is the error, wrapped
// as "scan column <name>: ...".
class RowScanner {
public:
    RowScanner& text(std::string column, std::string& into);
    RowScanner& nullableInt(std::string column, std::optional<std::int64_t>& into);
    RowScanner& flag(std::string column, bool& into);
    // The value as it came, to be converted later.
    RowScanner& value(std::string column, Value& into);
    // Any other reading of a column.
    RowScanner& custom(std::string column, std::function<Status(const Value&)> read);

    Status scan(const Rows& rows, std::size_t index) const;

private:
    struct Binding {
        std::string column;
        std::function<Status(const Value&)> read;
    };
    std::vector<Binding> bindings_;
};

// Readers for RowScanner::custom that the configuration listings share. A text column whose
// NULL shows as "": read as text, trimmed unless `trimmed` is false.
std::function<Status(const Value&)> textOrEmpty(std::string& into, bool trimmed = true);
// A GUID column as lower-case 8-4-4-4-12 text (guidFromValue); NULL gives "".
std::function<Status(const Value&)> guidText(std::string& into);
// A nullable integer column (NullInt64::scan): NULL gives an invalid value; a value that is not
// a whole number is the error.
std::function<Status(const Value&)> nullInt(NullInt64& into);

}  // namespace vakor::db
