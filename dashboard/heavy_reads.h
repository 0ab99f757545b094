// The dashboard's reads go through every call of a range; a few of them at once would take the
// database's connections from searches and logins. At most `slots` of them run at once; the
// others wait for a free slot, and a request identical to one already running (the same range,
// or the alerts of the same day) waits for that one and takes its answer instead of reading
// again. Each computation also holds one of the server's heavy-read places
// (server/db/heavy_reads.h).
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/core/log.h"
#include "server/core/result.h"

namespace vakor::dashboard {

inline constexpr int kHeavyReadSlots = 2;

// What a computation answers, and the line each request that takes it writes to the log.
struct ComputedAnswer {
    // A refusal or failure: answered {"error": cause} with the status, and logged as "TAG | cause"
    // when there is a tag.
    struct Failure {
        int status = 500;
        LogLevel level = LogLevel::Error;
        std::string tag;
        Error cause;
    };

    std::optional<Failure> failure;
    nlohmann::ordered_json body;  // the answer, status 200, when there is no failure
    LogLevel level = LogLevel::Info;
    std::string logLine;  // none when empty
};

class HeavyReads {
public:
    explicit HeavyReads(int slots = kHeavyReadSlots) : slots_(slots) {}

    // The answer of `compute` for `key`, computed in a free slot or taken from the computation of
    // the same key that is running. An exception from `compute` reaches its own caller; those
    // waiting for it get a status 500.
    ComputedAnswer run(const std::string& key, const std::function<ComputedAnswer()>& compute);

    // How many requests wait for the running computation of `key` (0 when none runs): lets a test
    // know every request has joined before the computation ends.
    int waitingFor(const std::string& key);

private:
    struct Flight {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        ComputedAnswer answer;
        int waiting = 0;  // guarded by HeavyReads::mutex_
    };

    void finish(const std::string& key, Flight& flight, ComputedAnswer answer);

    const int slots_;
    std::mutex mutex_;
    std::condition_variable slotFreed_;
    int running_ = 0;
    std::map<std::string, std::shared_ptr<Flight>> flights_;
};

// The gate the server's dashboard routes share.
HeavyReads& processHeavyReads();

}  // namespace vakor::dashboard
