// The audit file in a folder of the test's own: entries appended and read back, the file kept
// from other users, renamed aside at its size, old renamed-aside files removed, and the reader's
// filters and pages newest first.
#include "server/audit/access_audit.h"
#include "server/audit/audit_reader.h"
#include "server/testing/file_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vakor::audit {
namespace {

namespace fs = std::filesystem;

using vakor::testing::readFile;

// Masking with 07777 drops the file-type bits, so a result can be compared with a plain mode such
// as 0600. If stat fails, the expectation records it and the zeroed struct makes the result 0.
mode_t modeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Gives each test a fresh temporary root and removes the whole tree afterwards. `folder_` is only
// a path two levels below the root: a test that needs it to exist beforehand creates it, the
// others leave that to AccessAudit.
class AuditFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the X's in place, so this has to be a writable
        // array.
        char pattern[] = "/tmp/vakor-audit-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        folder_ = root_ + "/Log/audit";
    }
    void TearDown() override {
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string root_;
    std::string folder_;
};

// Only time, user and number vary, so two entries whose values have the same lengths give lines of
// the same size. The rotation tests count on that.
AccessEntry playAt(const std::string& time, const std::string& user, const std::string& number) {
    return AccessEntry{time, user, "127.0.0.1", kActionPlay, "00000000-0000-4000-8000-000000000001",
                       "OfflineCallInfo", number, std::nullopt, ""};
}

TEST_F(AuditFolder, PlayDownloadAndExportAreWrittenOneLineEachAndReadBack) {
    AccessAudit audit(folder_, AuditSettings{});
    recordPlay(&audit, "ali", "10.0.0.5", "11111111-2222-4333-8444-555555555555", "OfflineCallInfo_1403", "0912");
    recordDownload(&audit, "sara", "10.0.0.6", "66666666-2222-4333-8444-555555555555", "OfflineCallInfo", "021");
    recordExport(&audit, "ali", "10.0.0.5", 1234, "از ۱۴۰۳/۰۱/۰۱ تا ۱۴۰۳/۰۱/۳۱, \"quoted\"");

    // The exported search text holds quotes and Persian digits, yet each of the three records must
    // still take exactly one line.
    std::string text = readFile(audit.currentFile());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    auto page = readAuditPage(audit.filesNewestFirst(), AuditFilter{}, 0, 10);
    ASSERT_EQ(page.total, 3);
    ASSERT_EQ(page.entries.size(), 3u);
    // Pages run newest first, so index 0 is the record written last and index 2 the first.
    EXPECT_EQ(page.entries[0].action, "export");
    EXPECT_EQ(page.entries[0].rows, 1234);
    EXPECT_EQ(page.entries[0].search, "از ۱۴۰۳/۰۱/۰۱ تا ۱۴۰۳/۰۱/۳۱, \"quoted\"");
    EXPECT_EQ(page.entries[1].action, "download");
    EXPECT_EQ(page.entries[1].user, "sara");
    EXPECT_EQ(page.entries[1].address, "10.0.0.6");
    EXPECT_EQ(page.entries[1].callNumber, "021");
    EXPECT_EQ(page.entries[2].action, "play");
    EXPECT_EQ(page.entries[2].callId, "11111111-2222-4333-8444-555555555555");
    EXPECT_EQ(page.entries[2].table, "OfflineCallInfo_1403");
    ASSERT_TRUE(entryInstant(page.entries[2]).has_value());
    // The helpers are given no time, so the entry's stamp has to come from the clock. The 60
    // seconds leave room for a slow run.
    EXPECT_LE(std::abs(*entryInstant(page.entries[2]) - std::time(nullptr)), 60);
}

TEST_F(AuditFolder, FolderAndFileAreOwnerOnlyWhateverTheUmaskOrAnEarlierModeWas) {
    // With a zero umask nothing is masked out of a requested mode, so owner-only modes must come
    // from the writer itself. The umask belongs to the whole process and is put back before the
    // checks.
    mode_t old = ::umask(0);
    fs::create_directories(folder_);
    ::chmod(folder_.c_str(), 0777);
    // The file exists with a wide mode before the writer starts, so setting the mode only on
    // creation would not pass.
    std::ofstream(folder_ + "/access.jsonl") << "";
    ::chmod((folder_ + "/access.jsonl").c_str(), 0666);
    AccessAudit audit(folder_, AuditSettings{});
    recordPlay(&audit, "ali", "10.0.0.5", "id", "OfflineCallInfo", "");
    ::umask(old);
    EXPECT_EQ(modeOf(folder_), 0700u);
    EXPECT_EQ(modeOf(audit.currentFile()), 0600u);
}

TEST_F(AuditFolder, ANewWriterAppendsToTheFileAnEarlierRunLeft) {
    {
        // The inner scope destroys the first writer before the second one opens the folder, as a
        // restart would. A total of 2 then shows that the file was not truncated.
        AccessAudit first(folder_, AuditSettings{});
        recordPlay(&first, "ali", "10.0.0.5", "id-1", "OfflineCallInfo", "");
    }
    AccessAudit second(folder_, AuditSettings{});
    recordPlay(&second, "ali", "10.0.0.5", "id-2", "OfflineCallInfo", "");
    auto page = readAuditPage(second.filesNewestFirst(), AuditFilter{}, 0, 10);
    ASSERT_EQ(page.total, 2);
    EXPECT_EQ(page.entries[0].callId, "id-2");
    EXPECT_EQ(page.entries[1].callId, "id-1");
}

TEST_F(AuditFolder, TheFileIsRenamedAsideBeforeALineWouldTakeItPastItsSize) {
    // The size includes the line's newline, so multiples of it are exact file sizes.
    std::size_t lineSize = entryLine(playAt("2026-01-01T00:00:00Z", "ali", "0912")).size();
    // Three lines fill a file exactly to its limit, which is allowed. The fourth and the seventh
    // would pass it, so each starts a new file.
    AccessAudit audit(folder_, AuditSettings{lineSize * 3, 30});
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(audit.record(playAt("2026-01-01T00:00:00Z", "ali", "0912")));

    auto files = audit.filesNewestFirst();
    ASSERT_EQ(files.size(), 3u);  // 3 + 3 renamed aside, 1 in the current file
    // The first file in the list is the current one, holding just the seventh line.
    EXPECT_EQ(fs::file_size(files[0]), lineSize);
    for (const auto& file : files) {
        EXPECT_LE(fs::file_size(file), lineSize * 3) << file;
        EXPECT_EQ(modeOf(file), 0600u) << file;
    }
    // Renaming must lose nothing: all seven entries are still found across the three files.
    EXPECT_EQ(readAuditPage(files, AuditFilter{}, 0, 100).total, 7);
}

TEST_F(AuditFolder, RenamedAsideFilesOlderThanTheKeptDaysAreRemovedAndNewerOnesKept) {
    fs::create_directories(folder_);
    // Both names carry dates from 2020, yet only one file is to go: age is judged by the last
    // write time set below, not by the name.
    std::string old = folder_ + "/access-20200101-000000-000.jsonl";
    std::string recent = folder_ + "/access-20200102-000000-000.jsonl";
    // It is far older than the limit but not named like an audit file, so clean-up must leave it.
    std::string unrelated = folder_ + "/notes.txt";
    for (const auto& path : {old, recent, unrelated}) std::ofstream(path) << entryLine(playAt("2020-01-01T00:00:00Z", "a", ""));
    // The times are built from the file clock itself, whose epoch need not be that of
    // system_clock.
    auto now = fs::file_time_type::clock::now();
    fs::last_write_time(old, now - std::chrono::hours(24 * 11));
    fs::last_write_time(recent, now - std::chrono::hours(24 * 9));
    fs::last_write_time(unrelated, now - std::chrono::hours(24 * 400));

    // With 10 days kept, the constructor alone has to remove the file aged 11 days and keep the
    // one aged 9.
    AccessAudit audit(folder_, AuditSettings{1024, 10});
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(unrelated));

    // A rotation removes what has expired since start-up too.
    fs::last_write_time(recent, now - std::chrono::hours(24 * 12));
    // The field values alone come to 91 bytes a line, so 20 lines hold at least 1820 bytes, past
    // the 1024 limit, and force a rename.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(audit.record(playAt("2026-01-01T00:00:00Z", "ali", "0912")));
    EXPECT_FALSE(fs::exists(recent));
}

TEST_F(AuditFolder, AFailedWriteIsReportedAndTheHelpersGoOn) {
    fs::create_directories(folder_);
    AccessAudit audit(folder_, AuditSettings{});
    // Opening a directory for writing fails for every user, root included, which a read-only mode
    // would not ensure.
    fs::create_directory(audit.currentFile());  // a folder where the file should be
    EXPECT_FALSE(audit.record(playAt("", "ali", "")));
    recordPlay(&audit, "ali", "10.0.0.5", "id", "OfflineCallInfo", "");  // no throw, no crash
    // A null audit is allowed too: the helper has to return without using it.
    recordPlay(nullptr, "ali", "10.0.0.5", "id", "OfflineCallInfo", "");
}

TEST(AuditLine, HoldsOnlyItsFieldsAndReadsBackTextThatNeedsEscaping) {
    // The user holds a quote and a line feed, the number a single backslash.
    AccessEntry entry = playAt("2026-03-20T20:30:00Z", "a\"b\nc", "09\\12");
    std::string line = entryLine(entry);
    // The line feed inside the user must be stored escaped. Written raw it would split the entry
    // in two for a reader that goes line by line.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    // entryFromLine takes the line without its newline, as the reader passes it.
    auto back = entryFromLine(line.substr(0, line.size() - 1));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->user, "a\"b\nc");
    EXPECT_EQ(back->callNumber, "09\\12");
    // Covers empty and cut-off text, JSON that is no object, and objects with only a time or only
    // an action.
    for (const char* broken : {"", "{", "[]", "{\"time\":\"x\"}", "{\"action\":\"play\"}", "null"}) {
        EXPECT_FALSE(entryFromLine(broken)) << broken;
    }
}

class AuditReading : public AuditFolder {
protected:
    // Ten entries over three files: users ali and sara in turn, numbers 0912000i, one a day from
    // 2026-03-10, written oldest first.
    void SetUp() override {
        AuditFolder::SetUp();
        // Measured with "sara", the longer name. Lines for "ali" are one byte shorter, so four
        // mixed lines fit the limit and a fifth does not: the ten entries fall into files of 4, 4
        // and 2.
        std::size_t lineSize = entryLine(playAt("2026-03-10T12:00:00Z", "sara", "09120000")).size();
        audit_ = std::make_unique<AccessAudit>(folder_, AuditSettings{lineSize * 4, 30});
        for (int i = 0; i < 10; ++i) {
            // Days run from 10 to 19, so the number needs no zero padding.
            std::string time = "2026-03-" + std::to_string(10 + i) + "T12:00:00Z";
            ASSERT_TRUE(audit_->record(playAt(time, i % 2 ? "sara" : "ali", "0912000" + std::to_string(i))));
        }
        // The paging tests mean to cross file borders, so the set-up stops here if the split is
        // different.
        ASSERT_EQ(audit_->filesNewestFirst().size(), 3u);
    }
    // Gives the page as short labels by cutting the seven characters "0912000" from each number:
    // "09120007" becomes "7" and "091200010" becomes "10".
    std::vector<std::string> numbers(const AuditFilter& filter, std::int64_t offset, std::int64_t count,
                                     std::int64_t* total = nullptr) {
        auto page = readAuditPage(audit_->filesNewestFirst(), filter, offset, count);
        if (total) *total = page.total;
        std::vector<std::string> out;
        for (const auto& entry : page.entries) out.push_back(entry.callNumber.substr(7));
        return out;
    }
    std::unique_ptr<AccessAudit> audit_;
};

TEST_F(AuditReading, PagesRunNewestFirstAcrossTheFiles) {
    // The newest file holds 9 and 8, so offset 1 with count 4 takes one entry there and three from
    // the next file. The other rows cover a page cut short by the end, an offset past it and a
    // zero count, and the total stays 10 in each.
    struct Case {
        std::int64_t offset, count;
        std::vector<std::string> expected;
    } cases[] = {
        {0, 3, {"9", "8", "7"}},
        {1, 4, {"8", "7", "6", "5"}},
        {8, 5, {"1", "0"}},
        {10, 5, {}},
        {0, 0, {}},
        {0, 100, {"9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}},
    };
    for (const auto& c : cases) {
        std::int64_t total = 0;
        EXPECT_EQ(numbers(AuditFilter{}, c.offset, c.count, &total), c.expected) << c.offset << "+" << c.count;
        EXPECT_EQ(total, 10);
    }
}

TEST_F(AuditReading, FiltersByUserDaysAndCall) {
    // localDateAt reads the zone; noon UTC is the same calendar day from UTC-11 to UTC+11.
    AuditFilter byUser{"SARA", {}, {}, ""};
    AuditFilter byDays{"", CivilDate{2026, 3, 12}, CivilDate{2026, 3, 14}, ""};
    AuditFilter fromDay{"", CivilDate{2026, 3, 18}, {}, ""};
    AuditFilter byNumber{"", {}, {}, "09120003"};
    AuditFilter byCallId{"", {}, {}, "00000000-0000-4000-8000-000000000001"};
    // All conditions must hold at once: ali has the even entries, the days leave 2 to 9, and
    // "0912" is part of every number.
    AuditFilter together{"ali", CivilDate{2026, 3, 12}, CivilDate{2026, 3, 19}, "0912"};
    AuditFilter none{"nobody", {}, {}, ""};
    struct Case {
        const char* name;
        AuditFilter filter;
        std::vector<std::string> expected;
    } cases[] = {
        {"user", byUser, {"9", "7", "5", "3", "1"}},
        {"days", byDays, {"4", "3", "2"}},
        {"from a day", fromDay, {"9", "8"}},
        {"number", byNumber, {"3"}},
        {"call id", byCallId, {"9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}},
        {"together", together, {"8", "6", "4", "2"}},
        {"no match", none, {}},
    };
    for (const auto& c : cases) {
        // Starting at -1 keeps the no-match case, which expects 0, from passing on a total that
        // was not set.
        std::int64_t total = -1;
        EXPECT_EQ(numbers(c.filter, 0, 100, &total), c.expected) << c.name;
        EXPECT_EQ(total, static_cast<std::int64_t>(c.expected.size())) << c.name;
    }
    // The second page of a filtered list.
    EXPECT_EQ(numbers(byUser, 2, 2), (std::vector<std::string>{"5", "3"}));
}

TEST_F(AuditReading, AWalkVisitsEveryMatchNewestFirstAndStopsWhenAsked) {
    std::vector<std::string> seen;
    // Returning true asks for the next entry, so this walk runs through all three files.
    forEachAuditEntry(audit_->filesNewestFirst(), AuditFilter{"ali", {}, {}, ""}, [&](const AccessEntry& entry) {
        seen.push_back(entry.callNumber.substr(7));
        return true;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"8", "6", "4", "2", "0"}));
    seen.clear();
    forEachAuditEntry(audit_->filesNewestFirst(), AuditFilter{}, [&](const AccessEntry& entry) {
        seen.push_back(entry.callNumber.substr(7));
        // The second entry returns false and is itself still seen; nothing after it may be
        // visited.
        return seen.size() < 2;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"9", "8"}));
}

TEST_F(AuditReading, BrokenAndOverlongLinesAreSkipped) {
    // Appends past the writer, straight to the file. The run of 70 KiB is longer than the 64 KiB
    // the reader accepts for a line.
    std::ofstream(audit_->currentFile(), std::ios::app) << "not json\n" << std::string(70 * 1024, 'x') << "\n";
    ASSERT_TRUE(audit_->record(playAt("2026-03-25T12:00:00Z", "ali", "091200010")));
    // Neither bad line may appear as an entry or take a place in the page, so "10" is followed
    // directly by "9".
    EXPECT_EQ(numbers(AuditFilter{}, 0, 2), (std::vector<std::string>{"10", "9"}));
}

}  // namespace
}  // namespace vakor::audit
