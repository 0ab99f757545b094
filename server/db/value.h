// Typed, nullable column values as every database backend delivers them, and the parameters that
// statements take. Feature code sees only these types, never a driver's.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vakor::db {

struct Null {
    bool operator==(const Null&) const = default;
};

// Raw bytes (varbinary, or a uniqueidentifier as SQL Server's 16 raw bytes).
struct Bytes {
    std::string data;
    bool operator==(const Bytes&) const = default;
};

// A calendar date and time of day as the database stored it, without a zone.
struct DateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int nanosecond = 0;
    bool operator==(const DateTime&) const = default;
};

// A GUID parameter: bound as a uniqueidentifier on SQL Server, as lower-case text on the
// embedded engine. Made by guidParam.
struct GuidParam {
    std::string text;  // 36-character 8-4-4-4-12 form
    bool operator==(const GuidParam&) const = default;
};

// One column value: null, 64-bit integer, double, text, bytes, boolean or date-time.
using Value = std::variant<Null, std::int64_t, double, std::string, Bytes, bool, DateTime>;

// One statement parameter; @p1 is params[0].
using Param = std::variant<Null, std::int64_t, double, std::string, Bytes, bool, DateTime, GuidParam>;
using Params = std::vector<Param>;

inline bool isNull(const Value& v) { return std::holds_alternative<Null>(v); }

}  // namespace vakor::db
