// vakor-cc-bench: times the call-center statements as the pages are defined, run directly on a
// SQLite file through the project's embedded backend, with no HTTP, session or JSON in between:
// the page statement over the whole union of the message tables followed by the count statement
// (a listing or a search), or each table's count (the count route). bench/run sets these times
// beside the server's.
//
//   vakor-cc-bench --db FILE (--listing | --search JSON | --count) [--runs N] [--page N] [--per-page N]
//
// Prints one JSON object: {"ms": [each run], "cpu_ms": [the processor time of each run], "total":
// the total of the last run, "ids": its messages as "message id|start date|start time|line", in
// their order}.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "callcenter/callcenter_store.h"
#include "server/db/sqlite/sqlite_database.h"
#include "server/db/value_helpers.h"

namespace {

using namespace vakor;

constexpr int kDefaultRuns = 5;
constexpr const char* kUsage =
    "usage: vakor-cc-bench --db FILE (--listing | --search JSON | --count) [--runs N] [--page N] [--per-page N]\n";

enum class Mode { None, Listing, Search, Count };

struct Options {
    std::string dbPath;
    Mode mode = Mode::None;
    nlohmann::json body = nlohmann::json::object();
    int runs = kDefaultRuns;
    std::int64_t page = 1;
    std::int64_t perPage = callcenter::kCCPages.defaultPerPage;
};

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string_view flag = argv[i];
        if (flag == "--listing" || flag == "--count") {
            options.mode = flag == "--listing" ? Mode::Listing : Mode::Count;
            continue;
        }
        if (i + 1 >= argc) return false;
        std::string value = argv[++i];
        if (flag == "--db") {
            options.dbPath = value;
        } else if (flag == "--search") {
            options.mode = Mode::Search;
            options.body = nlohmann::json::parse(value, nullptr, false);
            if (!options.body.is_object()) return false;
        } else if (flag == "--runs") {
            options.runs = std::atoi(value.c_str());
        } else if (flag == "--page") {
            options.page = std::atoll(value.c_str());
        } else if (flag == "--per-page") {
            options.perPage = std::atoll(value.c_str());
        } else {
            return false;
        }
    }
    return !options.dbPath.empty() && options.mode != Mode::None && options.runs > 0 && options.page > 0 &&
           options.perPage > 0;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "vakor-cc-bench: %s\n", message.c_str());
    return 1;
}

nlohmann::json idsOf(const std::vector<callcenter::CallCenterMessage>& messages) {
    nlohmann::json ids = nlohmann::json::array();
    for (const auto& m : messages) ids.push_back(m.messageId + "|" + m.startDate + "|" + m.startTime + "|" + m.co);
    return ids;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    auto db = db::sqlite::openDatabase(options.dbPath, "", db::PoolLimits{}, std::chrono::seconds{0});
    if (!db) return fail(db.error().message);
    auto tables = callcenter::discoverCallCenterTables(**db);
    if (!tables) return fail("discover tables: " + tables.error().message);
    if (tables->empty()) return fail("no call-center table");

    callcenter::CCSearchRequest request;
    if (options.mode == Mode::Search) {
        auto read = callcenter::readCCSearchRequest(options.body);
        if (!read) return fail(read.error().message);
        request = *read;
    }
    db::WhereClause where = options.mode == Mode::Search ? callcenter::buildCCWhere(request) : callcenter::listingWhere();
    callcenter::CCSort sort = callcenter::ccSort(request.sortBy, request.sortOrder);
    db::Statement page = callcenter::buildCCPageStatement(*tables, where, sort, {options.page, options.perPage},
                                                          callcenter::PageReading::Union);
    db::Statement count = callcenter::buildCCCountStatement(*tables, where);

    nlohmann::json result = {{"ms", nlohmann::json::array()}, {"cpu_ms", nlohmann::json::array()}, {"total", 0},
                             {"ids", nlohmann::json::array()}};
    for (int run = 0; run < options.runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        std::clock_t cpuStart = std::clock();
        if (options.mode == Mode::Count) {
            // Each table's count, a failed one adding nothing.
            std::int64_t sum = 0;
            for (const auto& table : *tables) {
                db::Statement statement = callcenter::buildCCTableCountStatement(table);
                auto row = (*db)->queryRow(statement.sql, statement.params);
                if (row && !row->values.empty()) sum += db::toInt(row->values[0]);
            }
            result["total"] = sum;
        } else {
            auto rows = (*db)->query(page.sql, page.params);
            if (!rows) return fail("page query: " + rows.error().message);
            auto total = (*db)->queryRow(count.sql, count.params);
            if (!total) return fail("count query: " + total.error().message);
            auto messages = callcenter::scanCCMessages(*rows, options.perPage).messages;
            if (static_cast<std::int64_t>(messages.size()) > options.perPage) {
                messages.resize(static_cast<std::size_t>(options.perPage));
            }
            result["total"] = db::toInt(total->values[0]);
            result["ids"] = idsOf(messages);
        }
        auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
        result["ms"].push_back(elapsed.count());
        result["cpu_ms"].push_back(1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    }
    std::printf("%s\n", result.dump().c_str());
    return 0;
}
