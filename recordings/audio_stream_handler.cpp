// GET /api/audio/stream: a call's recording, whole or one byte range, streamed from its file.
#include <string>

#include "calls/call_store.h"
#include "calls/call_tables.h"
#include "recordings/audio_handlers.h"
#include "recordings/file_resolution.h"
#include "recordings/platform_paths.h"
#include "recordings/range.h"
#include "server/audit/access_audit.h"
#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/db/value_helpers.h"

namespace vakor::recordings {
namespace {

// What a client is told when the file system fails on a recording; the cause, with the local
// path, goes to the log only.
constexpr const char* kUnreadable = "recording file could not be read";

std::string contentTypeFor(const std::string& path) {
    return endsWith(asciiLower(path), ".mp3") ? "audio/mpeg" : "audio/wav";
}

// The last element of a Windows path. Quotes and control characters, which no Windows file name
// holds, are replaced so the name cannot break out of its header.
std::string downloadName(const std::string& path) {
    auto slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (char& c : name) {
        if (c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    }
    return name;
}

void setFileHeaders(web::Response& res, const std::string& path) {
    res.setHeader("Accept-Ranges", "bytes");
    res.setHeader("Cache-Control", "no-cache");
    res.setHeader("Content-Disposition", "inline; filename=\"" + downloadName(path) + "\"");
    res.setHeader("Content-Type", contentTypeFor(path));
}

// The player's download link asks with download=1 (the answer is the same); the player itself
// streams without it.
bool isDownload(const web::Request& req) { return req.queryValue("download") == "1"; }

// A download served is audited with the call's number when the call can be read.
void auditDownload(const AppContext& app, const web::Request& req, const std::string& callID,
                   const std::string& table) {
    std::string number;
    if (calls::matchesTableNameRe(table) && db::isGuidText(callID)) {
        auto found = calls::callNumberOf(*app.db, table, callID);
        if (found) number = *found;
    }
    audit::recordDownload(app.audit.get(), req, callID, table, number);
}

}  // namespace

void audioStreamHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto callID = req.queryValue("call_id");
    auto table = req.queryValue("table");
    if (!callID || callID->empty() || !table || table->empty()) {
        return res.jsonError(400, "missing call_id or table parameter");
    }
    logWrite(LogLevel::Info, "AUDIO_STREAM | CallID: %s | Table: %s", callID->c_str(), table->c_str());

    AudioResolveResult found = resolveFilePath(*app.db, *callID, *table);
    if (found.FullPath.empty()) return res.jsonError(404, "file path not resolved");
    if (!found.FileExists) return res.jsonError(404, "file not found on server");

    // Streamed from its real path, and only while that stays on the share it was found on.
    auto local = platform::confinedLocalPath(found.FullPath);
    if (!local) return res.jsonError(404, "file not found on server");
    auto size = platform::readableFileSize(*local);
    if (!size.ok()) {
        logWrite(LogLevel::Error, "AUDIO_STREAM_ERROR | CallID: %s | Table: %s | %s", callID->c_str(), table->c_str(),
                 size.error().message.c_str());
        return res.jsonError(500, kUnreadable);
    }
    auto fileSize = static_cast<std::int64_t>(*size);
    bool download = isDownload(req);

    auto rangeHeader = req.header("Range");
    if (rangeHeader && !rangeHeader->empty()) {
        auto range = parseRange(*rangeHeader, fileSize);
        if (!range) {
            res.jsonError(416, "range not satisfiable");
            res.setHeader("Content-Range", "bytes */" + std::to_string(fileSize));
            return;
        }
        std::int64_t length = range->end - range->start + 1;
        res.status = 206;
        setFileHeaders(res, found.FullPath);
        if (download) auditDownload(app, req, *callID, *table);
        res.setHeader("Content-Range", "bytes " + std::to_string(range->start) + "-" + std::to_string(range->end) +
                                           "/" + std::to_string(fileSize));
        res.setHeader("Content-Length", std::to_string(length));
        res.file = web::FileSlice{*local, static_cast<std::uint64_t>(range->start), static_cast<std::uint64_t>(length)};
        return;
    }
    res.status = 200;
    setFileHeaders(res, found.FullPath);
    if (download) auditDownload(app, req, *callID, *table);
    res.setHeader("Content-Length", std::to_string(fileSize));
    res.file = web::FileSlice{*local, 0, static_cast<std::uint64_t>(fileSize)};
}

}  // namespace vakor::recordings
