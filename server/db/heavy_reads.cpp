#include "server/db/heavy_reads.h"

#include <condition_variable>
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
    p.freed.notify_one();
}

int heavyReadsRunning() {
    auto& p = places();
    std::lock_guard lock(p.mutex);
    return p.running;
}

}  // namespace vakor::db
