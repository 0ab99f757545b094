// Strict reads of one column value into a typed place, as a row scanner does: a value that does
// not fit the place is an error, so the listing can skip the row instead of showing a wrong value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/core/result.h"
#include "server/db/value.h"

namespace vakor::calls {

// Into plain text: NULL is an error; bytes are taken as they are; numbers, booleans and
// date-times in their text form.
Result<std::string> scanText(const db::Value& value);
// Into a nullable integer: NULL gives nullopt; an integer, a whole double or a decimal text gives
// its value; anything else is an error.
Result<std::optional<std::int64_t>> scanNullableInt(const db::Value& value);
// Into a nullable boolean read as false when NULL: a boolean, the integers 0 and 1, or the texts
// 1, t, T, TRUE, true, True, 0, f, F, FALSE, false, False; anything else is an error.
Result<bool> scanNullableBool(const db::Value& value);

}  // namespace vakor::calls
