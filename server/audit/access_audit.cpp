/*
 * Writes access entries as JSON lines to one append-only file and reads such lines back. The
 * recordPlay, recordDownload and recordExport functions build an entry and pass it to
 * AccessAudit::record, which turns it into a line, takes the mutex, renames the file aside if it
 * would grow too large, then writes, flushes and syncs. Expired renamed-aside files are removed at
 * construction and after a rename. Errors travel up as a Status and end as a warning in the log,
 * so callers of those three functions see none.
 */
#include "server/audit/access_audit.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "server/core/integers.h"
#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/platform/files.h"
#include "server/platform/process.h"

namespace vakor::audit {
namespace {

namespace fs = std::filesystem;

// The current file, access.jsonl, has no dash after "access" and so does not match this prefix;
// that keeps it out of rotatedFiles and out of removeExpired's reach.
constexpr const char* kRotatedPrefix = "access-";
constexpr const char* kFileSuffix = ".jsonl";
// An export's description of its search is a reminder, not a copy of the request.
constexpr std::size_t kMaxSearchBytes = 500;
// Renamed-aside names carry the second of the rename; this many tries find a free one.
constexpr int kMaxRotationTries = 1000;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The formatted text must fit 32 bytes with its terminator: the entry time takes 20 characters,
// the rename stamp 15.
std::string utcText(std::time_t instant, const char* format) {
    std::tm parts = platform::utcTime(instant);
    char text[32];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

bool isRotatedName(const std::string& name) {
    return startsWith(name, kRotatedPrefix) && endsWith(name, kFileSuffix);
}

// Gives the files in directory order, unsorted. A folder that cannot be opened gives an empty
// list, and an error midway ends the walk with what was found so far.
std::vector<fs::path> rotatedFiles(const std::string& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && isRotatedName(it->path().filename().string())) files.push_back(it->path());
    }
    return files;
}

std::optional<std::int64_t> envNumber(const char* name, std::int64_t lowest) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    auto number = parseDecimalInteger(value);
    if (!number || *number < lowest) {
        logWrite(LogLevel::Warn, "AUDIT_SETTING_IGNORED | %s=%s | not a whole number from %lld", name, value,
                 static_cast<long long>(lowest));
        return std::nullopt;
    }
    return *number;
}

std::string textMember(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void recordOrWarn(AccessAudit* audit, AccessEntry entry) {
    if (audit == nullptr) return;
    // Copied before the entry is moved away, as the warning still needs it.
    std::string action = entry.action;
    if (auto recorded = audit->record(std::move(entry)); !recorded) {
        logWrite(LogLevel::Warn, "AUDIT_WRITE_FAILED | action=%s | %s", action.c_str(), recorded.error().message.c_str());
    }
}

}  // namespace

AuditSettings auditSettingsFromEnvironment() {
    AuditSettings settings;
    constexpr std::int64_t kMaxRotateKib = std::int64_t{1} << 30;
    constexpr std::int64_t kMaxKeepDays = 100 * 366;
    // Capped before the multiplication: at most 2^30 KiB, which is 2^40 bytes, so a huge setting
    // cannot overflow. A setting of 64 gives 65536 bytes.
    if (auto kib = envNumber(kRotateKibEnv, 1)) settings.rotateBytes = static_cast<std::uint64_t>(std::min(*kib, kMaxRotateKib)) * 1024;
    if (auto days = envNumber(kKeepDaysEnv, 1)) settings.keepDays = static_cast<int>(std::min(*days, kMaxKeepDays));
    return settings;
}

std::string entryLine(const AccessEntry& entry) {
    nlohmann::ordered_json line;
    line["time"] = entry.time;
    line["user"] = entry.user;
    line["address"] = entry.address;
    line["action"] = entry.action;
    // Whether rows is present, not its value, picks the shape: an export of 0 rows still gets rows
    // and search, and an entry without rows gets the call's fields.
    if (entry.rows) {
        line["rows"] = *entry.rows;
        line["search"] = entry.search.substr(0, kMaxSearchBytes);
    } else {
        line["call_id"] = entry.callId;
        line["table"] = entry.table;
        line["call_number"] = entry.callNumber;
    }
    // Text that is no valid UTF-8 (a description cut inside a letter, say) is written with
    // replacement characters rather than failing the entry.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::optional<AccessEntry> entryFromLine(std::string_view line) {
    // With exceptions off, broken text parses to a discarded value, which is no object and is
    // refused by the next check.
    auto object = nlohmann::json::parse(line, nullptr, false);
    if (!object.is_object()) return std::nullopt;
    AccessEntry entry;
    entry.time = textMember(object, "time");
    entry.action = textMember(object, "action");
    if (entry.time.empty() || entry.action.empty()) return std::nullopt;
    entry.user = textMember(object, "user");
    entry.address = textMember(object, "address");
    entry.callId = textMember(object, "call_id");
    entry.table = textMember(object, "table");
    entry.callNumber = textMember(object, "call_number");
    entry.search = textMember(object, "search");
    if (auto rows = object.find("rows"); rows != object.end() && rows->is_number_integer()) {
        entry.rows = rows->get<std::int64_t>();
    }
    return entry;
}

AccessAudit::AccessAudit(std::string folder, AuditSettings settings)
    : folder_(std::move(folder)), settings_(settings) {
    // Exactly owner-only, whatever the umask left or an older folder had; a failure is told when
    // the first entry is written.
    (void)platform::makeOwnerOnlyFolder(folder_);
    removeExpired();
}

std::string AccessAudit::currentFile() const { return (fs::path(folder_) / kCurrentFileName).string(); }

std::vector<std::string> AccessAudit::filesNewestFirst() const {
    std::vector<std::string> names;
    for (const auto& path : rotatedFiles(folder_)) names.push_back(path.filename().string());
    // The names carry the time of the rename and a counter of fixed width: later sorts higher.
    std::sort(names.rbegin(), names.rend());
    std::vector<std::string> files{currentFile()};
    for (const auto& name : names) files.push_back((fs::path(folder_) / name).string());
    return files;
}

Status AccessAudit::record(AccessEntry entry) {
    if (entry.time.empty()) entry.time = utcText(std::time(nullptr), "%Y-%m-%dT%H:%M:%SZ");
    std::string line = entryLine(entry);

    std::lock_guard lock(mutex_);
    if (auto folder = platform::makeOwnerOnlyFolder(folder_); !folder) return wrap("audit folder", folder.error());
    // The first pass may rename the file aside and start over; the second writes to the newly
    // opened file whatever the line's length, so a line longer than rotateBytes is still stored.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto opened = platform::openOwnerOnlyAppend(currentFile());
        if (!opened) return opened.error();
        FilePtr file(*opened);
        std::error_code ec;
        auto size = static_cast<std::uint64_t>(fs::file_size(currentFile(), ec));
        if (ec) return Error{"size " + currentFile() + ": " + ec.message()};
        // With rotateBytes at 1024, a file of 900 bytes and a line of 200 make 1100 and rotate;
        // 824 and 200 make exactly 1024 and do not. An empty file is left alone, since renaming it
        // would gain no room.
        if (attempt == 0 && size > 0 && size + line.size() > settings_.rotateBytes) {
            file.reset();  // closed first: Windows renames no open file
            if (auto rotated = rotate(); !rotated) return rotated;
            continue;
        }
        // fflush hands the stdio buffer to the system; syncFile below can only put on disk what
        // has left that buffer.
        if (std::fwrite(line.data(), 1, line.size(), file.get()) != line.size() || std::fflush(file.get()) != 0) {
            return Error{"write " + currentFile()};
        }
        if (!platform::syncFile(file.get())) return Error{"sync " + currentFile()};
        return {};
    }
    return Error{"audit file could not be rotated"};
}

// Called by record with the mutex held and the file closed. The stamp is exact to the second, so
// the counter separates renames within one second: -000, then -001, up to -999.
Status AccessAudit::rotate() {
    std::string stamp = utcText(std::time(nullptr), "%Y%m%d-%H%M%S");
    for (int counter = 0; counter < kMaxRotationTries; ++counter) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, "-%03d", counter);
        fs::path target = fs::path(folder_) / (std::string(kRotatedPrefix) + stamp + suffix + kFileSuffix);
        std::error_code ec;
        // Checked first because a rename replaces an existing file on POSIX systems, which would
        // lose its entries.
        if (fs::exists(target, ec)) continue;
        fs::rename(currentFile(), target, ec);
        if (ec) return Error{"rotate " + currentFile() + ": " + ec.message()};
        removeExpired();
        return {};
    }
    return Error{"rotate " + currentFile() + ": no free name"};
}

void AccessAudit::removeExpired() const {
    // Age counts from the last write, which a rename leaves unchanged. With keepDays at 365, a
    // file last written 366 days ago goes and one of 364 days stays.
    auto limit = fs::file_time_type::clock::now() - std::chrono::hours(24) * settings_.keepDays;
    for (const auto& path : rotatedFiles(folder_)) {
        std::error_code ec;
        auto written = fs::last_write_time(path, ec);
        if (ec || written >= limit) continue;
        if (fs::remove(path, ec)) {
            logWrite(LogLevel::Info, "AUDIT_FILE_REMOVED | %s | older than %d days", path.string().c_str(), settings_.keepDays);
        }
    }
}

void recordPlay(AccessAudit* audit, std::string user, std::string address, std::string callId, std::string table,
                std::string callNumber) {
    // The empty time makes record stamp the entry, and nullopt for rows makes entryLine write the
    // call's fields.
    recordOrWarn(audit, AccessEntry{"", std::move(user), std::move(address), kActionPlay, std::move(callId),
                                    std::move(table), std::move(callNumber), std::nullopt, ""});
}

void recordDownload(AccessAudit* audit, std::string user, std::string address, std::string callId,
                    std::string table, std::string callNumber) {
    recordOrWarn(audit, AccessEntry{"", std::move(user), std::move(address), kActionDownload, std::move(callId),
                                    std::move(table), std::move(callNumber), std::nullopt, ""});
}

namespace {
// A session without a nickname gives an empty user, and the entry is still recorded.
std::string sessionUser(const web::Request& req) { return req.session.get("user_nickname").value_or(""); }
}  // namespace

void recordPlay(AccessAudit* audit, const web::Request& req, std::string callId, std::string table,
                std::string callNumber) {
    recordPlay(audit, sessionUser(req), req.peerAddress, std::move(callId), std::move(table), std::move(callNumber));
}

void recordDownload(AccessAudit* audit, const web::Request& req, std::string callId, std::string table,
                    std::string callNumber) {
    recordDownload(audit, sessionUser(req), req.peerAddress, std::move(callId), std::move(table),
                   std::move(callNumber));
}

void recordExport(AccessAudit* audit, std::string user, std::string address, std::int64_t rows,
                  std::string searchDescription) {
    // The call's fields stay empty here and entryLine leaves them out, because rows is set.
    recordOrWarn(audit, AccessEntry{"", std::move(user), std::move(address), kActionExport, "", "", "", rows,
                                    std::move(searchDescription)});
}

}  // namespace vakor::audit
