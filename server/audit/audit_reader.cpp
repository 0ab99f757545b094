/*
 * Reads audit entries back newest first from files that are written oldest first. scanFile goes
 * forward through one file and hands each parsed entry with its byte offset to a callback, and the
 * two public readers reverse that order. readAuditPage counts the matches in one pass and collects
 * the page in a second, while forEachAuditEntry keeps offsets and seeks back to them from the
 * last. Both expect the file list itself newest first and put each entry through
 * AuditFilter::matches.
 */
#include "server/audit/audit_reader.h"

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <memory>

#include "server/core/strings.h"
#include "server/platform/process.h"

namespace vakor::audit {
namespace {

// Lines the audit writes are far shorter; a longer one is no entry and is skipped unread.
constexpr std::size_t kMaxLineBytes = 64 * 1024;
// A line may span blocks: scanFile carries the unfinished part over to the next read.
constexpr std::size_t kReadBlock = 64 * 1024;

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen does not reach
// fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// An error, such as a missing file, counts as size 0, which makes scanFile read nothing.
std::uint64_t fileSize(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

// Calls `visit(offset, entry)` for every entry line in the first `limit` bytes of a file: lines
// added while it is read, past the limit, wait for the next reading.
void scanFile(const std::string& path, std::uint64_t limit,
              const std::function<void(std::uint64_t, const AccessEntry&)>& visit) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) return;
    std::string line;
    bool overlong = false;
    std::uint64_t position = 0, lineStart = 0;
    std::vector<char> block(kReadBlock);
    while (position < limit) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kReadBlock, limit - position));
        std::size_t got = std::fread(block.data(), 1, want, file.get());
        // The file may have become shorter than the limit, or the read failed; without this stop
        // the loop would not end.
        if (got == 0) break;
        for (std::size_t i = 0; i < got; ++i) {
            // Only a newline completes a line, so a last line cut off by the limit is not visited.
            if (block[i] != '\n') {
                // Keeps at most 64 KiB of a line; further bytes only mark it, so memory stays
                // bounded and reading resumes after its newline.
                if (line.size() < kMaxLineBytes) line.push_back(block[i]);
                else overlong = true;
                continue;
            }
            if (!overlong) {
                if (auto entry = entryFromLine(line)) visit(lineStart, *entry);
            }
            line.clear();
            overlong = false;
            // The next line starts one past this newline: in a block at position 65536 with the
            // newline at index 9, that is 65546.
            lineStart = position + i + 1;
        }
        position += got;
    }
}

// Rereads one line at an offset that scanFile reported, with the same length limit.
std::optional<AccessEntry> entryAt(std::FILE* file, std::uint64_t offset) {
    if (::fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return std::nullopt;
    std::string line;
    for (int c = std::fgetc(file); c != EOF && c != '\n'; c = std::fgetc(file)) {
        if (line.size() >= kMaxLineBytes) return std::nullopt;
        line.push_back(static_cast<char>(c));
    }
    return entryFromLine(line);
}

// Takes digits only, so a sign, a space or empty text is refused. Callers pass two or four
// characters, which cannot overflow an int.
bool parseNumber(std::string_view text, int& out) {
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return !text.empty();
}

}  // namespace

std::optional<std::time_t> entryInstant(const AccessEntry& entry) {
    const std::string& t = entry.time;
    // The length and separators are checked first, which keeps the fixed positions used below in
    // range.
    if (t.size() != 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != 'Z') {
        return std::nullopt;
    }
    std::tm parts{};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::string_view v(t);
    if (!parseNumber(v.substr(0, 4), year) || !parseNumber(v.substr(5, 2), month) ||
        !parseNumber(v.substr(8, 2), day) || !parseNumber(v.substr(11, 2), hour) ||
        !parseNumber(v.substr(14, 2), minute) || !parseNumber(v.substr(17, 2), second)) {
        return std::nullopt;
    }
    // std::tm counts years from 1900 and months from 0, so 2026-03 becomes 126 and 2.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return platform::fromUtcTime(parts);
}

bool AuditFilter::matches(const AccessEntry& entry) const {
    if (!user.empty() && !iequals(entry.user, user)) return false;
    if (from || to) {
        auto instant = entryInstant(entry);
        // An entry without a readable time fails any day filter, but can still match when no day
        // is set.
        if (!instant) return false;
        // Entries hold UTC while the filter holds local days: at UTC+3:30, 2026-03-20T20:30:00Z
        // already falls on 21 March.
        CivilDate day = localDateAt(*instant);
        if (from && day < *from) return false;
        if (to && day > *to) return false;
    }
    if (!call.empty()) {
        bool byNumber = !entry.callNumber.empty() && entry.callNumber.find(call) != std::string::npos;
        if (!byNumber && !iequals(entry.callId, call)) return false;
    }
    return true;
}

AuditPage readAuditPage(const std::vector<std::string>& files, const AuditFilter& filter, std::int64_t offset,
                        std::int64_t count) {
    // First the matches in each file, so the page can be found without holding any entry; then
    // only the files the page falls in are read again, up to the same sizes.
    AuditPage page;
    std::vector<std::uint64_t> limits;
    std::vector<std::int64_t> matches;
    for (const auto& path : files) {
        // The size is taken once and used for both passes, so entries appended in between cannot
        // shift the positions.
        limits.push_back(fileSize(path));
        std::int64_t found = 0;
        scanFile(path, limits.back(), [&](std::uint64_t, const AccessEntry& entry) { found += filter.matches(entry); });
        matches.push_back(found);
        page.total += found;
    }
    std::int64_t skip = std::max<std::int64_t>(offset, 0);
    std::int64_t wanted = std::max<std::int64_t>(count, 0);
    for (std::size_t i = 0; i < files.size() && wanted > 0; ++i) {
        // The page starts after this file's matches. A file without matches also goes this way, so
        // `take` below is at least 1.
        if (skip >= matches[i]) {
            skip -= matches[i];
            continue;
        }
        // Newest-first positions skip .. skip+take-1 are forward positions last-skip-take+1 .. last-skip.
        std::int64_t take = std::min(wanted, matches[i] - skip);
        // With 10 matches, skip 2 and take 3, this gives forward positions 5 to 7, which are
        // newest-first positions 4 to 2.
        std::int64_t firstForward = matches[i] - skip - take;
        std::int64_t lastForward = matches[i] - skip - 1;
        std::vector<AccessEntry> inFile;
        std::int64_t forward = 0;
        scanFile(files[i], limits[i], [&](std::uint64_t, const AccessEntry& entry) {
            if (!filter.matches(entry)) return;
            if (forward >= firstForward && forward <= lastForward) inFile.push_back(entry);
            ++forward;
        });
        page.entries.insert(page.entries.end(), inFile.rbegin(), inFile.rend());
        wanted -= take;
        // Once the page has begun, each later file is read from its newest match.
        skip = 0;
    }
    return page;
}

void forEachAuditEntry(const std::vector<std::string>& files, const AuditFilter& filter,
                       const std::function<bool(const AccessEntry&)>& visit) {
    for (const auto& path : files) {
        std::vector<std::uint64_t> offsets;
        scanFile(path, fileSize(path), [&](std::uint64_t offset, const AccessEntry& entry) {
            if (filter.matches(entry)) offsets.push_back(offset);
        });
        FilePtr file(std::fopen(path.c_str(), "rb"));
        if (!file) continue;
        for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) {
            auto entry = entryAt(file.get(), *it);
            // False ends the whole walk, not just this file; a line that no longer parses is
            // passed over.
            if (entry && !visit(*entry)) return;
        }
    }
}

}  // namespace vakor::audit
