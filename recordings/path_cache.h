// The recording location cache: what resolveFilePath found for a (call id, table) pair, kept for
// ten minutes when the file was found and fifteen seconds otherwise, so a page of calls does not
// walk the shares again on every check and a file that appears later is found soon.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "recordings/resolve_result.h"

namespace vakor::recordings {

inline constexpr std::chrono::seconds pathPosTTL{600};
inline constexpr std::chrono::seconds pathNegTTL{15};
inline constexpr std::size_t pathCacheMax = 10000;

// The key: call id, "|", table name, both exactly as given.
std::string audioCacheKey(std::string_view callID, std::string_view tableName);

class AudioPathCache {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // `now` is the clock ages are measured with; tests pass their own.
    explicit AudioPathCache(Now now = Clock::now);

    // The stored result while it is fresh. A stale entry stays until it is replaced or swept.
    std::optional<AudioResolveResult> lookup(const std::string& key) const;
    // Stores under the key with the current time. A full cache first loses its stale entries,
    // and is emptied when that is not enough, so it never holds more than pathCacheMax entries.
    void store(const std::string& key, AudioResolveResult result);
    void clear();
    std::size_t size() const;

private:
    struct audioCacheEntry {
        AudioResolveResult result;
        Clock::time_point storedAt;
    };

    bool fresh(const audioCacheEntry& entry, Clock::time_point now) const;

    Now now_;
    mutable std::shared_mutex pathCacheMutex_;
    std::unordered_map<std::string, audioCacheEntry> entries_;
};

// The process-wide cache that resolveFilePath and resetSettingsCaches use.
AudioPathCache& audioPathCache();

}  // namespace vakor::recordings
