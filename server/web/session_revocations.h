// Sessions ended for good by a logout. A session cookie names a random session id; the ids of
// logged-out sessions are kept until their cookies would have expired anyway, in memory and in a
// small file (<exeDir>/Config/revoked_sessions), so that a copied cookie stays refused after a
// restart too.
//
// The list is bounded. When it is full of sessions that have not expired yet, the oldest entry
// gives way and its issue time becomes a floor: every session issued at or before it counts as
// ended. That signs some users out early rather than reviving a session that was logged out.
//
// File format, one entry a line: "floor <issued>" at most once, then "<session id> <issued>",
// issue times in seconds since the epoch. A logout appends its line; the file is written whole
// to a temporary file and renamed over the old one (permissions 0600) when entries expire or
// give way, so it never holds more than the list.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "server/core/result.h"

namespace vakor::web {

inline constexpr const char* kRevokedSessionsFile = "Config/revoked_sessions";
inline constexpr std::size_t kMaxRevokedSessions = 10000;

class SessionRevocations {
public:
    using Clock = std::chrono::system_clock;

    // `path` is the file (empty: memory only, for tests); `lifetime` is how long a session lives
    // after its issue time, so an entry older than that can be forgotten.
    SessionRevocations(std::string path, std::chrono::seconds lifetime, std::size_t capacity = kMaxRevokedSessions);

    // Reads the file if there is one; entries already expired are dropped. A missing file is an
    // empty list. An unreadable or malformed one is an error, and the floor is set to `now`: every
    // session issued before this start counts as ended, rather than a logged-out one revived.
    Status load(Clock::time_point now);

    // Whether the session with that id and issue time was ended by a logout.
    bool isRevoked(std::string_view id, std::int64_t issuedAt) const;

    // Ends the session for good and writes the file. The revocation holds in memory even when
    // the file cannot be written; the error says why it will not survive a restart.
    Status revoke(const std::string& id, std::int64_t issuedAt, Clock::time_point now);

    std::size_t size() const;
    std::int64_t floor() const;

private:
    Status readFile();
    void dropExpired(std::int64_t now);
    // Adds one entry's line to the file.
    Status append(const std::string& id, std::int64_t issuedAt);
    // Writes the whole list to a temporary file and renames it over the file.
    Status save();

    std::string path_;
    std::int64_t lifetime_;
    std::size_t capacity_;
    mutable std::mutex mutex_;
    std::map<std::string, std::int64_t, std::less<>> revoked_;  // id -> issue time
    std::set<std::pair<std::int64_t, std::string>> byIssue_;     // the same, oldest first
    std::int64_t floor_ = 0;  // sessions issued at or before it are ended; 0 for none
    std::size_t linesInFile_ = 0;
};

}  // namespace vakor::web
