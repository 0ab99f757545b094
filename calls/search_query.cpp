/*
 * Turns a search request into the pieces of SQL that its statements are assembled from. The
 * request's JSON becomes a SearchFilters of plain text, which can be echoed back as JSON or read
 * into conditions and a sort; text that can't be read as a filter adds no condition instead of
 * failing. Filter values travel as parameters, while table names, columns and directions are
 * joined into the text after a pattern or a fixed list has admitted them. The condition text and
 * its parameter list must stay together, because each placeholder in the text was issued as its
 * value was added.
 */
#include "calls/search_query.h"

#include <array>
#include <optional>
#include <string_view>
#include <variant>

#include "calls/call_record.h"
#include "calls/call_tables.h"
#include "server/core/integers.h"
#include "server/core/strings.h"
#include "server/db/table_name.h"
#include "server/web/json_body.h"

namespace vakor::calls {
namespace {

struct NamedValue {
    std::string_view key;
    std::string_view value;
};

// Keys are lower case because the requested type is lowered before the lookup; "Missed" finds
// "missed" and so compares CallType with "Missed_Call".
constexpr std::array<NamedValue, 6> kCallTypes = {{
    {"incoming", "Incoming_Call"},
    {"outgoing", "Outgoing_Call"},
    {"missed", "Missed_Call"},
    {"incoming_missed", "Incoming_Missed_Call"},
    {"outgoing_missed", "Outgoing_Missed_Call"},
    {"voice", "Voice_Call"},
}};

// "time" sorts by the full start date and time, like "date".
constexpr std::array<NamedValue, 8> kSortColumns = {{
    {"date", "CallDateTime"},
    {"time", "CallDateTime"},
    {"duration", "DurationSec"},
    {"dialed", "DialedNumber"},
    {"caller", "CallerID"},
    {"type", "CallType"},
    {"card", "CardID"},
    {"channel", "ChannelID"},
}};

constexpr std::string_view kDefaultSortColumn = "CallDateTime";
// Joined to a date without its dashes these make whole-day bounds in the stored start's form:
// 2024-03-05 gives 20240305000000 as the first second and 20240305235959 as the last.
constexpr std::string_view kDayStart = "000000";
constexpr std::string_view kDayEnd = "235959";
// Hours and minutes only; the seconds are appended where the range is built, so these defaults end
// up as 000000 and 235959.
constexpr std::string_view kTimeFromDefault = "0000";
constexpr std::string_view kTimeToDefault = "2359";

// The match is exact, so callers lower the key first. The returned view stays valid after the call
// because the tables hold string literals.
template <std::size_t N>
std::optional<std::string_view> lookup(const std::array<NamedValue, N>& table, std::string_view key) {
    for (const auto& entry : table) {
        if (entry.key == key) return entry.value;
    }
    return std::nullopt;
}

std::string withoutChar(std::string_view text, char removed) {
    std::string result;
    for (char c : text) {
        if (c != removed) result += c;
    }
    return result;
}

// channel_id as decimal text: a JSON whole number becomes its digits, a string stays as sent (the
// condition reads only decimal text, so "" and "all" mean any channel); other types are absent.
std::string channelIdText(const nlohmann::json& request) {
    auto member = request.find("channel_id");
    if (member == request.end()) return "";
    // The number 5 becomes "5"; 5.0 is not a JSON integer and goes on to the text reading below.
    if (member->is_number_integer()) return member->dump();
    return web::lenientText(request, "channel_id");
}

}  // namespace

SearchFilters buildSearchFilters(const nlohmann::json& request) {
    SearchFilters filters;
    filters.phone = web::lenientText(request, "phone");
    filters.dateFrom = web::lenientText(request, "date_from");
    filters.dateTo = web::lenientText(request, "date_to");
    filters.fromTime = web::lenientText(request, "from");
    filters.toTime = web::lenientText(request, "to");
    filters.type = web::lenientText(request, "type");
    filters.minDuration = web::lenientText(request, "min_duration");
    filters.maxDuration = web::lenientText(request, "max_duration");
    filters.serverId = web::lenientText(request, "server_id");
    filters.channelId = channelIdText(request);
    // The type is checked before get, and any other type leaves the filter unset, which differs
    // from false: unset adds no condition.
    if (auto played = request.find("played"); played != request.end() && played->is_boolean()) {
        filters.played = played->get<bool>();
    }
    filters.sortBy = web::lenientText(request, "sort_by", "date");
    filters.sortOrder = web::lenientText(request, "sort_order", "desc");
    return filters;
}

nlohmann::ordered_json toJson(const SearchFilters& filters) {
    nlohmann::ordered_json json;
    json["phone"] = filters.phone;
    json["date_from"] = filters.dateFrom;
    json["date_to"] = filters.dateTo;
    json["from"] = filters.fromTime;
    json["to"] = filters.toTime;
    json["type"] = filters.type;
    json["min_duration"] = filters.minDuration;
    json["max_duration"] = filters.maxDuration;
    json["server_id"] = filters.serverId;
    // Left out when empty, as played is when unset, so the echo doesn't show a filter the caller
    // didn't send.
    if (!filters.channelId.empty()) json["channel_id"] = filters.channelId;
    if (filters.played) json["played"] = *filters.played;
    json["sort_by"] = filters.sortBy;
    json["sort_order"] = filters.sortOrder;
    return json;
}

db::WhereClause buildWhereParams(const SearchFilters& f) {
    db::WhereBuilder where;
    if (!f.phone.empty()) {
        // One parameter serves both columns, so its placeholder is used twice while the value is
        // added once.
        std::string p = where.add("%" + f.phone + "%");
        where.condition("(CallNumbers LIKE " + p + " OR CallerID LIKE " + p + ")");
    }
    if (!f.dateFrom.empty()) {
        where.condition("GregorianStartSaveDateTime >= " + where.add(withoutChar(f.dateFrom, '-') + std::string(kDayStart)));
    }
    if (!f.dateTo.empty()) {
        where.condition("GregorianStartSaveDateTime <= " + where.add(withoutChar(f.dateTo, '-') + std::string(kDayEnd)));
    }
    // Characters 9 to 14 of the stored start are its time of day: 20240305093015 gives 093015,
    // compared as the number 93015. Either end may be missing; from "09:30" alone, the range is
    // 093000 to 235959.
    if (!f.fromTime.empty() || !f.toTime.empty()) {
        std::string from = withoutChar(f.fromTime, ':');
        std::string to = withoutChar(f.toTime, ':');
        // Both values are added in statements of their own because C++ doesn't fix the order in
        // which the operands of + are evaluated; this way the start always takes the earlier
        // parameter.
        std::string first = where.add((from.empty() ? std::string(kTimeFromDefault) : from) + "00");
        std::string second = where.add((to.empty() ? std::string(kTimeToDefault) : to) + "59");
        where.condition("(CAST(SUBSTRING(CAST(GregorianStartSaveDateTime AS VARCHAR(20)), 9, 6) AS INT) BETWEEN " +
                        first + " AND " + second + ")");
    }
    if (std::string type = asciiLower(f.type); !type.empty() && type != "all") {
        // A type that is not in the list adds no condition, so the search then takes calls of
        // every type, as with "all".
        if (auto stored = lookup(kCallTypes, type)) where.condition("CallType = " + where.add(std::string(*stored)));
    }
    // Zero is a limit like any other number; only text that doesn't parse leaves the condition
    // out.
    if (auto minimum = parseDecimalInteger(f.minDuration)) where.condition("Duration >= " + where.add(*minimum));
    if (auto maximum = parseDecimalInteger(f.maxDuration)) where.condition("Duration <= " + where.add(*maximum));
    if (auto server = parseDecimalInteger(f.serverId)) where.condition("RecordServerID = " + where.add(*server));
    // The channel and played filters: a call never marked counts as not played.
    if (auto channel = parseDecimalInteger(f.channelId)) where.condition("ChannelID = " + where.add(*channel));
    if (f.played) {
        // In SQL a comparison with NULL is never true, so unmarked calls need the IS NULL branch.
        // Its parentheses keep the OR from taking in the neighbouring AND conditions.
        std::string p = where.add(*f.played);
        where.condition(*f.played ? "Played = " + p : "(Played = " + p + " OR Played IS NULL)");
    }
    return std::move(where).finish();
}

// Both parts end up as statement text, not parameters, so neither is copied from the request
// unless it equals a listed word. An unknown column falls back to the start and an unknown
// direction to "desc"; "ASC" is accepted as "asc".
SortClause getSortClause(const SearchFilters& filters) {
    SortClause sort;
    sort.column = std::string(lookup(kSortColumns, asciiLower(filters.sortBy)).value_or(kDefaultSortColumn));
    std::string direction = asciiLower(filters.sortOrder);
    sort.direction = (direction == "asc" || direction == "desc") ? direction : "desc";
    return sort;
}

std::vector<std::string> searchableTables(const std::vector<std::string>& discovered) {
    std::vector<std::string> tables;
    for (const auto& name : discovered) {
        if (matchesSearchTableRe(name)) tables.push_back(name);
    }
    return tables;
}

namespace {

// The condition of one limit, its start added to the parameters when it has one.
std::string limitCondition(const StartLimit& limit, std::vector<db::Param>& params) {
    using Side = StartLimit::Side;
    std::string column(kStoredStartColumn);
    // These two sides return before a parameter is added, since their conditions have no
    // placeholder to use it.
    if (limit.side == Side::Known) return column + " IS NOT NULL";
    if (limit.side == Side::Unknown) return column + " IS NULL";
    std::string value = db::addParam(params, limit.start);
    switch (limit.side) {
        case Side::AtOrAfter: return column + " >= " + value;
        case Side::BeforeOrNull: return "(" + column + " < " + value + " OR " + column + " IS NULL)";
        case Side::AtOrBeforeOrNull: return "(" + column + " <= " + value + " OR " + column + " IS NULL)";
        case Side::After: return column + " > " + value;
        case Side::Before: return column + " < " + value;
        case Side::AtOrBefore: return column + " <= " + value;
        case Side::Known:
        case Side::Unknown: break;  // answered above, without a parameter
    }
    return {};
}

}  // namespace

// The filters' parameters come first and the limits continue their numbering, so the order of
// `limits` decides the order of the added values. With no filter set the first limit opens the
// WHERE; the others are joined by AND.
db::WhereClause whereWithin(const SearchFilters& filters, const StartLimits& limits) {
    db::WhereClause where = buildWhereParams(filters);
    for (const auto& limit : limits) {
        where.text += (where.text.empty() ? "WHERE " : " AND ") + limitCondition(limit, where.params);
    }
    return where;
}

// The same `where` text is repeated for every table, so all branches share one set of parameters,
// however many tables there are. No tables gives an empty string, not a statement.
std::string unionOfTables(const std::vector<std::string>& tables, const std::string& where,
                          std::string (*select)(std::string_view table)) {
    std::string sql;
    for (const auto& table : tables) {
        if (!sql.empty()) sql += " UNION ALL ";
        sql += select(table);
        if (!where.empty()) sql += " " + where;
    }
    return sql;
}

// Rows selected this way have no CallDateTime, so ordering them needs searchOrder with "StartKey"
// as its start column.
std::string storedCallRowSelect(std::string_view table) {
    return callColumnsSelect(table, std::string(kStoredStartColumn) + " AS StartKey");
}

// (SQL Server refuses a column named twice in ORDER BY.)
std::string searchOrder(const SortClause& sort, std::string_view alias, std::string_view startColumn) {
    auto name = [&](std::string_view column) {
        return std::string(alias) + "." + std::string(column == "CallDateTime" ? startColumn : column);
    };
    std::string clause = name(sort.column) + " " + sort.direction;
    for (std::string_view key : {"CallDateTime", "DialedNumber", "CallerID"}) {
        // The key is compared under its CallDateTime name, before `name` replaces it, so the start
        // is not repeated when it is called StartKey. Sorting by DurationSec desc gives
        // d.DurationSec desc, d.CallDateTime desc, d.DialedNumber desc, d.CallerID desc; sorting
        // by CallerID leaves out the last key.
        if (key != sort.column) clause += ", " + name(key) + " " + sort.direction;
    }
    return clause;
}

}  // namespace vakor::calls
