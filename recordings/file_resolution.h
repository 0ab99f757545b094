// Finding a call's recording: from the call row's file name, save type, storage location and
// recorder server to the Windows path of the file, whether the file is there, and the location
// cache in front of it all.
#pragma once

#include <functional>
#include <string>

#include "recordings/path_cache.h"
#include "recordings/resolve_result.h"
#include "recordings/settings_cache.h"
#include "server/db/database.h"
#include "server/db/statement_catalogue.h"

namespace vakor::recordings {

class FileResolver {
public:
    // Whether the file at a Windows path is there; by default fileExistsTimeout with its limit.
    using ExistsCheck = std::function<bool(const std::string& path)>;

    FileResolver(SettingsCache& settings, AudioPathCache& paths, ExistsCheck exists);

    // Never fails: an invalid table name gives an all-empty result (not cached); an unknown call
    // or a failed query gives an empty path with ".WAV"; a missing file FileExists false.
    AudioResolveResult resolve(db::Execer& db, const std::string& callID, const std::string& tableName);

private:
    SettingsCache& settings_;
    AudioPathCache& paths_;
    ExistsCheck exists_;
};

// Resolves through the process-wide caches and the real existence check.
AudioResolveResult resolveFilePath(db::Execer& db, const std::string& callID, const std::string& tableName);

// The statements that locating a recording sends (the call row in each call table, its storage
// location, its recorder server's share, the archive's base), for the site self-check. The
// archive's name is a setting: see db::settingStatementForms.
Result<std::vector<db::StatementForm>> statementForms(db::Execer& db);

}  // namespace vakor::recordings
