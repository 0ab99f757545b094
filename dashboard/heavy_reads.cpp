#include "dashboard/heavy_reads.h"

#include "server/db/heavy_reads.h"

namespace vakor::dashboard {

ComputedAnswer HeavyReads::run(const std::string& key, const std::function<ComputedAnswer()>& compute) {
    std::shared_ptr<Flight> flight;
    {
        std::unique_lock lock(mutex_);
        if (auto running = flights_.find(key); running != flights_.end()) {
            flight = running->second;
            ++flight->waiting;
            lock.unlock();
            std::unique_lock wait(flight->mutex);
            flight->finished.wait(wait, [&] { return flight->done; });
            return flight->answer;
        }
        // Registered before waiting for a slot, so identical requests join this one meanwhile.
        flight = std::make_shared<Flight>();
        flights_[key] = flight;
        slotFreed_.wait(lock, [&] { return running_ < slots_; });
        ++running_;
    }
    try {
        ComputedAnswer answer = [&] {
            // Also one of the server's heavy reads, so the dashboard and the searches' counts
            // together hold no more of the pool than either alone may.
            db::HeavyRead heavy;
            return compute();
        }();
        finish(key, *flight, answer);
        return answer;
    } catch (...) {
        ComputedAnswer failed;
        failed.failure = ComputedAnswer::Failure{500, LogLevel::Error, "DASHBOARD_SHARED", Error{"computation failed"}};
        finish(key, *flight, std::move(failed));
        throw;
    }
}

int HeavyReads::waitingFor(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto running = flights_.find(key);
    return running == flights_.end() ? 0 : running->second->waiting;
}

void HeavyReads::finish(const std::string& key, Flight& flight, ComputedAnswer answer) {
    {
        std::lock_guard lock(mutex_);
        --running_;
        flights_.erase(key);
    }
    slotFreed_.notify_one();
    {
        std::lock_guard lock(flight.mutex);
        flight.answer = std::move(answer);
        flight.done = true;
    }
    flight.finished.notify_all();
}

HeavyReads& processHeavyReads() {
    static HeavyReads reads;
    return reads;
}

}  // namespace vakor::dashboard
