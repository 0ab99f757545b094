#include "server/net/tcp_probe.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "server/platform/sockets.h"

namespace vakor::net {
namespace {

constexpr int kHighestPort = 65535;

// The one-slot answer box shared by the waiting caller and the lookup thread; whichever
// finishes last frees it.
struct LookupAnswer {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<Result<std::vector<std::string>>> result;
};

std::string withoutBrackets(const std::string& address) {
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
        return address.substr(1, address.size() - 2);
    }
    return address;
}

}  // namespace

Result<std::vector<std::string>> resolveHostWith(const HostLookup& lookup, const std::string& host,
                                                 std::chrono::milliseconds deadline) {
    auto answer = std::make_shared<LookupAnswer>();
    try {
        // A thread of its own: the system resolver has no time limit of its own that a caller
        // can set, and a dead name server keeps it waiting through all its retries.
        std::thread([answer, lookup, host] {
            auto result = lookup(host);
            std::lock_guard lock(answer->mutex);
            answer->result.emplace(std::move(result));
            answer->ready.notify_one();
        }).detach();
    } catch (const std::system_error& e) {
        return Error{"lookup " + host + ": " + e.what()};
    }
    std::unique_lock lock(answer->mutex);
    if (!answer->ready.wait_for(lock, deadline, [&] { return answer->result.has_value(); })) {
        return Error{"lookup " + host + ": no answer within " + std::to_string(deadline.count()) + " ms"};
    }
    return std::move(*answer->result);
}

Result<std::vector<std::string>> resolveHost(const std::string& host, std::chrono::milliseconds deadline) {
    return resolveHostWith(platform::lookupHost, host, deadline);
}

bool tcpPortOpen(const std::string& address, int port, std::chrono::milliseconds limit) {
    if (port <= 0 || port > kHighestPort) return false;
    auto deadline = std::chrono::steady_clock::now() + limit;
    return platform::connectsBefore(withoutBrackets(address), port, deadline);
}

}  // namespace vakor::net
