// What the recording resolver derives from the recorder's settings: the archive server's name and
// the archive's base path. Each is loaded once and kept until resetSettingsCaches, which every
// save that changes where recordings live must call (general settings, recorder servers, storage
// paths, channels, the storage path rewrite).
#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "server/db/database.h"

namespace vakor::recordings {

class AudioPathCache;

// The general setting that names the archive server (VF_GeneralSetting.VFPointer).
inline constexpr std::string_view kArchiveServerNamePointer = "5c8c059c-b815-4c0b-9fc2-8f2d67289dbb";
inline constexpr std::string_view kArchiveFolderName = "VakorArchive";
// Any storage location on a share whose path names the archive folder; no order, any one will do.
inline constexpr const char* kArchiveBaseQuery = "SELECT TOP 1 Path FROM OfflinePath WHERE Path LIKE '\\\\%VakorArchive%'";

class SettingsCache {
public:
    SettingsCache();

    // The setting archiveServerName, trimmed; empty when unknown. Loads once per reset; a load
    // that fails keeps the value remembered before.
    std::string archiveServerName(db::Execer& db);
    // A UNC path ending in "VakorArchive\", from the storage locations; empty when unknown.
    // Loads once per reset like the name.
    std::string vakorArchiveBase(db::Execer& db);

    // Makes both load again on their next use (the old values stay until a load succeeds) and
    // empties `paths`. Lock order: this cache's lock, then the path cache's.
    void reset(AudioPathCache& paths);

private:
    // Guards the run-once flags and the values. Getters hold it shared while their loader runs,
    // so a reset waits for a running load.
    std::shared_mutex settingsCacheMu_;
    std::unique_ptr<std::once_flag> archiveNameOnce_;
    std::unique_ptr<std::once_flag> archiveBaseOnce_;
    std::string archiveNameCache_;
    std::string vakorArchiveBase_;
};

// The process-wide settings cache.
SettingsCache& settingsCache();

// Forgets the archive settings and every cached recording location, so recordings are located
// afresh. Call after a successful save of anything that changes where recordings are found.
void resetSettingsCaches();

}  // namespace vakor::recordings
