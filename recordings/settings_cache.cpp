/*
 * Fills two settings from the database on first use and hands out copies of them. A getter runs
 * its loader through a once_flag under the shared lock; reset swaps in new flags under the
 * exclusive lock and empties the path cache, so the next call of a getter queries again.
 */
#include "recordings/settings_cache.h"

#include "recordings/path_cache.h"
#include "server/recorder_settings/setting_primitives.h"
#include "server/db/value_helpers.h"

namespace vakor::recordings {
namespace {


}  // namespace

SettingsCache::SettingsCache()
    : archiveNameOnce_(std::make_unique<std::once_flag>()), archiveBaseOnce_(std::make_unique<std::once_flag>()) {}

std::string SettingsCache::archiveServerName(db::Execer& db) {
    std::shared_lock lock(settingsCacheMu_);
    // call_once lets one loader write while other readers of the shared lock wait for it.
    std::call_once(*archiveNameOnce_, [&] {
        auto name = recorder_settings::getSettingStr(db, std::string(kArchiveServerNamePointer));
        // A failed read still uses up the flag, so the query is not repeated until a reset.
        if (name.ok()) archiveNameCache_ = *name;
    });
    return archiveNameCache_;
}

std::string SettingsCache::vakorArchiveBase(db::Execer& db) {
    std::shared_lock lock(settingsCacheMu_);
    std::call_once(*archiveBaseOnce_, [&] {
        auto row = db.queryRow(kArchiveBaseQuery);
        if (!row.ok()) return;
        std::string path = db::toString(row->values.at(0));
        auto at = path.find(kArchiveFolderName);
        if (at == std::string::npos) return;
        vakorArchiveBase_ = path.substr(0, at + kArchiveFolderName.size()) + "\\";
    });
    return vakorArchiveBase_;
}

void SettingsCache::reset(AudioPathCache& paths) {
    std::unique_lock lock(settingsCacheMu_);
    // A once_flag cannot be rearmed, so new ones take their place; the exclusive lock means no
    // getter is inside call_once on the old ones.
    archiveNameOnce_ = std::make_unique<std::once_flag>();
    archiveBaseOnce_ = std::make_unique<std::once_flag>();
    paths.clear();
}

SettingsCache& settingsCache() {
    static SettingsCache cache;
    return cache;
}

void resetSettingsCaches() { settingsCache().reset(audioPathCache()); }

}  // namespace vakor::recordings
