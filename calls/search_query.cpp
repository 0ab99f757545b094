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
constexpr std::string_view kDayStart = "000000";
constexpr std::string_view kDayEnd = "235959";
constexpr std::string_view kTimeFromDefault = "0000";
constexpr std::string_view kTimeToDefault = "2359";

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

constexpr std::string_view kStartColumn = "GregorianStartSaveDateTime";

// The condition of one limit, its start added to the parameters when it has one.
std::string limitCondition(const StartLimit& limit, std::vector<db::Param>& params) {
    std::string column(kStartColumn);
    if (limit.side == StartLimit::Side::Known) return column + " IS NOT NULL";
    if (limit.side == StartLimit::Side::Unknown) return column + " IS NULL";
    std::string value = db::addParam(params, limit.start);
    std::string condition;
    switch (limit.side) {
        case StartLimit::Side::AtOrAfter: condition = column + " >= " + value; break;
        case StartLimit::Side::BeforeOrNull:
            condition = "(" + column + " < " + value + " OR " + column + " IS NULL)";
            break;
        case StartLimit::Side::AtOrBeforeOrNull:
            condition = "(" + column + " <= " + value + " OR " + column + " IS NULL)";
            break;
        case StartLimit::Side::After: condition = column + " > " + value; break;
        // Counting most of a table reads it in stored order: no index for this condition.
        case StartLimit::Side::NotAfter: condition = "ISNULL(" + column + ", 0) <= " + value; break;
        case StartLimit::Side::Before: condition = column + " < " + value; break;
        case StartLimit::Side::AtOrBefore: condition = column + " <= " + value; break;
        case StartLimit::Side::Known:
        case StartLimit::Side::Unknown: break;  // answered above, without a parameter
    }
    return condition;
}

db::WhereClause whereWithin(const SearchFilters& filters, const StartLimits& limits) {
    db::WhereClause where = buildWhereParams(filters);
    for (const auto& limit : limits) {
        where.text += (where.text.empty() ? "WHERE " : " AND ") + limitCondition(limit, where.params);
    }
    return where;
}

StartLimits limitsOf(std::optional<StartLimit> limit) { return limit ? StartLimits{*limit} : StartLimits{}; }

std::string unionOf(const std::vector<std::string>& tables, const std::string& where,
                    std::string (*select)(std::string_view table)) {
    std::string sql;
    for (const auto& table : tables) {
        if (!sql.empty()) sql += " UNION ALL ";
        sql += select(table);
        if (!where.empty()) sql += " " + where;
    }
    return sql;
}

std::string unionOfTables(const std::vector<std::string>& tables, const std::string& where) {
    return unionOf(tables, where, callRowSelect);
}

// The deduplication key of a call as stored: start digits, dialled and calling number.
std::string callKeySelect(std::string_view table) {
    return "SELECT " + std::string(kStartColumn) +
           " AS StartKey, ISNULL(CallNumbers, '') AS DialedNumber, ISNULL(CallerID, '') AS CallerID FROM " +
           db::bracketName(table);
}

// The sort column, then the rest of the deduplication key in the same direction: every kept row
// has a distinct key, so the order is total and pages fetched one by one neither repeat nor skip
// a call that ties on the sort column. (SQL Server refuses a column named twice in ORDER BY.)
std::string orderBy(const SortClause& sort, std::string_view alias = "d", std::string_view startColumn = "CallDateTime") {
    auto name = [&](std::string_view column) {
        return std::string(alias) + "." + std::string(column == "CallDateTime" ? startColumn : column);
    };
    std::string clause = name(sort.column) + " " + sort.direction;
    for (std::string_view key : {"CallDateTime", "DialedNumber", "CallerID"}) {
        if (key != sort.column) clause += ", " + name(key) + " " + sort.direction;
    }
    return clause;
}

// channel_id as decimal text: a JSON whole number becomes its digits, a string stays as sent (the
// condition reads only decimal text, so "" and "all" mean any channel); other types are absent.
std::string channelIdText(const nlohmann::json& request) {
    auto member = request.find("channel_id");
    if (member == request.end()) return "";
    if (member->is_number_integer()) return member->dump();
    return web::lenientText(request, "channel_id");
}

// The call row with the stored start as StartKey in place of CallDateTime.
std::string storedCallRowSelect(std::string_view table) {
    return callColumnsSelect(table, std::string(kStartColumn) + " AS StartKey");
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
    if (!filters.channelId.empty()) json["channel_id"] = filters.channelId;
    if (filters.played) json["played"] = *filters.played;
    json["sort_by"] = filters.sortBy;
    json["sort_order"] = filters.sortOrder;
    return json;
}

db::WhereClause buildWhereParams(const SearchFilters& f) {
    db::WhereBuilder where;
    if (!f.phone.empty()) {
        std::string p = where.add("%" + f.phone + "%");
        where.condition("(CallNumbers LIKE " + p + " OR CallerID LIKE " + p + ")");
    }
    if (!f.dateFrom.empty()) {
        where.condition("GregorianStartSaveDateTime >= " + where.add(withoutChar(f.dateFrom, '-') + std::string(kDayStart)));
    }
    if (!f.dateTo.empty()) {
        where.condition("GregorianStartSaveDateTime <= " + where.add(withoutChar(f.dateTo, '-') + std::string(kDayEnd)));
    }
    if (!f.fromTime.empty() || !f.toTime.empty()) {
        std::string from = withoutChar(f.fromTime, ':');
        std::string to = withoutChar(f.toTime, ':');
        std::string first = where.add((from.empty() ? std::string(kTimeFromDefault) : from) + "00");
        std::string second = where.add((to.empty() ? std::string(kTimeToDefault) : to) + "59");
        where.condition("(CAST(SUBSTRING(CAST(GregorianStartSaveDateTime AS VARCHAR(20)), 9, 6) AS INT) BETWEEN " +
                        first + " AND " + second + ")");
    }
    if (std::string type = asciiLower(f.type); !type.empty() && type != "all") {
        if (auto stored = lookup(kCallTypes, type)) where.condition("CallType = " + where.add(std::string(*stored)));
    }
    if (auto minimum = parseDecimalInteger(f.minDuration)) where.condition("Duration >= " + where.add(*minimum));
    if (auto maximum = parseDecimalInteger(f.maxDuration)) where.condition("Duration <= " + where.add(*maximum));
    if (auto server = parseDecimalInteger(f.serverId)) where.condition("RecordServerID = " + where.add(*server));
    // The channel and played filters: a call never marked counts as not played.
    if (auto channel = parseDecimalInteger(f.channelId)) where.condition("ChannelID = " + where.add(*channel));
    if (f.played) {
        std::string p = where.add(*f.played);
        where.condition(*f.played ? "Played = " + p : "(Played = " + p + " OR Played IS NULL)");
    }
    return std::move(where).finish();
}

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
        if (matchesDashboardTableRe(name)) tables.push_back(name);
    }
    return tables;
}

db::Statement buildSearchStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                               std::int64_t page, std::int64_t perPage) {
    db::WhereClause where = buildWhereParams(filters);
    SortClause sort = getSortClause(filters);
    db::Statement statement;
    // The call id settles which of a call's rows in one table is kept, so that the same call
    // looks the same on every page and in every way of reaching it.
    statement.sql = "WITH Combined AS (" + unionOfTables(tables, where.text) +
                    "), Deduped AS (SELECT c.*, ROW_NUMBER() OVER (PARTITION BY c.CallDateTime, c.DialedNumber, "
                    "c.CallerID ORDER BY c.tbl, c.CallID) AS rn FROM Combined c) "
                    "SELECT COUNT(*) OVER () AS TotalCnt, d.* FROM Deduped d WHERE d.rn = 1 ORDER BY " +
                    orderBy(sort);
    statement.params = std::move(where.params);
    if (perPage > 0) {
        statement.sql += "\n";
        db::appendPaging(statement, perPage * (page - 1), perPage);
    }
    return statement;
}

db::Statement buildStoredKeySearchStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                                        std::int64_t page, std::int64_t perPage, std::optional<StartLimit> limit) {
    return buildStoredKeySearchStatement(tables, filters, page, perPage, limitsOf(limit));
}

db::Statement buildStoredKeySearchStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                                        std::int64_t page, std::int64_t perPage, const StartLimits& limits) {
    db::WhereClause where = whereWithin(filters, limits);
    SortClause sort = getSortClause(filters);
    db::Statement statement;
    statement.sql = "WITH Combined AS (" + unionOf(tables, where.text, storedCallRowSelect) +
                    "), Deduped AS (SELECT c.*, ROW_NUMBER() OVER (PARTITION BY c.StartKey, c.DialedNumber, "
                    "c.CallerID ORDER BY c.tbl, c.CallID) AS rn FROM Combined c), "
                    "Kept AS (SELECT COUNT(*) OVER () AS TotalCnt, d.* FROM Deduped d WHERE d.rn = 1";
    statement.params = std::move(where.params);
    // The page is cut inside Kept, after the window count, so only its rows get a start time.
    if (perPage > 0) {
        statement.sql += " ORDER BY " + orderBy(sort, "d", "StartKey") + " ";
        db::appendPaging(statement, perPage * (page - 1), perPage);
    }
    statement.sql += ") SELECT k.TotalCnt, k.tbl, " + startTimeExpression("k.StartKey") +
                     " AS CallDateTime, k.DurationSec, k.DialedNumber, k.CallerID, k.CallType, k.CardID, "
                     "k.ChannelID, k.CallID, k.Played, k.PhoneBookName FROM Kept k ORDER BY " +
                     orderBy(sort, "k", "StartKey");
    return statement;
}

db::Statement buildTableBestStatement(const std::string& table, const SearchFilters& filters, std::int64_t count) {
    db::WhereClause where = buildWhereParams(filters);
    SortClause sort = getSortClause(filters);
    std::string top = db::addParam(where.params, count);
    // The derived table makes the order's names the call row's columns (CallerID is the stored
    // column with '' for NULL), on both engines.
    return {"SELECT TOP (" + top + ") b.* FROM (" + storedCallRowSelect(table) +
                (where.text.empty() ? "" : " " + where.text) + ") b ORDER BY " + orderBy(sort, "b", "StartKey"),
            std::move(where.params)};
}

db::Statement buildCandidateCallsStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                                           const std::vector<std::int64_t>& starts, bool withoutStart,
                                           const std::vector<OrderValues>& edges) {
    db::WhereClause where = buildWhereParams(filters);
    SortClause sort = getSortClause(filters);
    const std::string start(kStartColumn);
    const std::string prefix = where.text.empty() ? " WHERE " : " " + where.text + " AND ";
    std::string combined;
    auto addPart = [&](const std::string& condition) {
        for (const auto& table : tables) {
            if (!combined.empty()) combined += " UNION ALL ";
            combined += storedCallRowSelect(table) + prefix + condition;
        }
    };
    if (!starts.empty()) {
        std::string list;
        for (std::int64_t value : starts) list += (list.empty() ? "" : ", ") + db::addParam(where.params, value);
        addPart(start + " IN (" + list + ")");
    }
    // Apart from the list, so that each part is answered through the start index.
    if (withoutStart) addPart(start + " IS NULL");

    static constexpr std::array<std::string_view, 11> kColumns = {"tbl",      "StartKey", "DurationSec", "DialedNumber",
                                                                  "CallerID", "CallType", "CardID",      "ChannelID",
                                                                  "CallID",   "Played",   "PhoneBookName"};
    std::string marked = "SELECT ";
    for (auto column : kColumns) marked += "d." + std::string(column) + ", ";
    marked += "0 AS Edge FROM Deduped d WHERE d.rn = 1";
    auto valueOf = [&](const db::Value& value) -> std::string {
        if (db::isNull(value)) return "NULL";
        return db::addParam(where.params, std::visit([](const auto& v) -> db::Param { return v; }, value));
    };
    for (const auto& edge : edges) {
        marked += " UNION ALL SELECT ";
        for (auto column : kColumns) {
            if (column == sort.column) marked += valueOf(edge.sortValue);
            else if (column == "StartKey") marked += valueOf(edge.start);
            else if (column == "DialedNumber") marked += valueOf(edge.dialled);
            else if (column == "CallerID") marked += valueOf(edge.caller);
            else marked += "NULL";
            marked += ", ";
        }
        marked += "1";
    }

    std::string selected;
    for (auto column : kColumns) {
        selected += ", ";
        selected += column == "StartKey" ? startTimeExpression("m.StartKey") + " AS CallDateTime"
                                         : "m." + std::string(column);
    }
    return {"WITH Combined AS (" + combined +
                "), Deduped AS (SELECT c.*, ROW_NUMBER() OVER (PARTITION BY c.StartKey, c.DialedNumber, c.CallerID "
                "ORDER BY c.tbl, c.CallID) AS rn FROM Combined c), Marked AS (" + marked + ") SELECT m.Edge" +
                selected + " FROM Marked m ORDER BY " + orderBy(sort, "m", "StartKey") + ", m.Edge",
            std::move(where.params)};
}

db::Statement buildCountStatement(const std::vector<std::string>& tables, const SearchFilters& filters) {
    db::WhereClause where = buildWhereParams(filters);
    return {"WITH Combined AS (" + unionOfTables(tables, where.text) +
                ") SELECT COUNT(*) FROM (SELECT DISTINCT CallDateTime, DialedNumber, CallerID FROM Combined) d",
            std::move(where.params)};
}

db::Statement buildKeyCountStatement(const std::vector<std::string>& tables, const SearchFilters& filters,
                                 std::optional<StartLimit> limit) {
    db::WhereClause where = whereWithin(filters, limitsOf(limit));
    return {"WITH Combined AS (" + unionOf(tables, where.text, callKeySelect) +
                ") SELECT COUNT(*) FROM (SELECT DISTINCT StartKey, DialedNumber, CallerID FROM Combined) d",
            std::move(where.params)};
}

db::Statement buildStartRankStatement(const std::string& table, const SearchFilters& filters, bool newestFirst,
                                  std::int64_t rank, std::optional<StartLimit> limit) {
    return buildStartRankStatement(table, filters, newestFirst, rank, limitsOf(limit));
}

db::Statement buildStartRankStatement(const std::string& table, const SearchFilters& filters, bool newestFirst,
                                  std::int64_t rank, const StartLimits& limits) {
    db::WhereClause where = whereWithin(filters, limits);
    std::string start(kStartColumn);
    // Rows without a start come first oldest first; they lie inside every limit of that side.
    where.text += (where.text.empty() ? "WHERE " : " AND ") + start + " IS NOT NULL";
    std::string skipped = db::addParam(where.params, rank - 1);
    return {"SELECT " + start + " AS StartKey FROM " + db::bracketName(table) + " " + where.text + " ORDER BY " + start +
                (newestFirst ? " DESC" : " ASC") + " OFFSET " + skipped + " ROWS FETCH NEXT 1 ROWS ONLY",
            std::move(where.params)};
}

db::Statement buildStartEdgeStatement(const std::string& table, bool newest) {
    return {"SELECT " + std::string(newest ? "MAX(" : "MIN(") + std::string(kStartColumn) + ") AS StartKey FROM " +
                db::bracketName(table),
            {}};
}

db::Statement buildTableShapeStatement(const std::string& table, std::int64_t start) {
    std::string from = " FROM " + db::bracketName(table);
    std::string column(kStartColumn);
    return {"SELECT (SELECT COUNT(*)" + from + ") AS AllRows, (SELECT COUNT(*)" + from + " WHERE " + column +
                " > @p1) AS RecentRows, (SELECT MAX(" + column + ")" + from + ") AS Newest",
            {db::Param(start)}};
}

db::Statement buildLatestStatement(const std::string& table, std::int64_t offset, std::int64_t perPage) {
    // CallID breaks ties of the start time, so that consecutive pages neither repeat nor skip a call.
    return {callRowSelect(table) +
                " ORDER BY GregorianStartSaveDateTime DESC, CallID OFFSET @p1 ROWS FETCH NEXT @p2 ROWS ONLY",
            {db::Param(offset), db::Param(perPage + 1)}};
}

}  // namespace vakor::calls
