// libFuzzer target: the body of POST /api/search, reached the way a request reaches it: the
// handler itself over a small SQLite database built once from the schema, with two call tables.
// Whatever the body, the answer is 400 or a 200 with a JSON body of the documented shape; bad
// filter values are dropped, so no body may turn into a query error (500).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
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

bool wellFormed(const vakor::web::Response& res, const nlohmann::json& answer) {
    if (res.status == 400) return answer.is_object() && answer.contains("error");
    if (res.status != 200 || !answer.is_object()) return false;
    if (answer.size() == 1) return answer.contains("total") && answer["total"].is_number_integer();
    return answer["calls"].is_array() && answer["calls"].size() <= kMaxPerPage && answer["page"].get<std::int64_t>() >= 1 &&
           answer["per_page"].get<std::int64_t>() >= 1 && answer["total"].get<std::int64_t>() >= 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vakor::web::Request req;
    req.method = "POST";
    req.path = req.target = "/api/search";
    req.peerAddress = "127.0.0.1";
    req.session.set("user_id", "1");
    req.body.assign(reinterpret_cast<const char*>(data), size);
    vakor::web::Response res;
    vakor::calls::searchHandler(app(), req, res);
    if (!wellFormed(res, nlohmann::json::parse(res.body, nullptr, false))) std::abort();
    return 0;
}
