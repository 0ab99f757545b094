#include "calls/latest_answers.h"

#include <exception>
#include <utility>

namespace vakor::calls {
namespace {

// Each distinct page asked for is kept for a second; a page size or offset from every request
// of a busy second must not grow the map without end, so past this many the answer is not kept.
constexpr std::size_t kMaxKeptPages = 64;

}  // namespace

LatestAnswers::LatestAnswers(Clock clock, std::chrono::steady_clock::duration keep)
    : clock_(std::move(clock)), keep_(keep) {}

Result<std::shared_ptr<const LatestAnswer>> LatestAnswers::answer(const LatestPageKey& key, const Reader& read) {
    std::unique_lock lock(mutex_);
    if (auto kept = kept_.find(key); kept != kept_.end() && clock_() - kept->second.readAt < keep_) {
        return kept->second.answer;
    }
    if (auto flying = flights_.find(key); flying != flights_.end()) {
        std::shared_ptr<Flight> flight = flying->second;
        finished_.wait(lock, [&] { return flight->done; });
        return flight->result;
    }
    return readAndShare(lock, key, read);
}

Result<std::shared_ptr<const LatestAnswer>> LatestAnswers::readAndShare(std::unique_lock<std::mutex>& lock,
                                                                        const LatestPageKey& key, const Reader& read) {
    auto flight = std::make_shared<Flight>();
    flights_[key] = flight;
    const std::uint64_t generation = generation_;
    const auto readAt = clock_();

    // The read runs without the lock; whatever way it ends, the requests waiting for it are woken.
    auto land = [&](Result<std::shared_ptr<const LatestAnswer>> result) {
        lock.lock();
        flight->result = std::move(result);
        flight->done = true;
        if (auto mine = flights_.find(key); mine != flights_.end() && mine->second == flight) flights_.erase(mine);
        if (flight->result && generation == generation_) {
            dropOutdated(clock_());
            if (kept_.size() < kMaxKeptPages) kept_[key] = Kept{*flight->result, readAt};
        }
        finished_.notify_all();
    };
    lock.unlock();
    Result<LatestAnswer> fresh = Error{"read not started"};
    try {
        fresh = read();
    } catch (...) {
        land(Error{"read newest calls: failed"});
        throw;
    }
    if (fresh) land(std::shared_ptr<const LatestAnswer>(std::make_shared<LatestAnswer>(std::move(*fresh))));
    else land(fresh.error());
    return flight->result;
}

void LatestAnswers::dropOutdated(std::chrono::steady_clock::time_point now) {
    std::erase_if(kept_, [&](const auto& entry) { return now - entry.second.readAt >= keep_; });
}

void LatestAnswers::forget() {
    std::lock_guard lock(mutex_);
    ++generation_;
    kept_.clear();
    // Reads under way finish for the requests already waiting on them; new requests read anew.
    flights_.clear();
}

LatestAnswers& processLatestAnswers() {
    static LatestAnswers answers;
    return answers;
}

}  // namespace vakor::calls
