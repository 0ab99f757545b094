// vakor-demo as a program: deterministic for a seed, a database with the expected tables, and
// recordings where the server's resolution rules look for them.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "db/demo/calendar.h"
#include "db/demo/demo_random.h"
#include "db/demo/recording_pool.h"
#include "db/demo/share_paths.h"
#include "server/config/crypto.h"
#include "server/config/cipher_key.h"
#include "server/config/config.h"
#include "server/core/strings.h"
#include "server/db/database.h"
#include "server/db/value_helpers.h"
#include "server/testing/file_text.h"

namespace vakor::demo {
namespace {

namespace fs = std::filesystem;

// The literal dates and year tables in the tests below follow from this day; with it given, the
// output does not depend on the clock.
constexpr const char* kToday = "2025-06-15";
constexpr int kCalls = 3000;

// Owns a fresh directory under the system's temporary folder and deletes it with its contents at
// the end of its life. When none can be made the path stays empty, and vakor-demo then refuses the
// empty --out.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "vakor-demo-test-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X's in place, so it needs the string's own
        // mutable buffer.
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Runs the program to its end and gives the status of std::system, 0 for success, or -1 when
// VAKOR_DEMO_BIN is not set. Its standard output is dropped, while its error messages still reach
// the test log.
int runDemo(const fs::path& out, std::uint64_t seed, int calls = kCalls) {
    const char* binary = std::getenv("VAKOR_DEMO_BIN");
    if (binary == nullptr) return -1;
    std::string command = std::string("'") + binary + "' --out '" + out.string() + "' --calls " + std::to_string(calls) +
                          " --seed " + std::to_string(seed) + " --today " + kToday + " > /dev/null";
    return std::system(command.c_str());
}

using vakor::testing::readFile;

// Gives null when the database does not open, so callers test the pointer before using it.
std::shared_ptr<db::Database> openDemo(const fs::path& dir) {
    auto db = db::Database::open(db::ConnectionSettings{.dataSource = "sqlite:vakor-demo.db", .catalog = "Vakor", .userId = "demo", .exeDir = dir.string()});
    return db ? *db : nullptr;
}

config::CipherKey installationKey(const fs::path& dir) {
    std::string text = readFile(dir / config::kCipherKeyFile);
    std::string key, iv;
    for (const auto& line : split(text, '\n')) {
        // Lines with neither prefix are passed over, and if a prefix occurs twice the last one
        // counts.
        if (startsWith(line, "key=")) key = line.substr(4);
        if (startsWith(line, "iv=")) iv = line.substr(3);
    }
    auto parsed = config::parseCipherKey(key, iv);
    return parsed ? *parsed : config::CipherKey{};
}

// Every row of every table as text; stored secrets decrypted with the installation's own key,
// since the key (and so the cipher text) is new on every run.
std::string dumpDatabase(const fs::path& dir) {
    auto db = openDemo(dir);
    // Failures in this function come back as the dump's text. Two such texts could be equal, so
    // the test that compares dumps also looks for a known secret in one of them.
    if (!db) return "cannot open";
    config::CipherKey key = installationKey(dir);
    // Tables by name and rows by rowid: the order has to be fixed, as the dumps are compared as
    // plain text.
    auto tables = db->query("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES ORDER BY TABLE_NAME");
    if (!tables) return tables.error().message;
    std::string dump;
    for (const auto& table : tables->rows) {
        std::string name = db::toString(table[0]);
        auto rows = db->query("SELECT * FROM [" + name + "] ORDER BY rowid");
        if (!rows) return rows.error().message;
        dump += "## " + name + "\n";
        for (const auto& row : rows->rows) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                std::string value = db::toString(row[i]);
                if (rows->columns[i] == "Password" || rows->columns[i] == "strValue") {
                    // A value that does not decrypt stays as stored. The prefix marks the ones
                    // that did, and it is what the test searches for.
                    if (auto plain = config::decryptWith(key, value)) value = "secret:" + *plain;
                }
                dump += value + "|";
            }
            dump += "\n";
        }
    }
    return dump;
}

// Every file of the share tree: a link as where it points, a file as a digest of its bytes.
std::map<std::string, std::string> shareFiles(const fs::path& dir) {
    std::map<std::string, std::string> files;
    // No share tree gives an empty map instead of an exception; the caller checks that the map is
    // not empty.
    if (!fs::exists(dir / "shares")) return files;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "shares")) {
        std::string name = fs::relative(entry.path(), dir).string();
        // Links have to be tested first: is_regular_file follows a link, so a link to a recording
        // would otherwise be listed by its target's bytes.
        if (entry.is_symlink()) {
            files[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            files[name] = crypto::sha256(readFile(entry.path()));
        }
    }
    return files;
}

// The pool folder of the share a file of the tree lies on (every demo share is \\HOST\SHARE).
fs::path poolFolderOf(const fs::path& shareRoot, const fs::path& file) {
    // For REC-01/Records/20250615/a.WAV below the root this gives REC-01/Records/RecordingPool.
    // The file must lie at least two levels deep, as the first two parts are read without a check.
    fs::path inside = fs::relative(file, shareRoot);
    return shareRoot / *inside.begin() / *std::next(inside.begin()) / "RecordingPool";
}

std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    // Goes from the highest byte down, so the bytes 40 1F give 0x1F40, which is 8000. The cast
    // stops bytes above 0x7F from being sign-extended. The caller makes sure that the bytes exist.
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The seconds of audio in an MPEG layer III stream, from its frame headers: each frame holds 576
// samples (MPEG 2 and 2.5) or 1152 (MPEG 1). An ID3 tag before the frames and the encoder's
// information frame (no audio) are skipped. Nullopt when the bytes are not such a stream.
std::optional<double> mp3Seconds(const std::string& bytes) {
    // Kilobits per second by the header's four bitrate bits. The values 0 and 15 are refused
    // before the lookup, so fifteen entries are enough.
    static constexpr int kLowBitrates[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static constexpr int kHighBitrates[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    // Rows go by the two version bits and columns by the rate bits. The row of zeros belongs to
    // the reserved version, which is refused below before anything is divided by a rate.
    static constexpr int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    std::size_t at = 0;
    if (bytes.compare(0, 3, "ID3") == 0 && bytes.size() >= 10) {
        // The tag size is stored with seven bits to a byte and leaves out the ten-byte tag header.
        // Size bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so the frames start at 267.
        at = 10 + ((static_cast<std::size_t>(bytes[6] & 0x7f) << 21) | (static_cast<std::size_t>(bytes[7] & 0x7f) << 14) |
                   (static_cast<std::size_t>(bytes[8] & 0x7f) << 7) | static_cast<std::size_t>(bytes[9] & 0x7f));
    }
    double seconds = 0;
    bool first = true;
    while (at + 4 <= bytes.size()) {
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
        int version = (byte(1) >> 3) & 3, layer = (byte(1) >> 1) & 3, bitrate = byte(2) >> 4, rateIndex = (byte(2) >> 2) & 3;
        // A frame starts with eleven set bits, and layer bits of 1 mean Layer III. As nothing
        // resynchronises after a mismatch, one stray byte between frames makes the whole stream
        // fail. The same test keeps the table lookups below within range.
        if (byte(0) != 0xff || (byte(1) & 0xe0) != 0xe0 || version == 1 || layer != 1 || bitrate == 0 || bitrate == 15 ||
            rateIndex == 3) {
            return std::nullopt;
        }
        bool mpeg1 = version == 3;
        int rate = kRates[version][rateIndex];
        int samples = mpeg1 ? 1152 : 576;
        // MPEG 1 at 128 kbit/s and 44100 Hz gives 144 * 1000 * 128 / 44100 = 417 bytes, rounded
        // down, and 418 when the padding bit is set. This length is the only way to the next
        // header, so a wrong value shows up there at once.
        std::size_t length = static_cast<std::size_t>(samples / 8 * 1000 * (mpeg1 ? kHighBitrates : kLowBitrates)[bitrate] / rate) +
                             ((byte(2) >> 1) & 1);
        std::string_view frame(bytes.data() + at, std::min(length, bytes.size() - at));
        // Only the first frame can be the encoder's information frame; later frames count as audio
        // even if their bytes happen to spell one of the names. The view is cut at the end of the
        // data for a last frame that is too short.
        bool information = first && (frame.find("Xing") != std::string_view::npos || frame.find("Info") != std::string_view::npos);
        if (!information) seconds += static_cast<double>(samples) / rate;
        first = false;
        at += length;
    }
    // The last frame must end exactly at the end of the data: a frame cut short leaves the
    // position beyond it, and one to three left-over bytes leave it before.
    if (at != bytes.size()) return std::nullopt;
    return seconds;
}

// The seconds of audio in a demo recording: a WAV's from its header (checking it is the
// telephone PCM the demo writes), an MP3's from its frames. Nullopt for anything else.
std::optional<double> recordingSeconds(const fs::path& file) {
    std::string bytes = readFile(file);
    if (endsWith(file.string(), ".MP3")) return mp3Seconds(bytes);
    // Expects the plain 44-byte header with the data chunk at offset 36. A WAV with further chunks
    // before its samples is refused, even though players would accept it. The size test comes
    // first because the later reads take the bytes as given.
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0 ||
        bytes.compare(36, 4, "data") != 0) {
        return std::nullopt;
    }
    // In order: uncompressed PCM, one channel, 8000 samples a second, 16 bits a sample.
    bool telephonePcm = littleEndian(bytes, 20, 2) == 1 && littleEndian(bytes, 22, 2) == 1 &&
                        littleEndian(bytes, 24, 4) == 8000 && littleEndian(bytes, 34, 2) == 16;
    std::uint32_t dataBytes = littleEndian(bytes, 40, 4);
    // Both stored sizes must agree with the file: the data size leaves out the 44 header bytes and
    // the RIFF size the first 8. A file cut short or with bytes appended fails here.
    if (!telephonePcm || dataBytes != bytes.size() - 44 || littleEndian(bytes, 4, 4) != bytes.size() - 8) return std::nullopt;
    // Two bytes a sample and 8000 samples a second, so 2880000 data bytes are 180 seconds.
    return dataBytes / 2 / 8000.0;
}

// The path the server opens for a call, by the recording resolution rules, in the share tree.
std::optional<fs::path> resolvedFile(db::Database& db, const db::Row& call, const fs::path& shareRoot) {
    std::string fileName = trimCopy(db::toString(call.get("FileName")));
    // A call with a blank file name has no recording, so there is no path to look for.
    if (fileName.empty()) return std::nullopt;
    static const std::map<std::int64_t, std::string> kExtensions = {{0, ".BIN"}, {4, ".TIF"}, {5, ".VKR"}, {6, ".MP3"}};
    auto ext = kExtensions.find(db::toInt(call.get("SaveType")));
    // Any save type missing from the map is taken as a WAV. The extension is added to the stored
    // file name, not put in place of one.
    std::string extension = ext == kExtensions.end() ? ".WAV" : ext->second;
    std::string directory;
    // The call's own location comes first. The recording server's storage path is asked for only
    // when the location is null, unknown or blank.
    if (!db::isNull(call.get("LocationID"))) {
        auto location = db.queryRow("SELECT Path FROM OfflinePath WHERE VF_Id = @p1", {db::guidFromValue(call.get("LocationID"))});
        if (location) directory = trimCopy(db::toString(location->values[0]));
    }
    if (directory.empty() && !db::isNull(call.get("RecordServerID"))) {
        auto base = db.queryRow("SELECT rsp.Path FROM OfflineRecordServers rs LEFT JOIN OfflineRecordServerPath rsp "
                                "ON rsp.RecorderServerPointer = rs.VF_Id WHERE rs.ServerID = @p1",
                                {std::to_string(db::toInt(call.get("RecordServerID")))});
        if (base) directory = trimCopy(db::toString(base->values[0]));
    }
    // The separator is added only when the directory does not already end with one. Without a
    // directory the file name alone goes on, and the rules below place it on the archive share.
    std::string path = directory.empty() ? fileName
                                         : directory + (endsWith(directory, "\\") ? "" : "\\") + fileName;
    path += extension;
    // A path on a local drive is read through the archive server's share of that drive:
    // D:\VakorRecords\2024\b.WAV becomes \\ARCHIVE-SRV\D$\VakorRecords\2024\b.WAV.
    if (path.size() > 3 && path[1] == ':' && path[2] == '\\') {
        path = "\\\\ARCHIVE-SRV\\" + std::string(1, static_cast<char>(std::toupper(path[0]))) + "$\\" + path.substr(3);
    } else if (!startsWith(path, "\\\\")) {
        // Drops a leading share name, 13 characters with its backslash, so it is not doubled:
        // VakorArchive\Calls\a.WAV and Calls\a.WAV both end at
        // \\ARCHIVE-SRV\VakorArchive\Calls\a.WAV.
        if (startsWith(path, "VakorArchive\\")) path = path.substr(13);
        path = "\\\\ARCHIVE-SRV\\VakorArchive\\" + path;
    }
    return shareLocalPath(shareRoot, path);
}

TEST(Calendar, GregorianToJalali) {
    struct Case {
        CivilDate gregorian;
        int year, month, day;
    };
    // Pairs on both sides of a change of year or month. The year 1402 ends on day 29 of its last
    // month but the leap year 1403 on day 30, so the new year falls on 20 March in 2024 and on 21
    // March in 2025. The September pair crosses from day 31 of month 6 into month 7.
    const std::vector<Case> cases = {
        {{2024, 3, 20}, 1403, 1, 1},   {{2024, 3, 19}, 1402, 12, 29}, {{2025, 3, 20}, 1403, 12, 30},
        {{2025, 3, 21}, 1404, 1, 1},   {{2023, 3, 21}, 1402, 1, 1},   {{2024, 9, 22}, 1403, 7, 1},
        {{2024, 9, 21}, 1403, 6, 31},  {{2025, 6, 15}, 1404, 3, 25},  {{1979, 2, 11}, 1357, 11, 22},
    };
    for (const auto& c : cases) {
        JalaliDate j = toJalali(c.gregorian);
        EXPECT_EQ(j.year, c.year);
        EXPECT_EQ(j.month, c.month);
        EXPECT_EQ(j.day, c.day) << c.gregorian.year << "-" << c.gregorian.month << "-" << c.gregorian.day;
    }
    EXPECT_EQ(iranianWeekday(daysFromCivil({2025, 6, 13})), 6);  // a Friday
    EXPECT_EQ(iranianWeekday(daysFromCivil({2025, 6, 14})), 0);  // a Saturday
    EXPECT_FALSE(parseIsoDate("2025-02-29"));
    EXPECT_TRUE(parseIsoDate("2024-02-29"));
}

TEST(SharePaths, WindowsPathsMapIntoTheShareTree) {
    EXPECT_EQ(shareLocalPath("/s", "\\\\REC-01\\Records\\20250615\\a.WAV"), fs::path("/s/REC-01/Records/20250615/a.WAV"));
    // A bare drive letter becomes a folder without its colon. resolvedFile has already rewritten
    // such paths to the D$ share, so the recordings of calls are looked for under ARCHIVE-SRV/D$
    // instead.
    EXPECT_EQ(shareLocalPath("/s", "D:\\VakorRecords\\2024\\b.WAV"), fs::path("/s/D/VakorRecords/2024/b.WAV"));
}

// Shares two installations made from the same seed among its tests. They are generated once for
// the suite, so a test must only read them: a change would show up in the tests that run after it.
class DemoInstallation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        first_ = new TempDir;
        second_ = new TempDir;
        firstExit_ = runDemo(first_->path(), 7);
        secondExit_ = runDemo(second_->path(), 7);
    }
    static void TearDownTestSuite() {
        delete first_;
        delete second_;
    }
    void SetUp() override {
        // Checked before each test, because the suite's set-up only stores the exit values.
        // Without the variable the value is -1 and every test of the suite stops here with the
        // hint.
        ASSERT_EQ(firstExit_, 0) << "VAKOR_DEMO_BIN must name the built vakor-demo";
        ASSERT_EQ(secondExit_, 0);
    }
    static TempDir* first_;
    static TempDir* second_;
    static int firstExit_, secondExit_;
};
TempDir* DemoInstallation::first_ = nullptr;
TempDir* DemoInstallation::second_ = nullptr;
int DemoInstallation::firstExit_ = -1;
int DemoInstallation::secondExit_ = -1;

TEST_F(DemoInstallation, SameSeedGivesTheSameInstallation) {
    std::string dump = dumpDatabase(first_->path());
    EXPECT_EQ(dump, dumpDatabase(second_->path()));
    EXPECT_NE(dump.find("secret:archive-pass"), std::string::npos) << "stored secrets must open with the installation key";
    auto firstFiles = shareFiles(first_->path());
    EXPECT_FALSE(firstFiles.empty());
    // Compared inside EXPECT_TRUE, so that a mismatch does not print both maps with their digests.
    EXPECT_TRUE(firstFiles == shareFiles(second_->path()));

    // The opposite check: another seed must change the rows, otherwise equal dumps would say
    // nothing about the seed.
    TempDir other;
    ASSERT_EQ(runDemo(other.path(), 8), 0);
    EXPECT_NE(dump, dumpDatabase(other.path()));
}

TEST_F(DemoInstallation, HasTheExpectedTables) {
    auto db = openDemo(first_->path());
    ASSERT_TRUE(db);
    // The yearly tables carry Jalali years. The last day, 2025-06-15, is 1404/3/25, which makes
    // 1404 the newest of them.
    for (const char* table : {"OfflineCallInfo", "OfflineCallInfo_1402", "OfflineCallInfo_1403", "OfflineCallInfo_1404",
                              "OfflineCallInfo_0Live",
                              "CallCenterMessage_1", "CallCenterMessage_2", "User", "OfflineChannel", "OfflineCard",
                              "OfflineRecordServers", "OfflineRecordServerPath", "OfflinePath", "VF_GeneralSetting",
                              "VakorFrameWork", "CallCenterPhysicalLayer", "CallCenterFormat", "tblIMS_CompanyPerson",
                              "tblIMS_CompanyPersonTell", "tblIMS_Version", "VF_VFCache"}) {
        EXPECT_TRUE(db::tableExists(*db, table)) << table;
    }
    std::int64_t yearly = 0;
    for (const char* table : {"OfflineCallInfo_1402", "OfflineCallInfo_1403", "OfflineCallInfo_1404"}) {
        yearly += db::toInt(db->queryRow(std::string("SELECT COUNT(*) FROM ") + table)->values[0]);
    }
    // The yearly tables together hold each call once. The live table is left out of the sum
    // because its rows are second copies.
    EXPECT_EQ(yearly, kCalls);
    std::int64_t live = db::toInt(db->queryRow("SELECT COUNT(*) FROM OfflineCallInfo_0Live")->values[0]);
    // With 3000 calls the bounds are 60 and 300, around the 150 that five per cent makes.
    EXPECT_GT(live, kCalls / 50);  // the newest ~5% are stored twice
    EXPECT_LT(live, kCalls / 10);
    auto newest = db->queryRow("SELECT MAX(GregorianStartSaveDateTime) FROM OfflineCallInfo_1404");
    // Start times are digits in the form yyyyMMddHHmmss; dividing by 1000000 cuts off the time and
    // leaves the day.
    EXPECT_EQ(db::toInt(newest->values[0]) / 1000000, 20250615);
    auto types = db->query("SELECT DISTINCT CallType FROM OfflineCallInfo_1403 WHERE CallType IS NOT NULL ORDER BY CallType");
    EXPECT_EQ(types->rows.size(), 6u);
    EXPECT_EQ(db::toInt(db->queryRow("SELECT COUNT(*) FROM OfflineChannel")->values[0]), 24);
    EXPECT_GT(db::toInt(db->queryRow("SELECT COUNT(*) FROM tblIMS_CompanyPerson")->values[0]), 2000);
    EXPECT_GT(db::toInt(db->queryRow("SELECT COUNT(*) FROM CallCenterMessage_1")->values[0]), 0);
    auto inactive = db->queryRow("SELECT noActive FROM [User] WHERE NickName = 'former'");
    EXPECT_EQ(db::toInt(inactive->values[0]) + (db::toBool(inactive->values[0]) ? 1 : 0), 1);
}

TEST_F(DemoInstallation, CallCenterMessagesHoldEveryKindThePagesShow) {
    auto db = openDemo(first_->path());
    ASSERT_TRUE(db);
    // Both tables are read as one under the alias m, which the query for matched calls below needs
    // for its m.CallId.
    const std::string all = "(SELECT * FROM CallCenterMessage_1 UNION ALL SELECT * FROM CallCenterMessage_2) m";
    const std::string valid = " WHERE Status = 1 AND (IsDeleted = 0 OR IsDeleted IS NULL)";
    // A failed query is reported with its condition and counted as 0, so the comparison made with
    // the result fails too instead of reading a missing row.
    auto count = [&](const std::string& condition) {
        auto row = db->queryRow("SELECT COUNT(*) FROM " + all + valid + " AND " + condition);
        EXPECT_TRUE(row.ok()) << condition;
        return row.ok() ? db::toInt(row->values[0]) : 0;
    };
    for (const char* kind : {"Direction = 0", "Direction = 1", "IsNotAnswer = 1", "IsTransfer = 1", "IsInternal = 1",
                             "PhonebookId IS NOT NULL", "CallId IS NULL", "Comment IS NOT NULL"}) {
        EXPECT_GT(count(kind), 0) << kind;
    }
    EXPECT_GE(count("CallerID LIKE '%<%>%'"), 3) << "caller ids holding markup";
    // Each table numbers its messages once.
    for (const char* table : {"CallCenterMessage_1", "CallCenterMessage_2"}) {
        // COUNT(DISTINCT) passes over nulls, so the difference is zero only when every message has
        // a number and no number occurs twice.
        auto row = db->queryRow(std::string("SELECT COUNT(*) - COUNT(DISTINCT MessageID) FROM ") + table);
        EXPECT_EQ(db::toInt(row->values[0]), 0) << table;
    }
    // Messages matched to a recorded call point at a real call.
    auto matched = db->queryRow("SELECT COUNT(*), SUM(CASE WHEN EXISTS (SELECT 1 FROM OfflineCallInfo_1403 c WHERE "
                                "c.CallID = m.CallId) OR EXISTS (SELECT 1 FROM OfflineCallInfo_1404 c WHERE "
                                "c.CallID = m.CallId) THEN 1 ELSE 0 END) FROM " + all + " WHERE m.CallId IS NOT NULL");
    ASSERT_TRUE(matched.ok());
    EXPECT_GT(db::toInt(matched->values[0]), 0);
    // The sum adds 1 for each message whose call exists, so equality means that none points at a
    // missing call. Searching 1403 and 1404 is enough, as the log starts in February 2025, within
    // 1403.
    EXPECT_EQ(db::toInt(matched->values[1]), db::toInt(matched->values[0]));
    // The day before the last holds more than three pages of 50.
    EXPECT_GT(count("StartDate = 20250614"), 150);
}

TEST(DemoMessages, TheMessagesOptionGivesThatManyMessagesInAll) {
    TempDir dir;
    const char* binary = std::getenv("VAKOR_DEMO_BIN");
    ASSERT_NE(binary, nullptr);
    // Needs a run of its own, since the shared installations are made without --messages.
    std::string command = std::string("'") + binary + "' --out '" + dir.path().string() +
                          "' --calls 600 --seed 3 --today 2025-06-15 --messages 20000 > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto db = openDemo(dir.path());
    ASSERT_TRUE(db);
    auto row = db->queryRow("SELECT (SELECT COUNT(*) FROM CallCenterMessage_1), (SELECT COUNT(*) FROM "
                            "CallCenterMessage_2), (SELECT MIN(StartDate) FROM CallCenterMessage_2)");
    ASSERT_TRUE(row.ok()) << row.error().message;
    EXPECT_EQ(db::toInt(row->values[0]) + db::toInt(row->values[1]), 20000);
    EXPECT_GT(db::toInt(row->values[1]), 5000) << "both tables take a share";
    // The last day counts as one of the 120: 13 days of February, 31 of March, 30 of April, 31 of
    // May and 15 of June.
    EXPECT_EQ(db::toInt(row->values[2]), 20250216) << "the log reaches back 120 days";
}

TEST_F(DemoInstallation, ConfigurationOpensWithItsKey) {
    std::string xml = readFile(first_->path() / "Config/VakorServer.xml");
    auto stored = config::findElementText(xml, "ConnectionString");
    ASSERT_TRUE(stored);
    auto plain = config::decryptWith(installationKey(first_->path()), *stored);
    ASSERT_TRUE(plain) << plain.error().message;
    EXPECT_EQ(*plain, "Data Source=sqlite:vakor-demo.db;Initial Catalog=Vakor;User ID=demo;Password=");
    auto admins = config::findElementText(xml, "AdminUsers");
    ASSERT_TRUE(admins);
    EXPECT_EQ(*admins, "admin");
    auto permissions = fs::status(first_->path() / config::kCipherKeyFile).permissions();
    // The key opens every stored secret of the installation, so no permission bit may be set for
    // the group or for others.
    EXPECT_EQ(permissions & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

// The calls of the yearly tables whose recording the server would find, with the file it opens.
struct RecordedCall {
    std::string callId;
    std::int64_t duration = 0;
    std::int64_t start = 0;
    // Where the server would look; nothing up to here has tested that the file exists.
    fs::path file;
};

std::vector<RecordedCall> recordedCalls(db::Database& db, const fs::path& shareRoot) {
    std::vector<RecordedCall> found;
    for (const char* table : {"OfflineCallInfo_1402", "OfflineCallInfo_1403", "OfflineCallInfo_1404"}) {
        auto calls = db.query(std::string("SELECT CallID, FileName, SaveType, LocationID, RecordServerID, Duration, "
                                          "GregorianStartSaveDateTime FROM ") + table);
        EXPECT_TRUE(calls) << table;
        // A table that cannot be read is reported above and skipped, so the calls of the others
        // are still collected.
        if (!calls) continue;
        for (const auto& values : calls->rows) {
            db::Row call{calls->columns, values};
            auto path = resolvedFile(db, call, shareRoot);
            if (!path) continue;
            found.push_back({db::toString(call.get("CallID")), db::toInt(call.get("Duration")),
                             db::toInt(call.get("GregorianStartSaveDateTime")), *path});
        }
    }
    return found;
}

TEST_F(DemoInstallation, RecordingsLieWhereTheResolutionRulesLook) {
    auto db = openDemo(first_->path());
    ASSERT_TRUE(db);
    fs::path shareRoot = first_->path() / "shares";
    std::set<fs::path> resolved;
    std::int64_t recentRecorded = 0, recentFound = 0;
    for (const auto& call : recordedCalls(*db, shareRoot)) {
        // Calls of every age are noted, as each link found in the tree below must belong to one of
        // them. The comparison is by path, so both sides have to start from the same shareRoot.
        resolved.insert(call.file);
        // Only calls of the last six days, 10 to 15 June, that have a length are counted for the
        // share of recordings found.
        if (call.start >= 20250610000000 && call.duration > 0) {
            ++recentRecorded;
            if (fs::exists(call.file)) ++recentFound;
        }
    }
    EXPECT_GT(recentRecorded, 0);
    // Four fifths in whole numbers: of 50 such calls at least 40 must have their file. Not all are
    // asked for, as the demo also has calls whose recording is lost.
    EXPECT_GE(recentFound * 10, recentRecorded * 8) << recentFound << " of " << recentRecorded;
    std::set<std::string> schemes;
    std::map<std::string, fs::path> poolFileByName;
    for (const auto& entry : fs::recursive_directory_iterator(shareRoot)) {
        if (entry.is_directory()) continue;
        fs::path pool = poolFolderOf(shareRoot, entry.path());
        if (entry.is_symlink()) {
            // A call's file: a link the server follows, since it stays on the call's own share.
            EXPECT_TRUE(resolved.count(entry.path())) << "no call resolves to " << entry.path();
            // Both sides are made canonical because the temporary folder may itself be reached
            // through a link. Equality means that the target lies directly in the pool folder of
            // the same share.
            EXPECT_EQ(fs::canonical(entry.path()).parent_path(), fs::canonical(pool)) << entry.path();
        } else {
            // A pool file, made once: the same recording on another share is the same file.
            EXPECT_EQ(entry.path().parent_path(), pool) << "a file outside the pool: " << entry.path();
            // emplace keeps the first path seen for a name; from the second share on, added is
            // false and first still points at the earlier entry.
            auto [first, added] = poolFileByName.emplace(entry.path().filename().string(), entry.path());
            if (!added) {
                // True only when both names lead to one file on disk, as hard links do. A second
                // copy with the same bytes would fail.
                EXPECT_TRUE(fs::equivalent(first->second, entry.path())) << entry.path();
            }
        }
        // The first two folders below the root are host and share, such as REC-01/Records. The
        // loop after this one expects each kind of place to hold at least one file.
        schemes.insert(fs::relative(entry.path(), shareRoot).begin()->string() + "/" +
                       std::next(fs::relative(entry.path(), shareRoot).begin())->string());
    }
    for (const char* share : {"REC-01/Records", "REC-02/Records", "ARCHIVE-SRV/VakorArchive", "ARCHIVE-SRV/D$"}) {
        EXPECT_TRUE(schemes.count(share)) << share;
    }
}

// A call's duration is its recording's length, to the second for a WAV and within the encoder's
// start and end padding (a few frames of 72 ms) for an MP3; among them a call of three minutes.
TEST_F(DemoInstallation, EveryRecordingLastsAsLongAsItsCall) {
    constexpr double kMp3PaddingSeconds = 0.25;
    auto db = openDemo(first_->path());
    ASSERT_TRUE(db);
    std::map<fs::path, std::optional<double>> lengths;  // read once per file of the pool
    std::set<std::int64_t> durations;
    int checked = 0, threeMinutes = 0;
    for (const auto& call : recordedCalls(*db, first_->path() / "shares")) {
        std::error_code ec;
        // Follows the call's link to the pool file. Many calls share one, so the map is keyed by
        // this path and each recording is measured a single time.
        fs::path real = fs::canonical(call.file, ec);
        if (ec) continue;  // a call whose file the recorder lost
        auto known = lengths.find(real);
        // emplace gives a pair whose first part is the iterator to the new entry, so known is
        // valid on both ways.
        if (known == lengths.end()) known = lengths.emplace(real, recordingSeconds(real)).first;
        const std::optional<double>& length = known->second;
        ASSERT_TRUE(length) << "not a recording the demo writes: " << call.file;
        bool mp3 = endsWith(call.file.string(), ".MP3");
        // With a tolerance of 0.0 a WAV must match exactly; its length is a whole number of
        // seconds, which a double holds without rounding.
        EXPECT_NEAR(*length, static_cast<double>(call.duration), mp3 ? kMp3PaddingSeconds : 0.0) << call.callId;
        durations.insert(call.duration);
        ++checked;
        if (call.duration == 180) ++threeMinutes;
    }
    EXPECT_GT(checked, 500);
    EXPECT_GT(threeMinutes, 0) << "a call of three minutes with its recording";
    EXPECT_GE(durations.size(), 12u) << "recordings of many lengths";
    // The set is sorted, so its last element is the longest duration. It is read without a check
    // for an empty set, which the ASSERT-free counts above would only report.
    EXPECT_GE(*durations.rbegin(), 180);
}

// With an encoder on the machine (set-up installs one) a share holds MP3 recordings as well.
TEST_F(DemoInstallation, RecordingsOfTheMp3SaveTypeAreMpegAudio) {
    // The demo writes MP3 files only when it finds an encoder, so without one the test is skipped
    // instead of failing on a count of zero.
    if (std::system("command -v lame > /dev/null 2>&1") != 0) GTEST_SKIP() << "no MP3 encoder here";
    int mp3Files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(first_->path() / "shares")) {
        if (!endsWith(entry.path().string(), ".MP3")) continue;
        ++mp3Files;
        std::string bytes = readFile(entry.path());
        ASSERT_GT(bytes.size(), 1000u) << entry.path();
        // The optional is tested, not the length: a value means that the headers led from frame to
        // frame exactly to the end of the file.
        EXPECT_TRUE(mp3Seconds(bytes)) << entry.path();
    }
    EXPECT_GT(mp3Files, 0);
}

// A recorded call takes the pool's length nearest its own (by ratio), up to the longest allowed.
TEST(RecordingPool, ACallTakesTheNearestLength) {
    struct Case {
        int seconds, longest, expected;
    };
    // Nearest by ratio: 4 is 1.33 times 3, but 5 is only 1.25 times 4, so 4 goes to 5. Between 180
    // and 240 the border lies near 207.8, which is why 207 and 208 part. The cases with 65 as the
    // longest show that a nearer but longer recording is not taken.
    const std::vector<Case> cases = {
        {0, 240, 3},     {1, 240, 3},     {3, 240, 3},     {4, 240, 5},      {60, 240, 65},  {179, 240, 180},
        {207, 240, 180}, {208, 240, 240}, {3600, 240, 240}, {3600, 65, 65},  {65, 65, 65},   {2, 65, 3},
    };
    for (const auto& c : cases) {
        // Two generators from one seed. follower takes a single draw by hand, so the next values
        // agree only if poolRecordingFor also used exactly one; a varying number would shift every
        // later choice of the demo with the call's length.
        DemoRandom rng(1), follower(1);
        PoolRecording recording = poolRecordingFor(c.seconds, c.longest, rng);
        EXPECT_EQ(recording.seconds, c.expected) << c.seconds << " up to " << c.longest;
        // The index and the length are returned together and must describe the same pool entry.
        EXPECT_EQ(poolSeconds(recording.content), recording.seconds) << c.seconds;
        EXPECT_LT(recording.content, poolSize());
        follower.next();
        EXPECT_EQ(rng.next(), follower.next()) << "one draw for " << c.seconds;
    }
}

TEST(DemoOptions, BadCommandLinesAreRefused) {
    TempDir dir;
    const char* binary = std::getenv("VAKOR_DEMO_BIN");
    ASSERT_NE(binary, nullptr);
    // The first two lack --out, and the last goes one past the largest number of messages allowed.
    // 2025-02-30 has the right form but is no calendar date.
    for (const char* arguments : {"", "--calls 10", "--out x --calls -1", "--out x --seed abc", "--out x --today 2025-02-30",
                                  "--out x --bogus 1", "--out x --messages -1", "--out x --messages 20000001"}) {
        std::string command = std::string("'") + binary + "' " + arguments + " > /dev/null 2>&1";
        int status = std::system(command.c_str());
        // std::system gives a wait status, from which the exit code has to be taken. The code must
        // be 2, so a crash or another failure does not pass as a refusal.
        EXPECT_EQ(WEXITSTATUS(status), 2) << arguments;
    }
}

}  // namespace
}  // namespace vakor::demo
