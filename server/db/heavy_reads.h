// Counting and other reads of whole tables take seconds at millions of rows. They share at most
// kMaxHeavyReads of the pool's connections, so that logins, playback and page loads always find
// a connection instead of waiting behind them. A heavy read holds a HeavyRead for its length;
// one taken again on the same thread (a count inside a search) costs no second place.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "server/core/result.h"
#include "server/db/database.h"

namespace vakor::db {

inline constexpr int kMaxHeavyReads = 2;

class HeavyRead {
public:
    // Waits until fewer than kMaxHeavyReads heavy reads run on other threads.
    HeavyRead();
    ~HeavyRead();
    HeavyRead(const HeavyRead&) = delete;
    HeavyRead& operator=(const HeavyRead&) = delete;
};

// How many heavy reads hold a place now; for tests.
int heavyReadsRunning();

// Runs read(i) for every i below count, each as a heavy read. On the pooled handle, which is safe
// for concurrent use, as many run at once as heavy reads may, this thread among them; on any other
// Execer (a transaction, a test's wrapper) one after another on this thread.
void runHeavyReads(Execer& db, std::size_t count, const std::function<void(std::size_t)>& read);

// As runHeavyReads, giving each read's result in the order of i.
template <class T>
std::vector<Result<T>> eachHeavyRead(Execer& db, std::size_t count, const std::function<Result<T>(std::size_t)>& read) {
    std::vector<std::optional<Result<T>>> slots(count);
    runHeavyReads(db, count, [&](std::size_t i) { slots[i].emplace(read(i)); });
    std::vector<Result<T>> results;
    results.reserve(count);
    for (auto& slot : slots) results.push_back(std::move(*slot));
    return results;
}

}  // namespace vakor::db
