// The access audit: who played, downloaded or exported which recordings, from where and when.
// One JSON object a line in <exeDir>/Log/audit/access.jsonl, appended to and never rewritten,
// readable by the server's own account only (folder 0700, files 0600). The file is renamed aside
// when the next line would take it past its size, and renamed-aside files are removed once they
// are older than the kept days. Passwords and cookies never reach it: an entry holds only the
// fields below.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/core/result.h"
#include "server/web/request.h"

namespace vakor::audit {

inline constexpr const char* kAuditSubdir = "Log/audit";
inline constexpr const char* kCurrentFileName = "access.jsonl";

inline constexpr const char* kActionPlay = "play";
inline constexpr const char* kActionDownload = "download";
inline constexpr const char* kActionExport = "export";

// Environment settings an operator may give: the size at which the file is renamed aside, in
// KiB, and the days renamed-aside files are kept.
inline constexpr const char* kRotateKibEnv = "VAKOR_AUDIT_ROTATE_KB";
inline constexpr const char* kKeepDaysEnv = "VAKOR_AUDIT_KEEP_DAYS";

struct AuditSettings {
    std::uint64_t rotateBytes = 10ull * 1024 * 1024;
    int keepDays = 365;
};

// The settings from the environment; a missing or unreadable value keeps its default.
AuditSettings auditSettingsFromEnvironment();

struct AccessEntry {
    std::string time;  // UTC, "YYYY-MM-DDTHH:MM:SSZ"; filled in by record() when empty
    std::string user;
    std::string address;
    std::string action;  // kActionPlay, kActionDownload or kActionExport
    std::string callId;
    std::string table;
    std::string callNumber;           // the call's dialed number, when it was found
    std::optional<std::int64_t> rows;  // an export's row count
    std::string search;               // an export's short description of its search
};

// One line of the file and back. A line that is no JSON object, or lacks the time or the action,
// reads as nullopt.
std::string entryLine(const AccessEntry& entry);
std::optional<AccessEntry> entryFromLine(std::string_view line);

class AccessAudit {
public:
    // Creates the folder (0700) and removes renamed-aside files older than the kept days.
    // Failures are reported by the first record() that cannot write.
    AccessAudit(std::string folder, AuditSettings settings);

    // Appends one entry, renaming the file aside first when the line would take it past its
    // size. Writes are serialised; each line is synced to disk before record() returns.
    Status record(AccessEntry entry);

    const std::string& folder() const { return folder_; }
    std::string currentFile() const;
    // The current file, then the renamed-aside ones newest first: the order of the entries,
    // newest first, is the order of the files and, within each, the lines read backwards.
    std::vector<std::string> filesNewestFirst() const;

private:
    Status rotate();
    void removeExpired() const;

    std::string folder_;
    AuditSettings settings_;
    std::mutex mutex_;
};

// What the features call: records the entry, and when that fails logs a WARN and goes on, so a
// failed audit write never fails the playback or the download. `audit` may be null (no audit).
// The user is the session's nickname (as the log names users), the address the TCP peer's.
void recordPlay(AccessAudit* audit, const web::Request& req, std::string callId, std::string table,
                std::string callNumber);
void recordDownload(AccessAudit* audit, const web::Request& req, std::string callId, std::string table,
                    std::string callNumber);
void recordPlay(AccessAudit* audit, std::string user, std::string address, std::string callId, std::string table,
                std::string callNumber);
void recordDownload(AccessAudit* audit, std::string user, std::string address, std::string callId,
                    std::string table, std::string callNumber);
void recordExport(AccessAudit* audit, std::string user, std::string address, std::int64_t rows,
                  std::string searchDescription);

}  // namespace vakor::audit
