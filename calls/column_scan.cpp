/*
 * Converts one database value by testing which type it holds, and returns an error where the value
 * has no exact counterpart. Each function settles NULL first, and each differently: an error for
 * text, no value for an integer, false for a boolean. Integers held as text or as bytes both go
 * through parseDecimalInteger, so the same spellings are accepted from either.
 */
#include "calls/column_scan.h"

#include "calls/decimal_text.h"

#include <cmath>
#include <string_view>

#include "server/db/value_helpers.h"

namespace vakor::calls {
namespace {

// 2^63 as a double: the first whole double that no longer fits a signed 64-bit integer.
constexpr double kInt64Limit = 9223372036854775808.0;

Error conversionError(std::string_view target) { return Error{"converting value to " + std::string(target)}; }

}  // namespace

Result<std::string> scanText(const db::Value& value) {
    if (db::isNull(value)) return Error{"converting NULL to string is unsupported"};
    if (const auto* bytes = std::get_if<db::Bytes>(&value)) return bytes->data;
    return db::toString(value);
}

Result<std::optional<std::int64_t>> scanNullableInt(const db::Value& value) {
    if (db::isNull(value)) return std::optional<std::int64_t>();
    if (const auto* number = std::get_if<std::int64_t>(&value)) return std::optional<std::int64_t>(*number);
    if (const auto* real = std::get_if<double>(&value)) {
        // The upper bound is exclusive because 2^63 does not fit, while -2^63 does. So 3.0 gives
        // 3, 3.5 fails the truncation test, and NaN fails because it does not equal itself. The
        // range has to be checked before the cast, which is undefined for a value outside it.
        if (std::trunc(*real) == *real && *real >= -kInt64Limit && *real < kInt64Limit) {
            return std::optional<std::int64_t>(static_cast<std::int64_t>(*real));
        }
        return conversionError("integer");
    }
    std::optional<std::int64_t> parsed;
    if (const auto* text = std::get_if<std::string>(&value)) parsed = parseDecimalInteger(*text);
    if (const auto* bytes = std::get_if<db::Bytes>(&value)) parsed = parseDecimalInteger(bytes->data);
    if (parsed) return std::optional<std::int64_t>(*parsed);
    return conversionError("integer");
}

Result<bool> scanNullableBool(const db::Value& value) {
    if (db::isNull(value)) return false;
    if (const auto* flag = std::get_if<bool>(&value)) return *flag;
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        if (*number == 0 || *number == 1) return *number == 1;
        return conversionError("boolean");
    }
    std::string_view text;
    if (const auto* s = std::get_if<std::string>(&value)) text = *s;
    else if (const auto* bytes = std::get_if<db::Bytes>(&value)) text = bytes->data;
    else return conversionError("boolean");
    // The comparison is exact: "tRUE", " 1" and an empty text match neither list and end in the
    // error.
    for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"}) {
        if (text == yes) return true;
    }
    for (std::string_view no : {"0", "f", "F", "FALSE", "false", "False"}) {
        if (text == no) return false;
    }
    return conversionError("boolean");
}

}  // namespace vakor::calls
