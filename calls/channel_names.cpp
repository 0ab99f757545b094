#include "calls/channel_names.h"

#include <mutex>

#include "server/db/column_scan.h"
#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/db/value_helpers.h"

namespace vakor::calls {
namespace {

// Reads OfflineChannel into a new map: rows whose id does not read as an integer or whose name is
// NULL are skipped; a later row with the same id wins.
std::shared_ptr<const ChannelNameMap> loadChannelNames(db::Execer& db) {
    auto names = std::make_shared<ChannelNameMap>();
    auto rows = db.query(kChannelNamesSql);
    if (!rows) {
        logWrite(LogLevel::Warn, "CHANNEL_NAMES | query failed: %s", rows.error().message.c_str());
        return names;
    }
    for (const auto& row : rows->rows) {
        if (row.size() < 2 || db::isNull(row[1])) continue;
        auto id = db::scanNullableInt(row[0]);
        if (!id || !id->has_value()) continue;
        (*names)[**id] = trimCopy(db::toString(row[1]));
    }
    return names;
}

}  // namespace

ChannelNameCache::ChannelNameCache(Clock clock) : clock_(std::move(clock)) {}

bool ChannelNameCache::fresh(std::chrono::steady_clock::time_point now) const {
    return names_ != nullptr && now - filledAt_ < kChannelNamesLifetime;
}

std::shared_ptr<const ChannelNameMap> ChannelNameCache::get(db::Execer& db) {
    {
        std::shared_lock lock(mutex_);
        if (fresh(clock_())) return names_;
    }
    std::unique_lock lock(mutex_);
    // Another request may have reloaded while this one waited for the write lock.
    if (fresh(clock_())) return names_;
    names_ = loadChannelNames(db);
    filledAt_ = clock_();
    return names_;
}

ChannelNameCache& processChannelNames() {
    static ChannelNameCache cache;
    return cache;
}

}  // namespace vakor::calls
