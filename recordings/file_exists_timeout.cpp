#include "recordings/file_exists_timeout.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "recordings/platform_paths.h"

namespace vakor::recordings {
namespace {

// The one-slot answer box shared by the waiting caller and the checking thread; whichever
// finishes last frees it.
struct Answer {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<bool> exists;
};

}  // namespace

bool fileExistsTimeout(const std::string& path, std::chrono::milliseconds limit) {
    auto answer = std::make_shared<Answer>();
    try {
        // A thread of its own: a metadata call on a dead share can block far longer than the
        // limit, and must not hold a worker that other requests need.
        std::thread([answer, path] {
            bool exists = platform::pathExists(path);
            std::lock_guard lock(answer->mutex);
            answer->exists = exists;
            answer->ready.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        return false;  // no thread to be had: treat as not reachable now
    }
    std::unique_lock lock(answer->mutex);
    if (!answer->ready.wait_for(lock, limit, [&] { return answer->exists.has_value(); })) return false;
    return *answer->exists;
}

}  // namespace vakor::recordings
