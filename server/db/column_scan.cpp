/*
 * Converts a column value of whichever type it holds into one C++ type, or into an error when it
 * does not fit. RowScanner's methods wrap these conversions in closures that refer to the caller's
 * variables and store them under a column name; scan() later runs the closures against one row.
 * The variables must therefore outlive the last scan(), and one scanner can serve row after row,
 * overwriting the same variables. The functions at the end build closures of the same shape for
 * RowScanner::custom.
 */
#include "server/db/column_scan.h"

#include <cmath>
#include <string_view>

#include "server/core/integers.h"
#include "server/core/strings.h"
#include "server/db/value_helpers.h"

namespace vakor::db {
namespace {

// 2^63 as a double: the first whole double that no longer fits a signed 64-bit integer.
constexpr double kInt64Limit = 9223372036854775808.0;

Error conversionError(std::string_view target) { return Error{"converting value to " + std::string(target)}; }

}  // namespace

Result<std::string> scanText(const Value& value) {
    if (isNull(value)) return Error{"converting NULL to string is unsupported"};
    if (const auto* bytes = std::get_if<Bytes>(&value)) return bytes->data;
    return toString(value);
}

Result<std::optional<std::int64_t>> scanNullableInt(const Value& value) {
    if (isNull(value)) return std::optional<std::int64_t>();
    if (const auto* number = std::get_if<std::int64_t>(&value)) return std::optional<std::int64_t>(*number);
    if (const auto* real = std::get_if<double>(&value)) {
        // The trunc comparison rejects fractions and NaN, which never equals itself. The range
        // test must come before the cast, because casting a double outside the range is undefined.
        // -2^63 itself fits, so the lower bound is inclusive and the upper one is not: 3.0 gives
        // 3, while 3.5 and 2^63 are errors.
        if (std::trunc(*real) == *real && *real >= -kInt64Limit && *real < kInt64Limit) {
            return std::optional<std::int64_t>(static_cast<std::int64_t>(*real));
        }
        return conversionError("integer");
    }
    // A value of another type, such as a bool, leaves this empty and ends in the same error as
    // text that does not parse.
    std::optional<std::int64_t> parsed;
    if (const auto* text = std::get_if<std::string>(&value)) parsed = parseDecimalInteger(*text);
    if (const auto* bytes = std::get_if<Bytes>(&value)) parsed = parseDecimalInteger(bytes->data);
    if (parsed) return std::optional<std::int64_t>(*parsed);
    return conversionError("integer");
}

Result<bool> scanNullableBool(const Value& value) {
    if (isNull(value)) return false;
    if (const auto* flag = std::get_if<bool>(&value)) return *flag;
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        if (*number == 0 || *number == 1) return *number == 1;
        return conversionError("boolean");
    }
    std::string_view text;
    if (const auto* s = std::get_if<std::string>(&value)) text = *s;
    else if (const auto* bytes = std::get_if<Bytes>(&value)) text = bytes->data;
    else return conversionError("boolean");
    // The whole text is compared without trimming or case folding, so "tRUE" and "1 " are both
    // errors.
    for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"}) {
        if (text == yes) return true;
    }
    for (std::string_view no : {"0", "f", "F", "FALSE", "false", "False"}) {
        if (text == no) return false;
    }
    return conversionError("boolean");
}

RowScanner& RowScanner::text(std::string column, std::string& into) {
    return custom(std::move(column), [&into](const Value& value) -> Status {
        auto text = scanText(value);
        if (!text) return text.error();
        // Written only after a successful read; a value that fails leaves the earlier content in
        // place.
        into = std::move(*text);
        return {};
    });
}

RowScanner& RowScanner::nullableInt(std::string column, std::optional<std::int64_t>& into) {
    return custom(std::move(column), [&into](const Value& value) -> Status {
        auto number = scanNullableInt(value);
        if (!number) return number.error();
        // The Result tells whether the read worked, the optional inside it whether the column was
        // NULL, so NULL replaces an earlier row's number with nullopt.
        into = *number;
        return {};
    });
}

RowScanner& RowScanner::flag(std::string column, bool& into) {
    return custom(std::move(column), [&into](const Value& value) -> Status {
        auto flag = scanNullableBool(value);
        if (!flag) return flag.error();
        into = *flag;
        return {};
    });
}

RowScanner& RowScanner::value(std::string column, Value& into) {
    return custom(std::move(column), [&into](const Value& value) -> Status {
        into = value;
        return {};
    });
}

RowScanner& RowScanner::custom(std::string column, std::function<Status(const Value&)> read) {
    // The same column may be bound twice; scan() then runs both readers on its value.
    bindings_.push_back({std::move(column), std::move(read)});
    return *this;
}

// `index` must be below rows.rows.size(). An error stops the scan, so variables of earlier columns
// already hold this row's values. A bound column that the result lacks is no error: its variable
// stays as it was.
Status RowScanner::scan(const Rows& rows, std::size_t index) const {
    const auto& values = rows.rows[index];
    for (std::size_t i = 0; i < rows.columns.size() && i < values.size(); ++i) {
        for (const auto& binding : bindings_) {
            if (binding.column != rows.columns[i]) continue;
            if (auto status = binding.read(values[i]); !status) return wrap("scan column " + binding.column, status.error());
        }
    }
    return {};
}

std::function<Status(const Value&)> textOrEmpty(std::string& into, bool trimmed) {
    return [&into, trimmed](const Value& value) -> Status {
        if (isNull(value)) {
            // scanText refuses NULL, so it is handled first; clearing also removes the text of a
            // previously scanned row.
            into.clear();
            return {};
        }
        auto text = scanText(value);
        if (!text) return text.error();
        into = trimmed ? trimCopy(*text) : std::move(*text);
        return {};
    };
}

std::function<Status(const Value&)> guidText(std::string& into) {
    return [&into](const Value& value) -> Status {
        into = guidFromValue(value);
        return {};
    };
}

std::function<Status(const Value&)> nullInt(NullInt64& into) {
    return [&into](const Value& value) -> Status {
        auto scanned = NullInt64::scan(value);
        if (!scanned) return scanned.error();
        into = *scanned;
        return {};
    };
}

}  // namespace vakor::db
