// vakor-search-bench: times a call search statement run directly on a SQLite file through the
// project's embedded backend (the same rewriting and functions the server uses), with no HTTP,
// session or JSON in between. bench/run sets these times beside the server's.
//
//   vakor-search-bench --db FILE --filters JSON [--runs N] [--page N] [--per-page N] [--count]
//
// Prints one JSON object: {"ms": [each run], "total": the total of the last run, "ids": its calls
// as "call id|table", in their order}.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bench/call_file.h"
#include "calls/reference_statements.h"
#include "calls/search_query.h"
#include "server/db/value_helpers.h"

namespace {

constexpr int kDefaultRuns = 5;
constexpr std::int64_t kDefaultPerPage = 100;
constexpr const char* kUsage =
    "usage: vakor-search-bench --db FILE --filters JSON [--runs N] [--page N] [--per-page N] [--count]\n";

// Defaults stand for the flags that are not given. Without --filters the search is built from an
// empty JSON object.
struct Options {
    std::string dbPath;
    nlohmann::json filters = nlohmann::json::object();
    int runs = kDefaultRuns;
    std::int64_t page = 1;
    std::int64_t perPage = kDefaultPerPage;
    bool countOnly = false;
};

// Reads `--count` alone and other flags as a flag with its value, so the index moves once or twice
// per turn. With `--count --runs 3`, index 1 sets countOnly, then index 2 takes the value at index
// 3.
bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string_view flag = argv[i];
        if (flag == "--count") {
            options.countOnly = true;
            continue;
        }
        // A flag left at the end without its value is refused before argv is read past its last
        // argument.
        if (i + 1 >= argc) return false;
        std::string value = argv[++i];
        if (flag == "--db") {
            options.dbPath = value;
        } else if (flag == "--filters") {
            // With exceptions turned off, malformed JSON gives a discarded value. That value is
            // not an object, so the next check refuses broken text and valid non-objects such as
            // `[1]` alike.
            options.filters = nlohmann::json::parse(value, nullptr, false);
            if (!options.filters.is_object()) return false;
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
    // atoi and atoll give 0 for text such as "abc", so these range checks also refuse runs and
    // pages that are not numbers.
    return !options.dbPath.empty() && options.runs > 0 && options.page > 0;
}

// A count is read from the first column of its row, a page's total from TotalCnt on its first row.
// A page past the last call has no row to carry the total and gives 0.
std::int64_t totalOf(const vakor::db::Rows& rows, bool countOnly) {
    if (rows.rows.empty()) return 0;
    int column = countOnly ? 0 : rows.columnIndex("TotalCnt");
    return column < 0 ? 0 : vakor::db::toInt(rows.rows.front()[static_cast<std::size_t>(column)]);
}

nlohmann::json idsOf(const vakor::db::Rows& rows) {
    nlohmann::json ids = nlohmann::json::array();
    int id = rows.columnIndex("CallID");
    int table = rows.columnIndex("tbl");
    // Without either column there is nothing to pair, and the list stays empty.
    if (id < 0 || table < 0) return ids;
    for (const auto& row : rows.rows) {
        ids.push_back(vakor::db::toString(row[static_cast<std::size_t>(id)]) + "|" +
                      vakor::db::toString(row[static_cast<std::size_t>(table)]));
    }
    return ids;
}

constexpr const char* kProgram = "vakor-search-bench";

}  // namespace

int main(int argc, char** argv) {
    using namespace vakor;
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    auto file = bench::openCallFile(options.dbPath);
    if (!file) return bench::fail(kProgram, file.error().message);
    const auto& tables = file->tables;

    calls::SearchFilters filters = calls::buildSearchFilters(options.filters);
    // The statement is built once, before the loop, so the measured time holds no building of SQL.
    db::Statement statement = options.countOnly
                                     ? calls::buildReferenceCountStatement(tables, filters)
                                     : calls::buildReferenceSearchStatement(tables, filters, options.page, options.perPage);
    nlohmann::json result = {{"ms", nlohmann::json::array()}, {"total", 0}, {"ids", nlohmann::json::array()}};
    for (int run = 0; run < options.runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        auto rows = file->db->query(statement.sql, statement.params);
        // The clock stops before the error check and before the total and ids are read, so only
        // the query is timed.
        auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
        if (!rows) return bench::fail(kProgram, "search query: " + rows.error().message);
        // Times pile up, one per run, while the total and ids are overwritten. A failing run ends
        // the program before any JSON is printed.
        result["ms"].push_back(elapsed.count());
        result["total"] = totalOf(*rows, options.countOnly);
        result["ids"] = idsOf(*rows);
    }
    std::printf("%s\n", result.dump().c_str());
    return 0;
}
