// Turning column values, whatever backend delivered them, into what the JSON API shows: GUID
// text, nullable and loosely typed integers, texts; and the small query helpers every data
// handler shares. The conversions never fail: unknown shapes give 0 or a textual form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/core/result.h"
#include "server/db/database.h"
#include "server/db/value.h"

namespace vakor::db {

// 16 raw bytes (SQL Server's order: the first three groups least significant byte first)
// become lower-case 8-4-4-4-12 text; any other input comes back unchanged.
std::string guidFromString(std::string_view raw);

// NULL gives ""; bytes and text go through guidFromString; anything else its textual form.
std::string guidFromValue(const Value& value);

// Whether text is a GUID in the 8-4-4-4-12 form, hexadecimal digits of either case: the form
// SQL Server converts to a uniqueidentifier, checked before a statement so that both backends
// refuse the same ids.
bool isGuidText(std::string_view text);

// The uniqueidentifier parameter for GUID text: trimmed, "-" removed, the rest decoded as
// hexadecimal into at most 16 bytes of a zero-filled GUID. Text that does not decode gives the
// all-zero GUID.
GuidParam guidParam(std::string_view text);

// NULL 0; integers as they are; doubles truncated toward zero; text read as a base-10 integer
// with optional sign (0 when it is not one, spaces included; clamped when out of range);
// booleans, bytes and date-times 0.
std::int64_t toInt(const Value& value);

// NULL ""; bytes as text; date-times "YYYY-MM-DD HH:MM:SS"; integers in decimal; booleans
// "true"/"false"; doubles in the shortest form that reads back exactly, with an exponent from
// one million up and below 0.0001 ("1e+06").
std::string toString(const Value& value);

// Flag columns: NULL false; booleans; numbers other than 0; the texts "1" and "true" (any case).
bool toBool(const Value& value);

// A nullable 64-bit integer for answers: JSON null when not Valid.
struct NullInt64 {
    std::int64_t Int64 = 0;
    bool Valid = false;

    // NULL gives not Valid; an integer, a whole double, a boolean or an integer text gives the
    // value; anything else is a scan error.
    static Result<NullInt64> scan(const Value& value);
    // The statement parameter: NULL when not Valid.
    Param param() const;
    bool operator==(const NullInt64&) const = default;
};

template <typename BasicJson>
void to_json(BasicJson& json, const NullInt64& value) {
    if (value.Valid) {
        json = value.Int64;
    } else {
        json = nullptr;
    }
}

// Whether a base table of that name exists (views do not count; the database's collation
// compares the name). Any error counts as no. Asks the database every time.
bool tableExists(Execer& db, std::string_view name);

}  // namespace vakor::db
