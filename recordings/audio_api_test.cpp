// The audio endpoints of the real server over a demo installation, with recordings of known
// content placed on a share of the test's own and one share that does not answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calls/call_tables.h"
#include "server/db/database.h"
#include "server/testing/signed_in.h"
#include "server/web/session_cookie.h"

namespace vakor::recordings {
namespace {

namespace fs = std::filesystem;
using testing::HttpClient;
using testing::HttpResponse;
using testing::TestServer;

// Ids that tie a call's LocationID to its OfflinePath row. seedCalls stores a share path under
// both ids, and the server joins that path with the file name to find the recording.
constexpr const char* kLiveLocation = "a0000000-0000-0000-0000-000000000001";
constexpr const char* kHungLocation = "a0000000-0000-0000-0000-000000000002";
// Handed to the server as the prefix whose paths stall. It has to match the start of the path
// seedCalls stores for kHungLocation, \\HUNG-SRV\Rec once the escapes are read, or the hung call
// would be answered like any other.
constexpr const char* kHungSharePrefix = "\\\\HUNG-SRV\\";

// One row of the call table, used both to insert it and to ask for it later. The file name carries
// no extension: with the files placed here, saveType 1 finds .WAV, 5 finds .VKR and 6 finds .MP3.
struct TestCall {
    const char* id;
    const char* fileName;  // nullptr: NULL
    int saveType;
    const char* location;
};

// The calls placed into the demo's first call table; the files are written by placeFiles.
constexpr TestCall kFile1000{"b0000000-0000-0000-0000-000000000001", "k1000", 1, kLiveLocation};
// The file exists but holds no bytes, which must be answered differently from a file that is
// absent.
constexpr TestCall kZeroLength{"b0000000-0000-0000-0000-000000000002", "zero", 1, kLiveLocation};
constexpr TestCall kVkr{"b0000000-0000-0000-0000-000000000003", "voice", 5, kLiveLocation};
constexpr TestCall kMp3{"b0000000-0000-0000-0000-000000000004", "music", 6, kLiveLocation};
// The row and its location are complete, so the path resolves to absent.WAV, but placeFiles writes
// no such file. The failure comes at the file lookup.
constexpr TestCall kNoFile{"b0000000-0000-0000-0000-000000000005", "absent", 1, kLiveLocation};
// With a NULL file name no path can be built, so this call fails one step earlier than kNoFile and
// gets the other 404 text.
constexpr TestCall kNoName{"b0000000-0000-0000-0000-000000000006", nullptr, 1, kLiveLocation};
// placeFiles does write this file, so a "not available" answer comes from the stalled share and
// not from a missing recording.
constexpr TestCall kHung{"b0000000-0000-0000-0000-000000000007", "hung", 1, kHungLocation};
// Links and a folder placed on the live share by placeFiles.
constexpr TestCall kLinkOutOfShares{"b0000000-0000-0000-0000-000000000008", "outside", 1, kLiveLocation};
// Resolves to a real recording, but on OTHER-SRV. It shows that landing on some share is not
// enough; the target has to be on the share where the link lies.
constexpr TestCall kLinkToOtherShare{"b0000000-0000-0000-0000-000000000009", "crossing", 1, kLiveLocation};
constexpr TestCall kLinkInsideShare{"b0000000-0000-0000-0000-00000000000a", "alias", 1, kLiveLocation};
// A directory named folder.WAV: the name is found, yet it cannot be read as a recording.
constexpr TestCall kFolder{"b0000000-0000-0000-0000-00000000000b", "folder", 1, kLiveLocation};
// Longer than three of the server's 128 KiB chunks, and not a whole number of them.
constexpr TestCall kFourChunks{"b0000000-0000-0000-0000-00000000000c", "chunks", 1, kLiveLocation};
// Cut short while it streams.
constexpr TestCall kShrinking{"b0000000-0000-0000-0000-00000000000d", "shrinking", 1, kLiveLocation};
// seedCalls inserts exactly these rows. A call defined above but left out here would have its file
// on the share and still be answered as unresolved.
constexpr TestCall kTestCalls[] = {kFile1000,        kZeroLength,       kVkr,    kMp3,   kNoFile, kNoName, kHung,
                                   kLinkOutOfShares, kLinkToOtherShare, kLinkInsideShare, kFolder,
                                   kFourChunks,      kShrinking};

// Has to equal the server's own chunk size, because the boundary cases below are computed from it.
// With another value they would still pass but no longer cross a chunk edge.
constexpr std::size_t kServerChunk = 128 * 1024;
// 3 * 131072 + 12345 = 405561 bytes, so the last chunk is a partial one.
constexpr std::size_t kFourChunksSize = 3 * kServerChunk + 12345;
// Far more than the socket buffers between the server and a client that stops reading can hold.
constexpr std::size_t kShrinkingSize = 32 * 1024 * 1024;

// Byte i of the 1000-byte recording.
char patternByte(std::size_t i) { return static_cast<char>(i % 251); }

// Both ends are included, as in an HTTP byte range: pattern(100, 199) is 100 bytes. The pattern
// repeats after 251 bytes, which does not divide the chunk size (131072 % 251 is 50), so a chunk
// that is skipped, repeated or swapped with its neighbour shows up as wrong bytes.
std::string pattern(std::size_t from, std::size_t to) {
    std::string bytes;
    for (std::size_t i = from; i <= to; ++i) bytes += patternByte(i);
    return bytes;
}

// Creates the missing parent folders first, since opening a stream does not. The stream is a
// temporary, so the content is flushed and the file closed by the end of the statement.
void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// The local folder that stands for \\LIVE-SRV\Rec: server name and share name become two
// directories under "shares" in the installation folder.
fs::path liveShare(const std::string& dir) { return fs::path(dir) / "shares" / "LIVE-SRV" / "Rec"; }

// Lays out the shares before the server starts. The file names must agree with the TestCall rows
// plus the extension of their save type. A link or folder that cannot be created is returned as an
// error, which stops the suite's setup.
Status placeFiles(const std::string& dir) {
    fs::path live = liveShare(dir);
    writeFile(live / "k1000.WAV", pattern(0, 999));
    writeFile(live / "chunks.WAV", pattern(0, kFourChunksSize - 1));
    writeFile(live / "shrinking.WAV", pattern(0, kShrinkingSize - 1));
    writeFile(live / "zero.WAV", "");
    writeFile(live / "voice.VKR", "VKR-bytes");
    writeFile(live / "music.MP3", "ID3-bytes");
    writeFile(fs::path(dir) / "shares" / "HUNG-SRV" / "Rec" / "hung.WAV", "RIFF");
    // A file outside every share, a file on another share, and links to them and to a file of
    // the live share itself.
    writeFile(fs::path(dir) / "private.txt", "not a recording");
    writeFile(fs::path(dir) / "shares" / "OTHER-SRV" / "Rec" / "secret.WAV", "another share");
    std::error_code ec;
    // The steps share one error code and run on only while it is clear, so the first failure is
    // the one reported.
    fs::create_symlink(fs::path(dir) / "private.txt", live / "outside.WAV", ec);
    // A relative target is resolved from the link's own folder: two levels up from
    // shares/LIVE-SRV/Rec is shares, and from there it goes down into OTHER-SRV/Rec.
    if (!ec) fs::create_symlink("../../OTHER-SRV/Rec/secret.WAV", live / "crossing.WAV", ec);
    if (!ec) fs::create_symlink("k1000.WAV", live / "alias.WAV", ec);
    if (!ec) fs::create_directories(live / "folder.WAV", ec);
    if (ec) return Error{"place links: " + ec.message()};
    return {};
}

// A client that reads an answer at its own pace over a small receive window, so the server has
// only sent a little ahead of what was read.
class RawReader {
public:
    explicit RawReader(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Set before connect(), because TCP settles the window scaling during the handshake; a
        // smaller buffer set later may not hold the server back.
        int window = 4096;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        // A server that goes silent makes recv() fail after 30 seconds instead of blocking the
        // test for good. endedCleanly() then stays false, which tells this case from a closed
        // connection.
        timeval timeout{30, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A constructor cannot return the failure, so it is kept here and surfaces as false from
        // the first send().
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawReader() { ::close(fd_); }
    // The object owns its descriptor; a copy would close the same one a second time.
    RawReader(const RawReader&) = delete;
    RawReader& operator=(const RawReader&) = delete;

    // MSG_NOSIGNAL turns writing to a closed connection into an error return instead of a SIGPIPE
    // that would end the test process. A partial send also counts as failure, as nothing here
    // sends the rest.
    bool send(const std::string& bytes) {
        return connected_ && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // The status line and headers; what came after them waits for read().
    std::string readHead() {
        while (pending_.find("\r\n\r\n") == std::string::npos && more()) {
        }
        auto end = pending_.find("\r\n\r\n");
        // The connection ended or timed out before the blank line: what did arrive is returned so
        // that the failing assertion can print it.
        if (end == std::string::npos) return pending_;
        // The four bytes are the blank line, which stays with the head. Body bytes that came in
        // the same recv() remain in pending_ and are the first that read() hands out.
        std::string head = pending_.substr(0, end + 4);
        pending_.erase(0, end + 4);
        return head;
    }
    // Returns fewer than `count` bytes when the connection ends or times out first, so callers
    // check the size. Surplus bytes from the last recv() stay in pending_ for the next call.
    std::string read(std::size_t count) {
        while (pending_.size() < count && more()) {
        }
        std::string out = pending_.substr(0, std::min(count, pending_.size()));
        pending_.erase(0, out.size());
        return out;
    }
    // Stops on a timeout as well as on a close, so endedCleanly() has to be asked afterwards to
    // know which it was.
    std::string readToEnd() {
        while (more()) {
        }
        return std::exchange(pending_, std::string());
    }
    // The peer closed or reset the connection, rather than the read timing out.
    bool endedCleanly() const { return ended_; }

private:
    // The one place that touches the socket for reading: it appends a single recv() of up to 16
    // KiB to pending_, and false means no more will be read.
    bool more() {
        char buffer[16384];
        ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got > 0) {
            pending_.append(buffer, static_cast<std::size_t>(got));
            return true;
        }
        // Zero is an orderly close. errno is looked at only when recv() failed; a timeout leaves
        // EAGAIN there, so ended_ stays false.
        ended_ = got == 0 || errno == ECONNRESET;
        return false;
    }

    int fd_ = -1;
    bool connected_ = false;
    bool ended_ = false;
    std::string pending_;
};

// Adds the two locations and the test calls to the demo database and reports through `table` which
// call table received them. The fixture builds its requests with that name.
Status seedCalls(const std::string& dir, std::string& table) {
    db::ConnectionSettings settings;
    settings.dataSource = "sqlite:vakor-demo.db";
    settings.exeDir = dir;
    auto db = db::Database::open(settings);
    if (!db.ok()) return wrap("open demo database", db.error());
    auto tables = calls::discoverTables(**db);
    if (!tables.ok()) return tables.error();
    // Discovery may list tables whose names do not fit the pattern; the first that fits is taken,
    // and none at all is an error.
    for (const auto& name : *tables) {
        if (calls::matchesTableNameRe(name)) {
            table = name;
            break;
        }
    }
    if (table.empty()) return Error{"the demo has no playable call table"};
    // Wraps a failure with its SQL text, so the setup error names the statement that was refused.
    auto exec = [&](const std::string& sql, const db::Params& params) -> Status {
        auto done = (*db)->exec(sql, params);
        if (!done.ok()) return wrap(sql, done.error());
        return {};
    };
    Status status = exec("INSERT INTO OfflinePath (VF_Id, Path) VALUES (@p1, @p2)",
                         {std::string(kLiveLocation), std::string("\\\\LIVE-SRV\\Rec")});
    if (status) status = exec("INSERT INTO OfflinePath (VF_Id, Path) VALUES (@p1, @p2)",
                              {std::string(kHungLocation), std::string("\\\\HUNG-SRV\\Rec")});
    for (const auto& call : kTestCalls) {
        // Also covers the two location inserts above: after the first failure no further row is
        // written and that error is what the function returns.
        if (!status) break;
        // The null pointer becomes a real SQL NULL. It has to be tested first, since a std::string
        // cannot be built from a null pointer.
        db::Param fileName = call.fileName ? db::Param(std::string(call.fileName)) : db::Param(db::Null{});
        // An identifier cannot be bound as a parameter, so the table name is put into the text. It
        // comes from the database's own list and has passed the name pattern; the values are
        // bound.
        status = exec("INSERT INTO [" + table +
                          "] (CallID, CallType, GregorianStartSaveDateTime, Duration, FileName, SaveType, LocationID) "
                          "VALUES (@p1, 'Incoming_Call', 20200101120000, 10, @p2, @p3, @p4)",
                      {std::string(call.id), fileName, std::int64_t{call.saveType}, std::string(call.location)});
    }
    return status;
}

// One server and one signed-in client serve the whole suite, so files, rows and log carry over
// from test to test. A test that alters a recording needs one of its own, as kShrinking is, and
// log checks look for a distinctive line instead of the whole text.
class AudioApiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto started = TestServer::start({
            .env = {{"VAKOR_FAULT_STALL_PREFIX", kHungSharePrefix}},
            .prepare = [](const std::string& dir) -> Status {
                // Files first, then rows, both before the server is up. seedCalls fills the static
                // `table` here, so query() is useful only after setup has succeeded.
                Status placed = placeFiles(dir);
                return placed ? seedCalls(dir, table) : placed;
            },
        });
        ASSERT_TRUE(started.ok()) << started.error().message;
        // Ownership passes to the raw static pointer; TearDownTestSuite deletes it.
        server = std::move(*started).release();
        client = new HttpClient(server->client());
        // Signing in leaves the session cookie in this client, which the other requests rely on.
        ASSERT_TRUE(testing::signIn(*client, "admin"));
    }
    // The client goes before the server it talks to. Both pointers start as null, so this also
    // works when setup stopped early.
    static void TearDownTestSuite() {
        delete client;
        delete server;
        client = nullptr;
        server = nullptr;
    }

    static std::string query(const TestCall& call) {
        return "call_id=" + std::string(call.id) + "&table=" + table;
    }
    static HttpResponse stream(const TestCall& call, const std::string& range = "") {
        testing::Headers headers;
        // An empty `range` sends no Range header at all, which asks for the whole file; that
        // differs from sending "bytes=", which is refused.
        if (!range.empty()) headers.emplace_back("Range", range);
        return client->get("/api/audio/stream?" + query(call), headers);
    }

    static inline TestServer* server = nullptr;
    static inline HttpClient* client = nullptr;
    static inline std::string table;
};

TEST_F(AudioApiTest, RangesOfA1000ByteRecordingAnswer206WithExactlyThoseBytes) {
    struct Case {
        const char* range;
        std::size_t start;
        std::size_t end;
    };
    // Of 1000 bytes, "900-5000" is cut to end at 999, "-100" means the last hundred and starts at
    // 1000 - 100 = 900, and "-5000" exceeds the file and starts at 0. Of several ranges the first
    // alone is answered, so "0-1,5-9" gives two bytes.
    const Case cases[] = {
        {"bytes=0-", 0, 999},     {"bytes=100-199", 100, 199}, {"bytes=900-5000", 900, 999},
        {"bytes=-100", 900, 999}, {"bytes=-5000", 0, 999},     {"bytes=0-1,5-9", 0, 1},
        {"bytes=999-", 999, 999},
    };
    for (const auto& c : cases) {
        auto res = stream(kFile1000, c.range);
        ASSERT_EQ(res.status, 206) << c.range << " " << res.error << res.body;
        EXPECT_EQ(res.header("Content-Range"), "bytes " + std::to_string(c.start) + "-" + std::to_string(c.end) + "/1000")
            << c.range;
        // Both ends count, hence the + 1: 100-199 is 100 bytes.
        EXPECT_EQ(res.header("Content-Length"), std::to_string(c.end - c.start + 1)) << c.range;
        EXPECT_EQ(res.body, pattern(c.start, c.end)) << c.range;
        EXPECT_EQ(res.header("Accept-Ranges"), "bytes") << c.range;
        EXPECT_EQ(res.header("Cache-Control"), "no-cache") << c.range;
        EXPECT_EQ(res.header("Content-Type"), "audio/wav") << c.range;
        EXPECT_EQ(res.header("Content-Disposition"), "inline; filename=\"k1000.WAV\"") << c.range;
    }
}

TEST_F(AudioApiTest, UnusableRangesAnswer416WithTheFileSize) {
    // "1000-" starts one past the last byte, "200-100" runs backwards and "-0" asks for nothing.
    // The others are no byte range at all; they are refused too, instead of being ignored and
    // answered with the whole file.
    for (const char* range : {"bytes=1000-", "bytes=200-100", "bytes=-0", "items=0-10", "bytes=abc", "bytes="}) {
        auto res = stream(kFile1000, range);
        EXPECT_EQ(res.status, 416) << range;
        EXPECT_EQ(res.header("Content-Range"), "bytes */1000") << range;
        EXPECT_EQ(res.json(), nlohmann::json({{"error", "range not satisfiable"}})) << range;
    }
}

TEST_F(AudioApiTest, WithoutARangeTheWholeFileIsServed) {
    auto res = stream(kFile1000);
    ASSERT_EQ(res.status, 200) << res.error << res.body;
    EXPECT_EQ(res.body, pattern(0, 999));
    // Compares the full list of values, so a Content-Length sent twice would fail here.
    EXPECT_EQ(res.headerValues("Content-Length"), std::vector<std::string>{"1000"});
    EXPECT_EQ(res.header("Accept-Ranges"), "bytes");
    EXPECT_EQ(res.header("Cache-Control"), "no-cache");
    EXPECT_EQ(res.header("Content-Range"), std::nullopt);
    EXPECT_EQ(res.header("Content-Disposition"), "inline; filename=\"k1000.WAV\"");
}

TEST_F(AudioApiTest, ZeroLengthRecordingRefusesEveryRangeAndServesAnEmptyBody) {
    // An empty file has no byte a range could start at, not even for the suffix "-1". Without a
    // range the same file is an ordinary 200 of length 0.
    for (const char* range : {"bytes=0-", "bytes=-1", "bytes=0-0"}) {
        auto res = stream(kZeroLength, range);
        EXPECT_EQ(res.status, 416) << range;
        EXPECT_EQ(res.header("Content-Range"), "bytes */0") << range;
    }
    auto whole = stream(kZeroLength);
    EXPECT_EQ(whole.status, 200) << whole.error;
    EXPECT_EQ(whole.body, "");
    EXPECT_EQ(whole.header("Content-Length"), "0");
}

TEST_F(AudioApiTest, ContentTypeIsMpegOnlyForMp3) {
    auto vkr = stream(kVkr);
    EXPECT_EQ(vkr.status, 200);
    EXPECT_EQ(vkr.header("Content-Type"), "audio/wav");
    EXPECT_EQ(vkr.body, "VKR-bytes");
    auto mp3 = stream(kMp3, "bytes=0-2");
    EXPECT_EQ(mp3.status, 206);
    EXPECT_EQ(mp3.header("Content-Type"), "audio/mpeg");
    EXPECT_EQ(mp3.body, "ID3");
}

TEST_F(AudioApiTest, StreamErrorsAnswerJson) {
    struct Case {
        std::string target;
        int status;
        std::string error;
    };
    // The two 404 texts mark two stages. An unknown call, a NULL file name or a refused table name
    // gives no path; kNoFile gives a path with nothing behind it. An empty call_id counts as
    // missing and is a 400.
    const Case cases[] = {
        {"/api/audio/stream?table=" + table, 400, "missing call_id or table parameter"},
        {"/api/audio/stream?call_id=" + std::string(kFile1000.id), 400, "missing call_id or table parameter"},
        {"/api/audio/stream?call_id=&table=" + table, 400, "missing call_id or table parameter"},
        {"/api/audio/stream?call_id=b0000000-0000-0000-0000-0000000000ff&table=" + table, 404, "file path not resolved"},
        {"/api/audio/stream?" + query(kNoName), 404, "file path not resolved"},
        {"/api/audio/stream?call_id=" + std::string(kFile1000.id) + "&table=Users", 404, "file path not resolved"},
        {"/api/audio/stream?" + query(kNoFile), 404, "file not found on server"},
    };
    for (const auto& c : cases) {
        auto res = client->get(c.target);
        EXPECT_EQ(res.status, c.status) << c.target;
        EXPECT_EQ(res.json(), nlohmann::json({{"error", c.error}})) << c.target;
    }
    // Read after the loop, when the requests above have left their lines. The path is logged in
    // its share form, not as the local folder.
    std::string log = server->logText();
    EXPECT_NE(log.find("| INFO | AUDIO_STREAM | CallID: " + std::string(kNoFile.id) + " | Table: " + table + "\n"),
              std::string::npos);
    EXPECT_NE(log.find("| WARN | RESOLVE_PATH | Invalid table name: Users\n"), std::string::npos);
    EXPECT_NE(log.find("| INFO | RESOLVE_PATH_RESULT | CallID: " + std::string(kNoFile.id) +
                       " | Path: \\\\LIVE-SRV\\Rec\\absent.WAV | Exists: false\n"),
              std::string::npos);
}

// A link on a share is followed only as far as the share it was found on.
TEST_F(AudioApiTest, LinksAreServedOnlyWhenTheyStayOnTheirShare) {
    struct Case {
        const char* name;
        const TestCall& call;
        bool served;
    };
    for (const Case& c : {Case{"outOfTheShares", kLinkOutOfShares, false}, Case{"toAnotherShare", kLinkToOtherShare, false},
                          Case{"insideTheShare", kLinkInsideShare, true}}) {
        SCOPED_TRACE(c.name);
        auto whole = stream(c.call);
        auto check = client->get("/api/audio/check?" + query(c.call));
        auto batch = client->postJson("/api/audio/check", nlohmann::json{{"items", {{{"call_id", c.call.id}, {"table", table}}}}}.dump());
        // The fallback is the opposite of what is expected, so an answer that lacks the key fails
        // instead of passing by default.
        EXPECT_EQ(check.json().value("available", !c.served), c.served) << check.body;
        EXPECT_EQ(batch.json()["available"].value(std::string(c.call.id) + "|" + table, !c.served), c.served) << batch.body;
        if (c.served) {
            EXPECT_EQ(whole.status, 200);
            EXPECT_EQ(whole.body, pattern(0, 999));
            EXPECT_EQ(stream(c.call, "bytes=10-19").body, pattern(10, 19));
        } else {
            // A refused link gets the same answer as a missing file, and a range request must not
            // get round that.
            EXPECT_EQ(whole.status, 404) << whole.body;
            EXPECT_EQ(whole.json(), nlohmann::json({{"error", "file not found on server"}}));
            EXPECT_EQ(stream(c.call, "bytes=0-").status, 404);
        }
    }
}

// A file-system failure answers a generic text; the local path goes to the log only.
TEST_F(AudioApiTest, AFolderWhereTheRecordingShouldBeAnswers500WithoutItsPath) {
    auto res = stream(kFolder);
    EXPECT_EQ(res.status, 500);
    EXPECT_EQ(res.json(), nlohmann::json({{"error", "recording file could not be read"}})) << res.body;
    // Neither the installation folder nor the file name may appear in the answer; the log lines
    // checked below are where the cause can be found.
    EXPECT_EQ(res.body.find(server->dir()), std::string::npos) << res.body;
    EXPECT_EQ(res.body.find("folder"), std::string::npos) << res.body;
    EXPECT_EQ(stream(kFolder, "bytes=0-").status, 500);
    std::string log = server->logText();
    EXPECT_NE(log.find("| ERROR | AUDIO_STREAM_ERROR | CallID: " + std::string(kFolder.id)), std::string::npos);
    EXPECT_NE(log.find("folder.WAV"), std::string::npos) << "the cause is logged";
}

TEST_F(AudioApiTest, SingleCheckAlwaysAnswers200) {
    struct Case {
        std::string target;
        bool available;
        std::string extension;
    };
    // The extension depends on the lookup, not on the file: kNoFile and an unknown call still
    // report ".WAV", whereas a refused table name or a missing parameter leaves it empty.
    const Case cases[] = {
        {"/api/audio/check?" + query(kFile1000), true, ".WAV"},
        {"/api/audio/check?" + query(kMp3), true, ".MP3"},
        {"/api/audio/check?" + query(kNoFile), false, ".WAV"},
        {"/api/audio/check?call_id=b0000000-0000-0000-0000-0000000000ff&table=" + table, false, ".WAV"},
        {"/api/audio/check?call_id=" + std::string(kFile1000.id) + "&table=OfflineCallInfo", false, ""},
        {"/api/audio/check?call_id=" + std::string(kFile1000.id), false, ""},
        {"/api/audio/check", false, ""},
    };
    for (const auto& c : cases) {
        auto res = client->get(c.target);
        EXPECT_EQ(res.status, 200) << c.target;
        // Compares the raw text against an ordered object, so the order of the two keys is checked
        // as well.
        EXPECT_EQ(res.body, nlohmann::ordered_json({{"available", c.available}, {"extension", c.extension}}).dump())
            << c.target;
    }
}

TEST_F(AudioApiTest, BatchChecksEachDistinctCallOnce) {
    nlohmann::json items = nlohmann::json::array();
    // Three copies of one call, two items with an empty part and one call without a file: the
    // copies merge, the incomplete items are dropped, and two remain, which is also the count in
    // the log line.
    for (int i = 0; i < 3; ++i) items.push_back({{"call_id", kFile1000.id}, {"table", table}});
    items.push_back({{"call_id", kNoFile.id}, {"table", ""}});
    items.push_back({{"call_id", ""}, {"table", table}});
    items.push_back({{"call_id", kNoFile.id}, {"table", table}});
    auto res = client->postJson("/api/audio/check", nlohmann::json({{"items", items}}).dump());
    ASSERT_EQ(res.status, 200) << res.body;
    nlohmann::json expected = {{"ok", true},
                               {"available",
                                {{std::string(kFile1000.id) + "|" + table, true},
                                 {std::string(kNoFile.id) + "|" + table, false}}}};
    EXPECT_EQ(res.json(), expected);
    EXPECT_NE(server->logText().find("| DEBUG | AUDIO_CHECK_BATCH | items=2\n"), std::string::npos);
}

TEST_F(AudioApiTest, BatchAnswersOnlyTheFirst200DistinctCalls) {
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < 250; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "c0000000-0000-0000-0000-%012d", i);
        items.push_back({{"call_id", id}, {"table", table}});
        // The repeat makes the limit's counting visible: if it used up a place, the 200 would end
        // at id 198 and the check for 199 below would fail.
        if (i == 10) items.push_back({{"call_id", id}, {"table", table}});  // a repeat does not count
    }
    auto res = client->postJson("/api/audio/check", nlohmann::json({{"items", items}}).dump());
    ASSERT_EQ(res.status, 200) << res.body;
    auto available = res.json()["available"];
    EXPECT_EQ(available.size(), 200u);
    EXPECT_TRUE(available.contains("c0000000-0000-0000-0000-000000000199|" + table));
    EXPECT_FALSE(available.contains("c0000000-0000-0000-0000-000000000200|" + table));
}

TEST_F(AudioApiTest, BatchRefusesBodiesThatAreNotARequest) {
    // `items` must be an array of objects with text fields; one wrong element refuses the whole
    // batch. The second list shows that an absent, null or empty `items` is a valid request for
    // nothing.
    for (const char* body : {"", "{", "[]", R"({"items": {}})", R"({"items": [{"call_id": 5, "table": "x"}]})",
                             R"({"items": [7]})"}) {
        auto res = client->postJson("/api/audio/check", body);
        EXPECT_EQ(res.status, 400) << body;
        EXPECT_EQ(res.json(), nlohmann::json({{"error", "invalid request"}})) << body;
    }
    for (const char* body : {"{}", R"({"items": null})", R"({"items": []})", R"({"other": 1})"}) {
        auto res = client->postJson("/api/audio/check", body);
        EXPECT_EQ(res.status, 200) << body;
        EXPECT_EQ(res.body, R"({"ok":true,"available":{}})") << body;
    }
}

TEST_F(AudioApiTest, AShareThatDoesNotAnswerCostsItsCallsAndNothingElse) {
    nlohmann::json items = {{{"call_id", kHung.id}, {"table", table}}, {{"call_id", kMp3.id}, {"table", table}}};
    // Runs on a thread of its own, so the requests below overlap with the stalled check. The
    // lambda refers to `items`, which therefore has to outlive hung.get().
    auto hung = std::async(std::launch::async, [&] {
        return client->postJson("/api/audio/check", nlohmann::json({{"items", items}}).dump());
    });
    // Meanwhile other requests are answered.
    auto other = client->get("/api/audio/check?" + query(kFile1000));
    EXPECT_EQ(other.status, 200);
    EXPECT_EQ(other.json()["available"], true);
    auto ranged = stream(kFile1000, "bytes=0-9");
    EXPECT_EQ(ranged.status, 206);

    // The hung share stalls for a minute; the file is there, so false can only come from the
    // check's own limit.
    auto res = hung.get();
    ASSERT_EQ(res.status, 200) << res.error;
    EXPECT_EQ(res.json()["available"][std::string(kHung.id) + "|" + table], false);
    // Shares its batch with the stalled call, so the time lost on one share must not turn a
    // recording on another into "not available".
    EXPECT_EQ(res.json()["available"][std::string(kMp3.id) + "|" + table], true);
    auto streamed = stream(kHung);
    EXPECT_EQ(streamed.status, 404);
    EXPECT_EQ(streamed.json(), nlohmann::json({{"error", "file not found on server"}}));
}

TEST_F(AudioApiTest, RangesAcrossTheServersChunksAnswerEveryByteOfTheFile) {
    const std::size_t size = kFourChunksSize, chunk = kServerChunk;
    auto whole = stream(kFourChunks);
    ASSERT_EQ(whole.status, 200) << whole.error;
    EXPECT_EQ(whole.header("Content-Length"), std::to_string(size));
    // A plain comparison, so that a failure prints the size instead of two bodies of 400 KB.
    EXPECT_TRUE(whole.body == pattern(0, size - 1)) << "the whole file differs, " << whole.body.size() << " bytes";
    struct Case {
        std::string range;
        std::size_t start, end;
    };
    // chunk-1 to chunk is two bytes, one on either side of an edge; chunk to 2*chunk-1 is exactly
    // one aligned chunk; 1 to 3*chunk is three chunks long but shifted by one. 262000 lies 144
    // bytes before the second edge, "-140000" starts at 405561 - 140000 = 265561, and the last
    // case is cut at the file's end.
    const Case cases[] = {
        {"bytes=0-", 0, size - 1},
        {"bytes=" + std::to_string(chunk - 1) + "-" + std::to_string(chunk), chunk - 1, chunk},
        {"bytes=100000-300000", 100000, 300000},
        {"bytes=" + std::to_string(chunk) + "-" + std::to_string(2 * chunk - 1), chunk, 2 * chunk - 1},
        {"bytes=1-" + std::to_string(3 * chunk), 1, 3 * chunk},
        {"bytes=262000-", 262000, size - 1},
        {"bytes=-140000", size - 140000, size - 1},
        {"bytes=" + std::to_string(3 * chunk + 1) + "-" + std::to_string(10 * size), 3 * chunk + 1, size - 1},
    };
    for (const auto& c : cases) {
        auto res = stream(kFourChunks, c.range);
        ASSERT_EQ(res.status, 206) << c.range << " " << res.error;
        EXPECT_EQ(res.header("Content-Range"), "bytes " + std::to_string(c.start) + "-" + std::to_string(c.end) + "/" +
                                                   std::to_string(size))
            << c.range;
        // Has to stop the test on a difference: the std::mismatch below reads as many bytes from
        // `expected` as the body has.
        ASSERT_EQ(res.body.size(), c.end - c.start + 1) << c.range;
        const std::string expected = pattern(c.start, c.end);
        auto differs = std::mismatch(res.body.begin(), res.body.end(), expected.begin());
        EXPECT_EQ(differs.first, res.body.end())
            << c.range << ": the first wrong byte is at " << c.start + (differs.first - res.body.begin());
    }
}

// A file that shrinks while it streams: the answer cannot keep its length, so the connection ends
// before it, and what came is the file's bytes, never padding.
TEST_F(AudioApiTest, AFileCutShortWhileItStreamsEndsTheConnectionEarly) {
    // The raw socket knows nothing of the client's session, so the cookie is copied into the
    // hand-written request.
    auto cookie = client->cookie(web::kSessionCookieName);
    ASSERT_TRUE(cookie);
    RawReader reader(server->port());
    ASSERT_TRUE(reader.send("GET /api/audio/stream?" + query(kShrinking) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " +
                            web::kSessionCookieName + "=" + *cookie + "\r\nConnection: close\r\n\r\n"));
    std::string head = reader.readHead();
    ASSERT_EQ(head.substr(0, 12), "HTTP/1.1 200") << head;
    ASSERT_NE(head.find("Content-Length: " + std::to_string(kShrinkingSize) + "\r\n"), std::string::npos) << head;

    // Taking 512 KiB first proves that streaming has begun under the full Content-Length. The
    // small window keeps the server from having sent the remaining megabytes already.
    std::string body = reader.read(4 * kServerChunk);
    ASSERT_EQ(body.size(), 4 * kServerChunk);
    // Cuts the file to 1 MiB, beyond what was read but far below 32 MiB. Bytes past the cut may
    // already be in the buffers, so the test asks for a body shorter than promised and not for an
    // exact size.
    fs::resize_file(liveShare(server->dir()) / "shrinking.WAV", kServerChunk * 8);
    body += reader.readToEnd();

    EXPECT_TRUE(reader.endedCleanly()) << "the connection neither closed nor was reset";
    EXPECT_LT(body.size(), kShrinkingSize);
    // The body holds at least the four chunks asserted above, so size() - 1 cannot wrap around.
    const std::string expected = pattern(0, body.size() - 1);
    auto differs = std::mismatch(body.begin(), body.end(), expected.begin());
    EXPECT_EQ(differs.first, body.end()) << "the first wrong byte of " << body.size() << " is at "
                                         << differs.first - body.begin();
    // The server goes on serving.
    EXPECT_EQ(stream(kFile1000, "bytes=0-9").body, pattern(0, 9));
}

TEST_F(AudioApiTest, EveryAudioRouteNeedsASession) {
    // A new client without the sign-in cookie. The requests are otherwise valid, so a 401 can only
    // be about the session.
    HttpClient anonymous = server->client();
    EXPECT_EQ(anonymous.get("/api/audio/stream?" + query(kFile1000)).status, 401);
    EXPECT_EQ(anonymous.get("/api/audio/check?" + query(kFile1000)).status, 401);
    EXPECT_EQ(anonymous.postJson("/api/audio/check", R"({"items":[]})").status, 401);
}

}  // namespace
}  // namespace vakor::recordings
