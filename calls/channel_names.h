// Channel names: channel number to trimmed name, read from OfflineChannel and kept for five
// minutes. A published map is never changed, so a caller may keep and read the map it was given
// without any lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>

#include "server/db/database.h"

namespace vakor::calls {

using ChannelNameMap = std::map<std::int64_t, std::string>;

inline constexpr std::chrono::seconds kChannelNamesLifetime{300};
inline constexpr const char* kChannelNamesSql = "SELECT ChannelID, Name FROM OfflineChannel";

// One cache of channel names. Readers hold the read lock only for the freshness test; one
// reloader at a time holds the write lock for the whole reload, query included, so requests that
// find the cache stale wait for that reload instead of querying too.
class ChannelNameCache {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit ChannelNameCache(Clock clock = [] { return std::chrono::steady_clock::now(); });

    // Never fails: a failed query is logged at WARN and answered with an empty map, which then
    // stands for the whole lifetime like any other.
    std::shared_ptr<const ChannelNameMap> get(db::Execer& db);

private:
    bool fresh(std::chrono::steady_clock::time_point now) const;

    Clock clock_;
    std::shared_mutex mutex_;  // channelNamesMu
    std::shared_ptr<const ChannelNameMap> names_;  // channelNames
    std::chrono::steady_clock::time_point filledAt_;  // channelNamesTS
};

// The process-wide cache (channelNames, channelNamesTS, channelNamesMu).
ChannelNameCache& processChannelNames();

}  // namespace vakor::calls
