// The call APIs behind the calls page. Each handler follows its steps in order: read the input,
// ask the database, log, answer.
#include "calls/call_handlers.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "calls/call_search.h"
#include "calls/call_tables.h"
#include "calls/column_scan.h"
#include "calls/decimal_text.h"
#include "calls/search_query.h"
#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/db/value_helpers.h"

namespace vakor::calls {
namespace {

constexpr std::int64_t kDefaultPage = 1;
constexpr std::int64_t kDefaultPerPage = 100;
constexpr std::int64_t kMaxPerPage = 500;
// Pages beyond this are answered like any page past the end; the bound keeps the offset
// arithmetic far from overflow.
constexpr double kMaxPage = 1e9;

// A JSON number truncated toward zero, within ±kMaxPage; `fallback` for anything else.
std::int64_t jsonInteger(const nlohmann::json& body, const char* key, std::int64_t fallback) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_number()) return fallback;
    double value = std::trunc(it->get<double>());
    if (value > kMaxPage) value = kMaxPage;
    if (value < -kMaxPage) value = -kMaxPage;
    return static_cast<std::int64_t>(value);
}

// A missing parameter gives the default; one that does not read as a decimal integer gives 0.
std::int64_t queryInteger(const web::Request& req, std::string_view name, std::int64_t fallback) {
    auto value = req.queryValue(name);
    if (!value) return fallback;
    auto number = parseDecimalInteger(*value);
    if (!number) return 0;
    if (*number > static_cast<std::int64_t>(kMaxPage)) return static_cast<std::int64_t>(kMaxPage);
    if (*number < -static_cast<std::int64_t>(kMaxPage)) return -static_cast<std::int64_t>(kMaxPage);
    return *number;
}

// The body as a JSON object; null counts as an empty one. nullopt when it does not decode.
std::optional<nlohmann::json> decodeObject(const std::string& body) {
    auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    if (json.is_null()) return nlohmann::json::object();
    if (!json.is_object()) return std::nullopt;
    return json;
}

nlohmann::ordered_json callsJson(const std::vector<CallRecord>& calls) {
    auto list = nlohmann::ordered_json::array();
    for (const auto& call : calls) list.push_back(toJson(call));
    return list;
}

void answerCount(AppContext& app, const SearchFilters& filters, web::Response& res) {
    auto total = buildCountQuery(*app.db, filters, &processSearchTotals());
    if (!total) {
        logWrite(LogLevel::Error, "SEARCH_COUNT_ERROR | %s", total.error().message.c_str());
        res.jsonError(500, total.error().message);
        return;
    }
    logWrite(LogLevel::Info, "SEARCH_COUNT | Total: %lld", static_cast<long long>(*total));
    nlohmann::ordered_json answer;
    answer["total"] = *total;
    res.json(200, answer);
}

void answerPage(AppContext& app, const SearchFilters& filters, std::int64_t page, std::int64_t perPage,
                web::Response& res) {
    auto result = searchTables(*app.db, page, perPage, filters, processChannelNames(), &processSearchTotals());
    if (!result) {
        logWrite(LogLevel::Error, "SEARCH_ERROR | %s", result.error().message.c_str());
        res.jsonError(500, result.error().message);
        return;
    }
    logWrite(LogLevel::Info, "SEARCH_RESULT | Total: %lld | Returned: %zu", static_cast<long long>(result->total),
             result->calls.size());
    nlohmann::ordered_json answer;
    answer["filters"] = toJson(filters);
    answer["page"] = page;
    answer["per_page"] = perPage;
    answer["total"] = result->total;
    answer["total_pages"] = (result->total + perPage - 1) / perPage;
    answer["has_more"] = page * perPage < result->total;
    answer["calls"] = callsJson(result->calls);
    res.json(200, answer);
}

}  // namespace

void searchHandler(AppContext& app, web::Request& req, web::Response& res) {
    auto body = decodeObject(req.body);
    if (!body) {
        res.jsonError(400, "invalid request");
        return;
    }
    std::int64_t page = jsonInteger(*body, "page", kDefaultPage);
    if (page <= 0) page = 1;
    // A page size of 0 or less is taken as the default: a recorder holds millions of calls, so the
    // page asks for them a page at a time.
    std::int64_t perPage = jsonInteger(*body, "per_page", kDefaultPerPage);
    if (perPage > kMaxPerPage) perPage = kMaxPerPage;
    if (perPage <= 0) perPage = kDefaultPerPage;
    auto countOnly = body->find("count_only");
    bool onlyCount = countOnly != body->end() && countOnly->is_boolean() && countOnly->get<bool>();
    SearchFilters filters = buildSearchFilters(*body);

    logWrite(LogLevel::Info, "SEARCH | Page: %lld/%lld | Filters: phone=%s, date=%s-%s, type=%s",
             static_cast<long long>(page), static_cast<long long>(perPage), filters.phone.c_str(),
             filters.dateFrom.c_str(), filters.dateTo.c_str(), filters.type.c_str());
    if (onlyCount) answerCount(app, filters, res);
    else answerPage(app, filters, page, perPage, res);
}

void latestHandler(AppContext& app, web::Request& req, web::Response& res) {
    std::int64_t page = queryInteger(req, "page", kDefaultPage);
    std::int64_t perPage = queryInteger(req, "per_page", kDefaultPerPage);

    auto tables = discoverTables(*app.db);
    if (!tables) {
        res.jsonError(500, tables.error().message);
        return;
    }
    // Only the table whose name sorts last is read, and only if its name may go into SQL.
    auto searchable = searchableTables(*tables);
    if (searchable.empty()) {
        nlohmann::ordered_json answer;
        answer["calls"] = nlohmann::ordered_json::array();
        answer["table"] = "";
        answer["has_more"] = false;
        res.json(200, answer);
        return;
    }
    const std::string& table = searchable.back();

    if (perPage <= 0) perPage = kDefaultPerPage;
    if (perPage > kMaxPerPage) perPage = kMaxPerPage;
    std::int64_t offset = page <= 0 ? 0 : (page - 1) * perPage;

    Statement statement = buildLatestStatement(table, offset, perPage);
    auto rows = app.db->query(statement.sql, statement.params);
    if (!rows) {
        logWrite(LogLevel::Error, "LATEST_ERROR | %s", rows.error().message.c_str());
        res.jsonError(500, rows.error().message);
        return;
    }
    auto calls = scanCallRows(*app.db, *rows, processChannelNames());
    bool hasMore = static_cast<std::int64_t>(calls.size()) > perPage;
    if (hasMore) calls.resize(static_cast<std::size_t>(perPage));

    logWrite(LogLevel::Info, "LATEST_RESULT | Table: %s | Calls: %zu | HasMore: %s", table.c_str(), calls.size(),
             hasMore ? "true" : "false");
    nlohmann::ordered_json answer;
    answer["calls"] = callsJson(calls);
    answer["table"] = table;
    answer["has_more"] = hasMore;
    res.json(200, answer);
}

void tablesHandler(AppContext& app, web::Request&, web::Response& res) {
    auto tables = discoverTables(*app.db);
    if (!tables) {
        res.jsonError(500, tables.error().message);
        return;
    }
    // With no call table the list is null, not empty.
    nlohmann::ordered_json answer;
    answer["tables"] = nullptr;
    for (const auto& table : *tables) answer["tables"].push_back(table);
    res.json(200, answer);
}

void serversHandler(AppContext& app, web::Request&, web::Response& res) {
    nlohmann::ordered_json answer;
    answer["servers"] = nlohmann::ordered_json::array();
    if (!db::tableExists(*app.db, "OfflineRecordServers")) {
        res.json(200, answer);
        return;
    }
    auto rows = app.db->query(kRecordServersSql);
    if (!rows) {
        logWrite(LogLevel::Error, "SERVERS_ERROR | %s", rows.error().message.c_str());
        res.jsonError(500, rows.error().message);
        return;
    }
    for (const auto& row : rows->rows) {
        if (row.size() < 2) continue;
        auto id = scanNullableInt(row[0]);
        if (!id) continue;
        nlohmann::ordered_json server;
        server["id"] = id->value_or(0);
        server["name"] = db::isNull(row[1]) ? std::string() : trimCopy(db::toString(row[1]));
        answer["servers"].push_back(std::move(server));
    }
    res.json(200, answer);
}

void markPlayedHandler(AppContext& app, web::Request& req, web::Response& res) {
    auto body = decodeObject(req.body);
    std::string callId, table;
    bool decoded = body.has_value();
    for (auto [key, into] : {std::pair{"call_id", &callId}, std::pair{"table", &table}}) {
        if (!decoded) break;
        auto it = body->find(key);
        if (it == body->end() || it->is_null()) continue;
        if (!it->is_string()) decoded = false;
        else *into = it->get<std::string>();
    }
    if (!decoded) {
        res.jsonError(400, "invalid request");
        return;
    }
    callId = trimCopy(callId);
    table = trimCopy(table);
    if (!matchesTableNameRe(table)) {
        res.jsonError(400, "invalid table name");
        return;
    }
    auto updated = app.db->exec(markPlayedSql(table), {callId});
    if (!updated) {
        logWrite(LogLevel::Error, "MARK_PLAYED_ERROR | %s", updated.error().message.c_str());
        res.jsonError(500, updated.error().message);
        return;
    }
    logWrite(LogLevel::Info, "MARK_PLAYED | CallID: %s | Table: %s", callId.c_str(), table.c_str());
    nlohmann::ordered_json answer;
    answer["ok"] = true;
    res.json(200, answer);
}

}  // namespace vakor::calls
