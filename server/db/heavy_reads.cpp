/*
 * Gates heavy reads with one process-wide count under a mutex and a per-thread nesting depth. A
 * HeavyRead waits for a place and its destructor gives it back, while runHeavyReads spreads
 * indexes over threads that each pass through that gate.
 */
#include "server/db/heavy_reads.h"

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

namespace vakor::db {
namespace {

struct Places {
    std::mutex mutex;
    std::condition_variable freed;
    int running = 0;
};

Places& places() {
    static Places p;
    return p;
}

// The heavy reads this thread holds: only the outermost takes a place.
thread_local int heldHere = 0;

}  // namespace

HeavyRead::HeavyRead() {
    if (heldHere++ > 0) return;
    auto& p = places();
    std::unique_lock lock(p.mutex);
    p.freed.wait(lock, [&] { return p.running < kMaxHeavyReads; });
    ++p.running;
}

HeavyRead::~HeavyRead() {
    if (--heldHere > 0) return;
    auto& p = places();
    {
        std::lock_guard lock(p.mutex);
        --p.running;
    }
    // One place came free, so waking one waiter is enough.
    p.freed.notify_one();
}

void runHeavyReads(Execer& db, std::size_t count, const std::function<void(std::size_t)>& read) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // The atomic increment hands each index to exactly one thread.
        for (std::size_t i = next++; i < count; i = next++) {
            HeavyRead heavy;
            read(i);
        }
    };
    std::vector<std::future<void>> helpers;
    if (dynamic_cast<Database*>(&db) != nullptr) {
        // Starts at 1 because the calling thread works too: with two places and seven reads, one
        // helper starts; with one read, none.
        for (std::size_t n = 1; n < static_cast<std::size_t>(kMaxHeavyReads) && n < count; ++n) {
            helpers.push_back(std::async(std::launch::async, work));
        }
    }
    work();
    // Waits for each helper and rethrows what its read threw.
    for (auto& helper : helpers) helper.get();
}

int heavyReadsRunning() {
    auto& p = places();
    std::lock_guard lock(p.mutex);
    return p.running;
}

}  // namespace vakor::db
