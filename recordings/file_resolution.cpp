/*
 * Turns a call ID and table name into the Windows path of the recording and tells whether a file
 * is there. A resolution first asks the path cache; on a miss it reads the call row, takes the
 * directory from the storage location or else from the recorder server, joins it with the file
 * name and extension, and rewrites the result with the archive settings. The existence check comes
 * last, because it needs the finished path. Results are cached whether or not a file was found,
 * except for a refused table name. The query texts are shared with the list of statements built
 * for the self-check, so both use the same SQL.
 */
#include "recordings/file_resolution.h"

#include <optional>
#include <utility>

#include "calls/call_tables.h"
#include "recordings/file_exists_timeout.h"
#include "recordings/path_building.h"
#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/db/value_helpers.h"

namespace vakor::recordings {
namespace {

constexpr const char* kLocationQuery = "SELECT Path FROM OfflinePath WHERE VF_Id = @p1";
// No order: with several storage paths the database's first row counts.
constexpr const char* kServerPathQuery =
    "SELECT rs.ServerName, rsp.UserName, rsp.Password, rsp.Path FROM OfflineRecordServers rs "
    "LEFT JOIN OfflineRecordServerPath rsp ON rsp.RecorderServerPointer = rs.VF_Id WHERE rs.ServerID = @p1";

// A table name cannot be a bound parameter, so it is spliced into the text. Callers must have
// passed it through matchesTableNameRe first, as resolve and statementForms do.
std::string callRowQuery(const std::string& tableName) {
    return "SELECT FileName, SaveType, LocationID, RecordServerID FROM [" + tableName + "] WHERE CallID = @p1";
}

// The storage location's directory, trimmed; empty when there is none or it cannot be read.
std::string locationDirectory(db::Execer& db, const db::Value& locationID) {
    if (db::isNull(locationID)) return {};
    auto rows = db.query(kLocationQuery, {db::guidFromValue(locationID)});
    // A failed query looks the same as an unknown location, so resolve goes on to the recorder
    // server in both cases.
    if (!rows.ok() || rows->rows.empty()) return {};
    return trimCopy(db::toString(rows->rows.front().at(0)));
}

// The path of the recorder server's first storage path; counts only when the server has a storage
// path and none of its four values is NULL.
std::string serverBasePath(db::Execer& db, const db::Value& recordServerID) {
    if (db::isNull(recordServerID)) return {};
    auto rows = db.query(kServerPathQuery, {std::to_string(db::toInt(recordServerID))});
    if (!rows.ok() || rows->rows.empty()) return {};
    const auto& row = rows->rows.front();
    // The LEFT JOIN returns a server without storage paths as one row whose joined columns are
    // NULL, so this loop turns that case away too. A path with a NULL user name is likewise
    // ignored, even though only the path is used.
    for (const auto& value : row) {
        if (db::isNull(value)) return {};
    }
    return trimCopy(db::toString(row.at(3)));
}

}  // namespace

// Both caches are held by reference and must outlive the resolver.
FileResolver::FileResolver(SettingsCache& settings, AudioPathCache& paths, ExistsCheck exists)
    : settings_(settings), paths_(paths), exists_(std::move(exists)) {}

AudioResolveResult FileResolver::resolve(db::Execer& db, const std::string& callID, const std::string& tableName) {
    if (!calls::matchesTableNameRe(tableName)) {
        logWrite(LogLevel::Warn, "RESOLVE_PATH | Invalid table name: %s", tableName.c_str());
        return {};
    }
    std::string key = audioCacheKey(callID, tableName);
    // A cached miss is returned here as well, so a call added or a file archived since then shows
    // up only once the entry has expired or been cleared.
    if (auto cached = paths_.lookup(key)) return *cached;

    AudioResolveResult result{.FullPath = "", .Extension = std::string(kDefaultExtension), .FileExists = false};
    auto rows = db.query(callRowQuery(tableName), {callID});
    if (!rows.ok() || rows->rows.empty()) {
        if (!rows.ok()) logWrite(LogLevel::Warn, "RESOLVE_PATH | Query error: %s", rows.error().message.c_str());
        paths_.store(key, result);
        return result;
    }
    const auto& call = rows->rows.front();
    const db::Value& fileNameValue = call.at(0);
    const db::Value& saveType = call.at(1);
    // Set before the file name is looked at, so a call without a file name still reports the
    // extension of its save type.
    result.Extension = saveTypeExt(db::isNull(saveType) ? std::nullopt : std::optional(db::toInt(saveType)));

    std::string fileName = db::isNull(fileNameValue) ? std::string() : trimCopy(db::toString(fileNameValue));
    if (fileName.empty()) {
        paths_.store(key, result);
        return result;
    }

    std::string directory = locationDirectory(db, call.at(2));
    // When this is empty too, the path stays relative and the rewrite below puts it under the
    // archive base: file name z with save type 4 becomes \\ARCH\VakorArchive\z.TIF if the archive
    // server is ARCH.
    if (directory.empty()) directory = serverBasePath(db, call.at(3));
    std::string path = joinRecordingPath(directory, fileName, result.Extension);
    // The archive settings are read without the path cache's lock held (lock order).
    result.FullPath = rewriteRecordingPath(path, ArchiveLookup{
                                                     .serverName = [&] { return settings_.archiveServerName(db); },
                                                     .base = [&] { return settings_.vakorArchiveBase(db); },
                                                 });
    // With the check that resolveFilePath supplies, this can hold the caller for up to two
    // seconds.
    result.FileExists = exists_(result.FullPath);

    paths_.store(key, result);
    logWrite(LogLevel::Info, "RESOLVE_PATH_RESULT | CallID: %s | Path: %s | Exists: %s", callID.c_str(),
             result.FullPath.c_str(), result.FileExists ? "true" : "false");
    return result;
}

AudioResolveResult resolveFilePath(db::Execer& db, const std::string& callID, const std::string& tableName) {
    // Built on the first call, which C++ makes safe against several threads arriving together, and
    // then shared by all callers, including the batch workers.
    static FileResolver resolver(settingsCache(), audioPathCache(), [](const std::string& path) {
        return fileExistsTimeout(path, kFileExistsTimeout);
    });
    return resolver.resolve(db, callID, tableName);
}

Result<std::vector<db::StatementForm>> statementForms(db::Execer& db) {
    const std::string sampleId = "33221100-5544-7766-8899-aabbccddeeff";
    std::vector<db::StatementForm> forms{{"storage location", kLocationQuery, {sampleId}},
                                         {"recorder server share", kServerPathQuery, {std::string("1")}},
                                         {"archive base", kArchiveBaseQuery, {}}};
    auto tables = calls::discoverTables(db);
    // Unlike resolve, which turns database errors into an empty result, a failed discovery is
    // reported to the caller and no partial list is returned.
    if (!tables) return wrap("discover call tables", tables.error());
    for (const auto& table : *tables) {
        // The same filter as in resolve, so the list leaves out tables whose calls would be
        // refused there.
        if (calls::matchesTableNameRe(table)) forms.push_back({"call file in " + table, callRowQuery(table), {sampleId}});
    }
    return forms;
}

}  // namespace vakor::recordings
