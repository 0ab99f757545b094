// libFuzzer target: the body of POST /api/search, reached the way a request reaches it: the
// handler itself over a small SQLite database built once from the schema, with two call tables
// that share some calls. Whatever the body, the answer is 400 or a 200 with a JSON body of the
// documented shape; bad filter values are dropped, so no body may turn into a query error (500).
// A page agrees with itself and with the count of the same search: no more calls than its size,
// no call twice, total_pages and has_more worked out from its total, that total the count's,
// and as many calls as the count leaves for the page (a page past the end: none and total 0).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "calls/call_handlers.h"
#include "server/app_context.h"
#include "server/db/testing/test_database.h"

namespace {

constexpr int kCallsPerTable = 12;
constexpr std::size_t kMaxPerPage = 500;

std::string seedCalls(const std::string& table, int first) {
    std::string sql;
    for (int i = 0; i < kCallsPerTable; ++i) {
        int n = first + i;
        char row[400];
        std::snprintf(row, sizeof row,
                      "INSERT INTO %s (CallID, GregorianStartSaveDateTime, Duration, CallNumbers, CallerID, CallType, "
                      "CardID, ChannelID, RecordServerID, Played) VALUES ('00000000-0000-4000-8000-%012d', "
                      "202403%02d%02d%02d00, %d, '0912%07d', '021%d', '%s', 1, %d, 1, 0);\n",
                      table.c_str(), n, 1 + n % 28, 8 + n % 10, n % 60, n * 7, n, n % 3,
                      n % 2 ? "Incoming_Call" : "Outgoing_Call", 1 + n % 4);
        sql += row;
    }
    return sql;
}

vakor::AppContext& app() {
    static vakor::db::testing::TestDatabase database;
    static vakor::AppContext context = [] {
        if (!database.addCallTable("OfflineCallInfo_1403").ok() ||
            !database.run(seedCalls("OfflineCallInfo", 0) + seedCalls("OfflineCallInfo_1403", 6)).ok()) {
            std::abort();
        }
        vakor::AppContext built;
        built.db = database.handle();
        return built;
    }();
    return context;
}

vakor::web::Response search(std::string body) {
    vakor::web::Request req;
    req.method = "POST";
    req.path = req.target = "/api/search";
    req.peerAddress = "127.0.0.1";
    req.session.set("user_id", "1");
    req.body = std::move(body);
    vakor::web::Response res;
    vakor::calls::searchHandler(app(), req, res);
    return res;
}

// A member of an object, null when absent.
const nlohmann::json& member(const nlohmann::json& object, const char* key) {
    static const nlohmann::json kAbsent;
    auto found = object.find(key);
    return found == object.end() ? kAbsent : *found;
}

// The total of the same search asked with count_only.
std::int64_t countOf(const std::string& body) {
    auto request = nlohmann::json::parse(body, nullptr, false);
    if (request.is_null()) request = nlohmann::json::object();
    request["count_only"] = true;
    auto answer = nlohmann::json::parse(search(request.dump()).body, nullptr, false);
    return answer.is_object() && member(answer, "total").is_number_integer() ? answer["total"].get<std::int64_t>() : -1;
}

bool noCallTwice(const nlohmann::json& calls) {
    std::set<std::string> ids, keys;
    for (const auto& call : calls) {
        if (!call.is_object()) return false;
        std::string id = call.value("call_id", "") + "|" + call.value("table", "");
        std::string key = call.value("call_datetime", "") + "|" + call.value("dialed_number", "") + "|" +
                          call.value("caller_id", "");
        if (!ids.insert(id).second || !keys.insert(key).second) return false;
    }
    return true;
}

bool consistentPage(const std::string& body, const nlohmann::json& answer) {
    const auto& calls = member(answer, "calls");
    for (const char* key : {"page", "per_page", "total", "total_pages"}) {
        if (!member(answer, key).is_number_integer()) return false;
    }
    if (!calls.is_array() || !member(answer, "has_more").is_boolean()) return false;
    auto page = answer["page"].get<std::int64_t>(), perPage = answer["per_page"].get<std::int64_t>();
    auto total = answer["total"].get<std::int64_t>();
    auto shown = static_cast<std::int64_t>(calls.size());
    if (page < 1 || perPage < 1 || static_cast<std::size_t>(perPage) > kMaxPerPage || total < 0 || shown > perPage) return false;
    if (answer["total_pages"] != (total + perPage - 1) / perPage || answer["has_more"] != (page * perPage < total)) return false;
    if (!noCallTwice(calls)) return false;
    std::int64_t count = countOf(body);
    std::int64_t before = (page - 1) * perPage;
    if (before >= count) return shown == 0 && total == 0;
    return total == count && shown == std::min(perPage, count - before);
}

bool wellFormed(const std::string& body, const vakor::web::Response& res, const nlohmann::json& answer) {
    if (res.status == 400) return answer.is_object() && answer.contains("error");
    if (res.status != 200 || !answer.is_object()) return false;
    if (answer.size() == 1) return member(answer, "total").is_number_integer();
    return consistentPage(body, answer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string body(reinterpret_cast<const char*>(data), size);
    vakor::web::Response res = search(body);
    if (!wellFormed(body, res, nlohmann::json::parse(res.body, nullptr, false))) std::abort();
    return 0;
}
