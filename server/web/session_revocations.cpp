/*
 * Keeps the ids of ended sessions in memory, mirrored in a file. Entries are held twice, by id for
 * lookups and by issue time for finding the oldest, and both containers have to change together.
 * The floor stands in for entries that no longer fit. load(), revoke() and the queries take the
 * mutex; the private helpers expect it to be held already and must not lock it again. linesInFile_
 * tells revoke() whether one appended line is enough or the file has to be rewritten.
 */
#include "server/web/session_revocations.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "server/core/integers.h"
#include "server/core/strings.h"

namespace vakor::web {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFloorWord = "floor";

std::int64_t epochSeconds(SessionRevocations::Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// A session id as the codec makes it: base64url text of a bounded length.
bool plausibleId(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// A capacity of zero becomes one. With zero, revoke() would turn each new entry straight into the
// floor and end every session issued up to that time.
SessionRevocations::SessionRevocations(std::string path, std::chrono::seconds lifetime, std::size_t capacity)
    : path_(std::move(path)), lifetime_(lifetime.count()), capacity_(capacity == 0 ? 1 : capacity) {}

Status SessionRevocations::load(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    revoked_.clear();
    byIssue_.clear();
    floor_ = 0;
    linesInFile_ = 0;
    Status read = readFile();
    if (!read) {
        // A failed read may have stored the lines before the bad one; they are dropped because the
        // new floor covers the sessions issued until now.
        revoked_.clear();
        byIssue_.clear();
        floor_ = epochSeconds(now);
        return read;
    }
    // Only memory is trimmed here. The expired lines stay in the file until revoke() rewrites it.
    dropExpired(epochSeconds(now));
    return {};
}

Status SessionRevocations::readFile() {
    if (path_.empty()) return {};
    std::error_code ec;
    if (!fs::exists(path_, ec)) return {};
    std::ifstream file(path_, std::ios::binary);
    if (!file) return Error{"read " + path_};
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        ++linesInFile_;
        auto fields = split(trim(line), ' ');
        // A blank line is accepted but has been counted, so the count exceeds the entries and the
        // next added entry causes a rewrite.
        if (fields.size() == 1 && fields[0].empty()) continue;
        auto issued = fields.size() == 2 ? parseDecimalInteger(fields[1]) : std::nullopt;
        if (!issued) return Error{path_ + ": line " + std::to_string(number) + " is not \"<id> <issued>\""};
        // Tested before plausibleId(), which would accept the word "floor" as an id.
        if (fields[0] == kFloorWord) {
            floor_ = std::max(floor_, *issued);
        } else if (plausibleId(fields[0])) {
            revoked_[fields[0]] = *issued;
            byIssue_.emplace(*issued, fields[0]);
        } else {
            return Error{path_ + ": line " + std::to_string(number) + " holds no session id"};
        }
    }
    // getline() stops both at the end of the file and on a read error; only bad() tells a broken
    // read from a complete one.
    if (file.bad()) return Error{"read " + path_};
    return {};
}

bool SessionRevocations::isRevoked(std::string_view id, std::int64_t issuedAt) const {
    std::lock_guard lock(mutex_);
    // Zero means no floor. Without that test, a session with issue time 0 would count as revoked
    // under an empty list.
    if (floor_ != 0 && issuedAt <= floor_) return true;
    return revoked_.find(id) != revoked_.end();
}

Status SessionRevocations::revoke(const std::string& id, std::int64_t issuedAt, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    std::int64_t current = epochSeconds(now);
    // Taken before dropExpired(), so that entries or a floor expiring in this call show up as a
    // change below.
    std::size_t before = revoked_.size();
    std::int64_t floorBefore = floor_;
    dropExpired(current);
    // A repeated id keeps its first issue time, and byIssue_ is left alone so that the two
    // containers stay in step.
    bool added = revoked_.emplace(id, issuedAt).second;
    if (added) byIssue_.emplace(issuedAt, id);
    while (revoked_.size() > capacity_) {
        // The oldest session gives way; the floor keeps it (and everything older) ended.
        auto oldest = byIssue_.begin();
        floor_ = std::max(floor_, oldest->first);
        revoked_.erase(oldest->second);
        byIssue_.erase(oldest);
    }
    // The file holds exactly the list, one line each: a new entry adds its line; when entries
    // left, the floor moved or the file holds lines of expired entries, it is written afresh.
    bool othersUnchanged = revoked_.size() == before + (added ? 1 : 0) && floor_ == floorBefore;
    if (!added && othersUnchanged) return {};
    // The lines a matching file has without the new entry: with three entries now and a floor, 2 +
    // 1 = 3. A failed append is not counted, so the next new entry finds a mismatch and writes the
    // whole list again.
    std::size_t linesBefore = revoked_.size() - 1 + (floor_ != 0 ? 1 : 0);
    if (added && othersUnchanged && linesInFile_ == linesBefore) return append(id, issuedAt);
    return save();
}

std::size_t SessionRevocations::size() const {
    std::lock_guard lock(mutex_);
    return revoked_.size();
}

std::int64_t SessionRevocations::floor() const {
    std::lock_guard lock(mutex_);
    return floor_;
}

// Entries issued more than a lifetime ago name cookies that are refused by age anyway.
void SessionRevocations::dropExpired(std::int64_t now) {
    // An entry exactly one lifetime old stays, since decodeSession() still accepts a cookie of
    // exactly that age.
    std::int64_t oldestAlive = now - lifetime_;
    while (!byIssue_.empty() && byIssue_.begin()->first < oldestAlive) {
        revoked_.erase(byIssue_.begin()->second);
        byIssue_.erase(byIssue_.begin());
    }
    if (floor_ != 0 && floor_ < oldestAlive) floor_ = 0;
}

Status SessionRevocations::append(const std::string& id, std::int64_t issuedAt) {
    if (path_.empty()) return {};
    std::error_code ec;
    // If the file has gone, one appended line would lose the other entries; save() writes them all
    // and creates the directory too.
    if (!fs::exists(path_, ec)) return save();
    std::ofstream file(path_, std::ios::binary | std::ios::app);
    file << id << ' ' << issuedAt << '\n';
    // Flushed first, so that a failed write shows in the stream's state when it is checked.
    file.flush();
    if (!file) return Error{"write " + path_};
    ++linesInFile_;
    return {};
}

Status SessionRevocations::save() {
    if (path_.empty()) return {};
    std::ostringstream text;
    std::size_t lines = 0;
    if (floor_ != 0) {
        text << kFloorWord << ' ' << floor_ << '\n';
        ++lines;
    }
    for (const auto& [issued, id] : byIssue_) {
        text << id << ' ' << issued << '\n';
        ++lines;
    }

    std::error_code ec;
    // The error is not checked here: if the directory is missing, opening the temporary file fails
    // and reports it.
    fs::create_directories(fs::path(path_).parent_path(), ec);
    const std::string temporary = path_ + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) return Error{"write " + temporary};
        // Access is narrowed to the owner before any session id is written.
        fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
        file << text.str();
        file.flush();
        if (!file) return Error{"write " + temporary};
    }
    // The stream is closed by now, and on POSIX the rename replaces the old file in one step, so a
    // reader sees either the old list or the new one.
    fs::rename(temporary, path_, ec);
    if (ec) return Error{"rename " + temporary + ": " + ec.message()};
    linesInFile_ = lines;
    return {};
}

}  // namespace vakor::web
