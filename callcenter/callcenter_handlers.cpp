// The call-center message APIs. Each handler follows its steps in order: read the input, find
// the tables, ask the store, log, answer.
#include "callcenter/callcenter_handlers.h"

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "callcenter/callcenter_store.h"
#include "callcenter/cc_call_map.h"
#include "server/core/log.h"
#include "server/web/answers.h"
#include "server/web/json_body.h"
#include "server/web/paging.h"

namespace vakor::callcenter {
namespace {

// The ordered JSON type keeps the keys as they are added here, so the order of these statements is
// the order of the answer.
nlohmann::ordered_json pageAnswer(const std::vector<CallCenterMessage>& messages, std::int64_t total,
                                  const web::Page& page, bool hasMore) {
    nlohmann::ordered_json answer;
    // Set to an array first: a page without messages then answers `[]` and not null.
    answer["messages"] = nlohmann::ordered_json::array();
    for (const auto& message : messages) answer["messages"].push_back(toJson(message));
    answer["total"] = total;
    answer["page"] = page.number;
    answer["per_page"] = page.perPage;
    answer["has_more"] = hasMore;
    return answer;
}

// The discovered tables, narrowed to the one the request names; nothing after answering 500
// (discovery failed) or 400 (a name that may not go into SQL).
std::optional<std::vector<std::string>> tablesOrAnswer(const AppContext& app, std::string_view named,
                                                       web::Response& res) {
    // Discovery runs even when the request names a table, so its failure is answered with 500 in
    // that case too.
    auto discovered = discoverCallCenterTables(*app.db);
    if (!discovered) {
        res.jsonError(500, discovered.error().message);
        return std::nullopt;
    }
    auto tables = searchedTables(*discovered, named);
    if (!tables) {
        web::answerBadInput(res, tables.error().message);
        return std::nullopt;
    }
    return std::move(*tables);
}

// The log tags of one route: the listing's, or the search's.
struct PageTags {
    // Logged when the page query fails and the request is answered with 500.
    const char* error;
    // Logged as a warning when rows of the page could not be read; the remaining messages are
    // still answered.
    const char* dropped;
    // Logged when only the total failed, which leaves the answer at 200.
    const char* countError;
};
constexpr PageTags kListingTags{"CC_MESSAGES_ERROR", "CC_MESSAGES_SCAN_DROPPED", "CC_MESSAGES_COUNT_ERROR"};
constexpr PageTags kSearchTags{"CC_MESSAGES_SEARCH_ERROR", "CC_MESSAGES_SEARCH_SCAN_DROPPED",
                               "CC_MESSAGES_SEARCH_COUNT_ERROR"};

// The page and its total over the tables, logged and answered; nothing when the page query
// failed (answered 500). A failed count is logged and answered as a total of 0.
struct ServedPage {
    std::int64_t total = 0;
    // Messages in this answer, after the extra row that reveals a next page has been cut off.
    std::size_t returned = 0;
};
// Takes two clauses because the page and the total treat validity differently. `where` must
// already demand valid messages, while `filters` holds the request's conditions alone, since the
// total statement tests validity itself.
std::optional<ServedPage> answerPage(const AppContext& app, const std::vector<std::string>& tables,
                                     const db::WhereClause& where, const db::WhereClause& filters,
                                     const CCSort& sort, const web::Page& page, const PageTags& tags,
                                     web::Response& res) {
    auto result = queryCCPage(*app.db, tables, where, sort, page);
    if (!result) {
        web::answerFailure(res, 500, LogLevel::Error, tags.error, result.error());
        return std::nullopt;
    }
    const auto& scanned = result->scanned;
    if (scanned.dropped > 0) {
        logWrite(LogLevel::Warn, "%s | Dropped: %lld | First error: %s", tags.dropped,
                 static_cast<long long>(scanned.dropped), scanned.firstError ? scanned.firstError->message.c_str() : "");
    }
    ServedPage served{0, scanned.messages.size()};
    // Asked only after the page has succeeded, so a failed page never costs a count.
    auto total = keptCCTotal(processCCTotals(), *app.db, tables, filters);
    if (total) {
        served.total = *total;
    } else {
        logWrite(LogLevel::Error, "%s | %s", tags.countError, total.error().message.c_str());
    }
    res.json(200, pageAnswer(scanned.messages, served.total, page, result->hasMore));
    return served;
}

}  // namespace

void ccTablesHandler(const AppContext& app, web::Request&, web::Response& res) {
    auto tables = discoverCallCenterTables(*app.db);
    if (!tables) return res.jsonError(500, tables.error().message);
    // With no message table the list is null, not empty.
    nlohmann::ordered_json answer;
    // The first push_back turns the null into an array, so a single table is enough to get a list.
    answer["tables"] = nullptr;
    for (const auto& table : *tables) answer["tables"].push_back(table);
    res.json(200, answer);
}

void ccMessagesHandler(const AppContext& app, web::Request& req, web::Response& res) {
    web::Page page = web::pageFromQuery(req, kCCPages);
    // Newest first unless asked otherwise; a sort name that ccSort does not know also falls back
    // to the date.
    CCSort sort = ccSort(req.queryValue("sort_by").value_or("date"), req.queryValue("direction").value_or("desc"));

    auto tables = tablesOrAnswer(app, req.queryValue("table").value_or(""), res);
    if (!tables) return;
    // An empty table list would build a statement with no branches, which is not valid SQL, so the
    // empty page is answered here.
    if (tables->empty()) return res.json(200, pageAnswer({}, 0, page, false));

    // The listing passes empty filters: its only condition is validity, which the total statement
    // adds on its own.
    auto served = answerPage(app, *tables, listingWhere(), {}, sort, page, kListingTags, res);
    if (!served) return;
    logWrite(LogLevel::Info, "CC_MESSAGES_RESULT | Total: %lld | Returned: %zu", static_cast<long long>(served->total),
             served->returned);
}

void ccMessagesCountHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto tables = tablesOrAnswer(app, req.queryValue("table").value_or(""), res);
    if (!tables) return;
    nlohmann::ordered_json answer;
    // The count comes back as a plain number, not a Result. A table whose query fails adds
    // nothing, and with no tables the answer is 0.
    answer["count"] = countCCMessages(*app.db, *tables);
    res.json(200, answer);
}

// Reads and checks the body before looking for tables, so a bad request is answered without asking
// the database. Both clauses are built from the same request, which keeps the page and its total
// on the same conditions.
void ccMessagesSearchHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto body = web::jsonObjectOrAnswer(req, res, web::NullBody::Refused, "invalid request");
    if (!body) return;
    auto request = readCCSearchRequest(*body);
    if (!request) return web::answerBadInput(res, request.error().message);
    web::Page page = web::pageFromBody(*body, kCCPages, web::HugeNumber::Absent);
    db::WhereClause where = buildCCWhere(*request);
    db::WhereClause filters = buildCCFilters(*request);

    auto tables = tablesOrAnswer(app, request->table, res);
    if (!tables) return;
    if (tables->empty()) return res.json(200, pageAnswer({}, 0, page, false));

    CCSort sort = ccSort(request->sortBy, request->sortOrder);
    // The returned summary is not needed: answerPage has already answered in either case, and this
    // route logs no result line.
    answerPage(app, *tables, where, filters, sort, page, kSearchTags, res);
}

void ccMapHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto body = web::jsonObjectOrAnswer(req, res, web::NullBody::Refused, "invalid request");
    if (!body) return;
    CCMapRequest request = readCCMapRequest(*body);
    // Read once and handed to both the search and the answer, so the window reported is the one
    // that was searched.
    std::chrono::seconds window = processMatchWindow();
    auto found = findMessageCalls(*app.db, request, window);
    if (!found) return web::answerFailure(res, 500, LogLevel::Error, "CC_MAP_ERROR", found.error());
    res.json(200, mapAnswer(*found, request.start, window));
}

}  // namespace vakor::callcenter
