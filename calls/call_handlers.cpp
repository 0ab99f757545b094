// The call APIs behind the calls page. Each handler follows its steps in order: read the input,
// ask the database, log, answer.
#include "calls/call_handlers.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "auth/auth_handlers.h"
#include "calls/call_csv.h"
#include "calls/call_export.h"
#include "calls/call_search.h"
#include "calls/call_store.h"
#include "calls/call_tables.h"
#include "calls/channel_names.h"
#include "calls/latest_answers.h"
#include "calls/latest_page.h"
#include "calls/search_query.h"
#include "server/audit/access_audit.h"
#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/db/value_helpers.h"
#include "server/core/csv.h"
#include "server/web/answers.h"
#include "server/web/content_disposition.h"
#include "server/web/json_body.h"
#include "server/web/paging.h"

namespace vakor::calls {
namespace {

// A page size of 0 or less is taken as the default: a recorder holds millions of calls, so the
// calls page asks for them a page at a time.
constexpr web::PageRules kCallPages{100, 500};


void answerCount(const AppContext& app, const SearchFilters& filters, web::Response& res) {
    auto total = countCalls(*app.db, filters, &processSearchTotals());
    if (!total) return web::answerFailure(res, 500, LogLevel::Error, "SEARCH_COUNT_ERROR", total.error());
    logWrite(LogLevel::Info, "SEARCH_COUNT | Total: %lld", static_cast<long long>(*total));
    nlohmann::ordered_json answer;
    answer["total"] = *total;
    res.json(200, answer);
}

void answerPage(const AppContext& app, const SearchFilters& filters, const web::Page& page, PendingTotal pending,
                web::Response& res) {
    auto result = searchTables(*app.db, page.number, page.perPage, filters, processChannelNames(),
                               &processSearchTotals(), pending);
    if (!result) return web::answerFailure(res, 500, LogLevel::Error, "SEARCH_ERROR", result.error());
    nlohmann::ordered_json answer;
    answer["filters"] = toJson(filters);
    answer["page"] = page.number;
    answer["per_page"] = page.perPage;
    // The plan that read the page and where its total came from (call_search.h).
    const std::string plan(planName(result->plan)), source(totalSourceName(result->totalSource));
    if (result->totalSource == TotalSource::Pending) {
        // The total follows from the count-only search; a full page may have more after it.
        logWrite(LogLevel::Info, "SEARCH_RESULT | Total: pending | Returned: %zu | plan=%s | total=%s",
                 result->calls.size(), plan.c_str(), source.c_str());
        answer["total"] = nullptr;
        answer["total_pages"] = nullptr;
        answer["has_more"] = static_cast<std::int64_t>(result->calls.size()) == page.perPage;
        answer["total_pending"] = true;
    } else {
        logWrite(LogLevel::Info, "SEARCH_RESULT | Total: %lld | Returned: %zu | plan=%s | total=%s",
                 static_cast<long long>(result->total), result->calls.size(), plan.c_str(), source.c_str());
        answer["total"] = result->total;
        answer["total_pages"] = (result->total + page.perPage - 1) / page.perPage;
        answer["has_more"] = page.number * page.perPage < result->total;
    }
    answer["calls"] = callsJson(result->calls);
    res.json(200, answer);
}

// The search's body, read the one way for the search and its export: an object (an empty body
// counts as {}), else answered 400.
std::optional<nlohmann::json> searchBodyOrAnswer(web::Request& req, web::Response& res) {
    return web::jsonObjectOrAnswer(req, res, web::NullBody::EmptyObject, "invalid request");
}

// Who asked for an export and what: for the access audit.
struct ExportAsker {
    std::shared_ptr<audit::AccessAudit> audit;
    std::string address;
    std::string search;
};

// One export across its pieces: the walk over the calls, the rows written so far, and whether it
// came to an end. Dropped before its end, the client went away: that is logged too. However it
// ends, the access audit gets the export with the rows that were sent.
struct ExportRun {
    std::shared_ptr<db::Database> db;
    CallExport walk;
    std::string user;
    ExportAsker asker;
    std::vector<CallRecord> first;  // read before the answer began, so a failure could still be told
    std::int64_t rows = 0;
    bool ended = false;

    ExportRun(std::shared_ptr<db::Database> database, CallExport calls, std::string nick, ExportAsker by)
        : db(std::move(database)), walk(std::move(calls)), user(std::move(nick)), asker(std::move(by)) {}
    ExportRun(const ExportRun&) = delete;
    ExportRun& operator=(const ExportRun&) = delete;
    ~ExportRun() {
        if (!ended) {
            logWrite(LogLevel::Warn, "EXPORT_ABORTED | user=%s | Rows: %lld", user.c_str(), static_cast<long long>(rows));
        }
        audit::recordExport(asker.audit.get(), user, asker.address, rows, asker.search);
    }

    void append(std::string& out, const std::vector<CallRecord>& calls) {
        for (const auto& call : calls) appendCallCsvRow(out, call, ++rows);
    }

    // The first piece: the byte-order mark, the header and the first batch; then a batch a piece.
    web::BodyPiece produce(std::string& out) {
        if (rows == 0 && !first.empty()) {
            out += kUtf8ByteOrderMark;
            out += callCsvHeader();
            append(out, first);
            first = {};
            return web::BodyPiece::More;
        }
        auto calls = walk.next(*db);
        if (!calls) {
            ended = true;
            logWrite(LogLevel::Error, "EXPORT_ERROR | user=%s | Rows: %lld | %s", user.c_str(),
                     static_cast<long long>(rows), calls.error().message.c_str());
            return web::BodyPiece::Failed;
        }
        if (calls->empty()) {
            ended = true;
            logWrite(LogLevel::Info, "EXPORT_DONE | user=%s | Rows: %lld", user.c_str(), static_cast<long long>(rows));
            return web::BodyPiece::Last;
        }
        append(out, *calls);
        return web::BodyPiece::More;
    }
};

}  // namespace

void searchHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto body = searchBodyOrAnswer(req, res);
    if (!body) return;
    web::Page page = web::pageFromBody(*body, kCallPages);
    bool onlyCount = web::boolMember(*body, "count_only").ifPresent().value_or(false);
    // The calls page shows the rows first and asks for a total that is not kept apart: it allows
    // a pending total.
    bool pendingTotal = web::boolMember(*body, "defer_total").ifPresent().value_or(false);
    SearchFilters filters = buildSearchFilters(*body);

    logWrite(LogLevel::Info, "SEARCH | Page: %lld/%lld | Filters: phone=%s, date=%s-%s, type=%s",
             static_cast<long long>(page.number), static_cast<long long>(page.perPage), filters.phone.c_str(),
             filters.dateFrom.c_str(), filters.dateTo.c_str(), filters.type.c_str());
    if (onlyCount) answerCount(app, filters, res);
    else answerPage(app, filters, page, pendingTotal ? PendingTotal::Allowed : PendingTotal::Refused, res);
}

void exportHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto body = searchBodyOrAnswer(req, res);
    if (!body) return;
    SearchFilters filters = buildSearchFilters(*body);
    std::string user = auth::sessionNick(req);
    ExportAsker asker{app.audit, req.peerAddress, toJson(filters).dump()};
    logWrite(LogLevel::Info, "EXPORT | user=%s | Filters: phone=%s, date=%s-%s, type=%s, sort=%s %s", user.c_str(),
             filters.phone.c_str(), filters.dateFrom.c_str(), filters.dateTo.c_str(), filters.type.c_str(),
             filters.sortBy.c_str(), filters.sortOrder.c_str());

    // The first batch is read before the answer starts: until then a failure is a plain 500.
    auto walk = CallExport::start(*app.db, std::move(filters));
    if (!walk) return web::answerFailure(res, 500, LogLevel::Error, "EXPORT_ERROR", walk.error());
    auto run = std::make_shared<ExportRun>(app.db, std::move(*walk), std::move(user), std::move(asker));
    auto first = run->walk.next(*app.db);
    if (!first) {
        run->ended = true;
        return web::answerFailure(res, 500, LogLevel::Error, "EXPORT_ERROR", first.error());
    }
    if (first->empty()) {
        // Nothing matches: the file holds its header alone.
        run->ended = true;
        logWrite(LogLevel::Info, "EXPORT_DONE | user=%s | Rows: 0", run->user.c_str());
    }
    run->first = std::move(*first);

    ExportFileNames names = exportFileNames(std::time(nullptr));
    res.setHeader("Content-Disposition", web::attachmentDisposition(names.ascii, names.persian));
    if (run->ended) return res.text(200, std::string(kUtf8ByteOrderMark) + callCsvHeader(), "text/csv; charset=utf-8");
    res.stream(200, "text/csv; charset=utf-8", [run](std::string& out) { return run->produce(out); });
}

void latestHandler(const AppContext& app, web::Request& req, web::Response& res) {
    web::Page page = web::pageFromQuery(req, kCallPages);
    // The answer is the same for every user: requests within a moment share one (latest_answers.h).
    auto answer = processLatestAnswers().answer(
        {page.offset(), page.perPage}, [&] { return readLatestPage(*app.db, page.offset(), page.perPage); });
    if (!answer) return web::answerFailure(res, 500, LogLevel::Error, "LATEST_ERROR", answer.error());
    const LatestAnswer& latest = **answer;
    // Without a call table there was nothing to read, and nothing is logged.
    if (!latest.table.empty()) {
        logWrite(LogLevel::Info, "LATEST_RESULT | Table: %s | Calls: %zu | HasMore: %s", latest.table.c_str(),
                 latest.calls, latest.hasMore ? "true" : "false");
    }
    res.serialisedJson(200, latest.body);
}

void tablesHandler(const AppContext& app, web::Request&, web::Response& res) {
    auto tables = discoverTables(*app.db);
    if (!tables) return res.jsonError(500, tables.error().message);
    // With no call table the list is null, not empty.
    nlohmann::ordered_json answer;
    answer["tables"] = nullptr;
    for (const auto& table : *tables) answer["tables"].push_back(table);
    res.json(200, answer);
}

void serversHandler(const AppContext& app, web::Request&, web::Response& res) {
    auto servers = listRecorderServers(*app.db);
    if (!servers) return web::answerFailure(res, 500, LogLevel::Error, "SERVERS_ERROR", servers.error());
    nlohmann::ordered_json answer;
    answer["servers"] = nlohmann::ordered_json::array();
    for (const auto& server : *servers) answer["servers"].push_back({{"id", server.id}, {"name", server.name}});
    res.json(200, answer);
}

// The channel names of the calls page's channel filter, from the shared channel-name cache, in
// ChannelID order.
void channelsHandler(const AppContext& app, web::Request&, web::Response& res) {
    auto names = processChannelNames().get(*app.db);
    nlohmann::ordered_json answer;
    answer["channels"] = nlohmann::ordered_json::array();
    for (const auto& [id, name] : *names) answer["channels"].push_back({{"id", id}, {"name", name}});
    res.json(200, answer);
}

void markPlayedHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto body = web::jsonObjectOrAnswer(req, res, web::NullBody::EmptyObject, "invalid request");
    if (!body) return;
    auto callId = web::textMember(*body, "call_id").valueOr("");
    auto table = web::textMember(*body, "table").valueOr("");
    if (!callId || !table) return web::answerBadInput(res, "invalid request");
    std::string id = trimCopy(*callId);
    std::string tableName = trimCopy(*table);
    if (!matchesTableNameRe(tableName)) return web::answerBadInput(res, "invalid table name");
    // SQL Server refuses an id that is no GUID where the embedded engine would match nothing.
    if (!db::isGuidText(id)) return web::answerBadInput(res, "invalid call id");

    // The playback happened whatever the mark does: it is audited first, with the call's number
    // when the call can be read.
    auto number = callNumberOf(*app.db, tableName, id);
    audit::recordPlay(app.audit.get(), req, id, tableName, number ? *number : std::string());
    if (auto marked = markCallPlayed(*app.db, tableName, id); !marked) {
        return web::answerFailure(res, 500, LogLevel::Error, "MARK_PLAYED_ERROR", marked.error());
    }
    // The newest calls show the mark from the next request on.
    processLatestAnswers().forget();
    logWrite(LogLevel::Info, "MARK_PLAYED | CallID: %s | Table: %s", id.c_str(), tableName.c_str());
    web::answerOk(res);
}

}  // namespace vakor::calls
