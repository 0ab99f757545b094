// Reading the access audit back: the entries that match a filter, newest first, a page at a time
// or all of them, over the current file and the renamed-aside ones. Files are read line by line,
// never whole: a page holds only its own entries, and a full walk holds the byte offsets of one
// file's matching lines (8 bytes each) at a time.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/audit/access_audit.h"
#include "server/core/civil_date.h"
#include "server/core/result.h"

namespace vakor::audit {

struct AuditFilter {
    std::string user;                // the whole user name, any case; empty: every user
    std::optional<CivilDate> from;   // local calendar days, both ends included
    std::optional<CivilDate> to;
    std::string call;                // part of the call's number, or its whole call id; empty: any

    bool matches(const AccessEntry& entry) const;
};

// The instant an entry's time names; nullopt when it does not read as "YYYY-MM-DDTHH:MM:SSZ".
std::optional<std::time_t> entryInstant(const AccessEntry& entry);

struct AuditPage {
    std::int64_t total = 0;
    std::vector<AccessEntry> entries;
};

// Entries `offset` to `offset + count` (newest first) of those that match, and how many match.
// `files` as AccessAudit::filesNewestFirst gives them; missing files hold no entries.
AuditPage readAuditPage(const std::vector<std::string>& files, const AuditFilter& filter, std::int64_t offset,
                        std::int64_t count);

// Calls `visit` for each matching entry, newest first, until it returns false.
void forEachAuditEntry(const std::vector<std::string>& files, const AuditFilter& filter,
                       const std::function<bool(const AccessEntry&)>& visit);

}  // namespace vakor::audit
