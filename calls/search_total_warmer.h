// The calls page opens with a search without filters, whose total is every call: at millions of
// calls, seconds of counting. This worker counts it once the server is up and counts it again
// before its kept total runs out, so a user who opens the calls page finds it counted. One
// thread, at a lower processor priority than requests, through the heavy-read gate
// (server/db/heavy_reads.h).
#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include "server/db/database.h"

namespace vakor::calls {

inline constexpr std::chrono::seconds kWarmerFirstDelay{1};
inline constexpr std::chrono::seconds kWarmerPeriod{60};

class SearchTotalWarmer {
public:
    // Starts the worker: its first count after kWarmerFirstDelay, then a look every kWarmerPeriod.
    explicit SearchTotalWarmer(std::shared_ptr<db::Database> db);
    // Stops the worker; a count already running is finished first.
    ~SearchTotalWarmer();
    SearchTotalWarmer(const SearchTotalWarmer&) = delete;
    SearchTotalWarmer& operator=(const SearchTotalWarmer&) = delete;

private:
    std::jthread worker_;
};

// One round of the worker: the total of the search without filters kept, counted afresh when its
// kept part is older than half a kept total's lifetime. Gives the total.
Result<std::int64_t> warmSearchTotal(db::Execer& db);

}  // namespace vakor::calls
