// vakor-latest-bench: the reference of the /api/latest figure. Runs the statement the route is
// defined by (the newest page of the last call table) straight on a SQLite file through the
// project's embedded backend, from several threads at once for a fixed time, with no HTTP,
// session, conversion or JSON in between.
//
//   vakor-latest-bench --db FILE [--threads N] [--seconds S] [--per-page N]
//
// Prints one JSON object: {"requests": statements run, "seconds": time taken, "rows": rows of one
// run, "table": the table read}.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/call_file.h"
#include "calls/latest_page.h"
#include "calls/search_query.h"

namespace {

constexpr const char* kUsage = "usage: vakor-latest-bench --db FILE [--threads N] [--seconds S] [--per-page N]\n";

struct Options {
    std::string dbPath;
    int threads = 2;
    double seconds = 10;
    std::int64_t perPage = 100;
};

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string_view flag = argv[i];
        std::string value = argv[i + 1];
        if (flag == "--db") {
            options.dbPath = value;
        } else if (flag == "--threads") {
            options.threads = std::atoi(value.c_str());
        } else if (flag == "--seconds") {
            options.seconds = std::atof(value.c_str());
        } else if (flag == "--per-page") {
            options.perPage = std::atoll(value.c_str());
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && !options.dbPath.empty() && options.threads > 0 && options.seconds > 0 && options.perPage > 0;
}

constexpr const char* kProgram = "vakor-latest-bench";

}  // namespace

int main(int argc, char** argv) {
    using namespace vakor;
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    db::PoolLimits limits;
    limits.maxOpen = options.threads;
    limits.maxIdle = options.threads;
    auto file = bench::openCallFile(options.dbPath, limits);
    if (!file) return bench::fail(kProgram, file.error().message);
    const auto& db = file->db;
    const auto& tables = file->tables;
    // The route's first page: one row more than the page, to tell whether another follows.
    db::Statement statement = calls::buildLatestStatement(tables.back(), 0, options.perPage);

    std::atomic<long long> requests{0};
    std::atomic<long long> rows{0};
    std::atomic<bool> failed{false};
    auto start = std::chrono::steady_clock::now();
    auto deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(options.seconds));
    std::vector<std::thread> threads;
    for (int t = 0; t < options.threads; ++t) {
        threads.emplace_back([&] {
            while (std::chrono::steady_clock::now() < deadline && !failed) {
                auto result = db->query(statement.sql, statement.params);
                if (!result) {
                    bench::fail(kProgram, result.error().message);
                    failed = true;
                    return;
                }
                rows = static_cast<long long>(result->rows.size());
                ++requests;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    if (failed) return 1;
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    nlohmann::json result = {
        {"requests", requests.load()}, {"seconds", elapsed}, {"rows", rows.load()}, {"table", tables.back()}};
    std::printf("%s\n", result.dump().c_str());
    return 0;
}
