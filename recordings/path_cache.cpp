/*
 * Keeps resolved recording locations in a map guarded by a shared mutex, so lookups run side by
 * side while stores and clears have it alone. An entry's age is judged when it is read or when a
 * full cache is swept; no timer removes anything.
 */
#include "recordings/path_cache.h"

#include <mutex>
#include <utility>

namespace vakor::recordings {

std::string audioCacheKey(std::string_view callID, std::string_view tableName) {
    std::string key;
    key.reserve(callID.size() + 1 + tableName.size());
    key.append(callID).append("|").append(tableName);
    return key;
}

AudioPathCache::AudioPathCache(Now now) : now_(std::move(now)) {}

bool AudioPathCache::fresh(const audioCacheEntry& entry, Clock::time_point now) const {
    // An unavailable result gets the short time, so it is looked for again after 15 seconds.
    auto ttl = entry.result.available() ? pathPosTTL : pathNegTTL;
    return now - entry.storedAt < ttl;
}

// Writes nothing, so the shared lock is enough; removing a stale entry here would need the
// exclusive one. The result is copied out before the lock is released.
std::optional<AudioResolveResult> AudioPathCache::lookup(const std::string& key) const {
    auto now = now_();
    std::shared_lock lock(pathCacheMutex_);
    auto found = entries_.find(key);
    if (found == entries_.end() || !fresh(found->second, now)) return std::nullopt;
    return found->second.result;
}

void AudioPathCache::store(const std::string& key, AudioResolveResult result) {
    auto now = now_();
    std::unique_lock lock(pathCacheMutex_);
    // The limit is checked without looking for the key, so replacing an entry in a full cache also
    // sweeps it, and empties it when nothing was stale.
    if (entries_.size() >= pathCacheMax) {
        std::erase_if(entries_, [&](const auto& item) { return !fresh(item.second, now); });
        // Full of fresh entries: emptying at once keeps every store cheap.
        if (entries_.size() >= pathCacheMax) entries_ = {};
    }
    entries_.insert_or_assign(key, audioCacheEntry{std::move(result), now});
}

void AudioPathCache::clear() {
    std::unique_lock lock(pathCacheMutex_);
    entries_ = {};
}

std::size_t AudioPathCache::size() const {
    std::shared_lock lock(pathCacheMutex_);
    return entries_.size();
}

AudioPathCache& audioPathCache() {
    // Built on the first call, which the language makes safe across threads.
    static AudioPathCache cache;
    return cache;
}

}  // namespace vakor::recordings
