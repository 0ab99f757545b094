#include "calls/search_total_warmer.h"

#include <condition_variable>
#include <mutex>

#include "calls/call_tables.h"
#include "calls/search_query.h"
#include "calls/search_totals.h"
#include "server/core/log.h"
#include "server/platform/process.h"

namespace vakor::calls {
namespace {

// Sleeps for `length` unless stopped first; false when stopped.
bool pause(std::stop_token stop, std::chrono::steady_clock::duration length) {
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    return !woken.wait_for(lock, stop, length, [] { return false; }) && !stop.stop_requested();
}

// The worker's statements run without the requests' time limit: nobody waits for them, and on a
// busy server counting every call may take longer than a request is given.
class WithoutTimeLimit : public db::Execer {
public:
    explicit WithoutTimeLimit(db::Execer& inner) : inner_(inner) {}
    Result<std::int64_t> exec(const std::string& sql, const db::Params& params, db::TimeLimit) override {
        return inner_.exec(sql, params, db::TimeLimit::None);
    }
    Result<db::Rows> query(const std::string& sql, const db::Params& params, db::TimeLimit) override {
        return inner_.query(sql, params, db::TimeLimit::None);
    }

private:
    db::Execer& inner_;
};

}  // namespace

Result<std::int64_t> warmSearchTotal(db::Execer& db) {
    auto discovered = discoverTables(db);
    if (!discovered) return wrap("discover tables", discovered.error());
    auto tables = searchableTables(*discovered);
    if (tables.empty()) return std::int64_t{0};
    return processSearchTotals().refresh(db, tables, SearchFilters{}, kSearchTotalLifetime / 2);
}

SearchTotalWarmer::SearchTotalWarmer(std::shared_ptr<db::Database> db)
    : worker_([db = std::move(db)](std::stop_token stop) {
          // Requests get about three times this thread's share of a busy processor. Not the
          // lowest priority: a user who opens the search meanwhile waits for this count, and on a
          // busy machine the lowest priority would starve it.
          platform::lowerThisThreadsPriority();
          if (!pause(stop, kWarmerFirstDelay)) return;
          do {
              auto began = std::chrono::steady_clock::now();
              WithoutTimeLimit unlimited(*db);
              auto total = warmSearchTotal(unlimited);
              auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
              if (!total) logWrite(LogLevel::Warn, "SEARCH_TOTAL_WARM_ERROR | %s", total.error().message.c_str());
              else if (took.count() >= 1000) {
                  logWrite(LogLevel::Info, "SEARCH_TOTAL_WARM | Total: %lld | Took: %lld ms",
                           static_cast<long long>(*total), static_cast<long long>(took.count()));
              }
          } while (pause(stop, kWarmerPeriod));
      }) {}

SearchTotalWarmer::~SearchTotalWarmer() {
    worker_.request_stop();
    if (worker_.joinable()) worker_.join();
}

}  // namespace vakor::calls
