// The log writer in a program directory of the test's own: every value it formats is written
// visibly, so no value can end its line or start another, and the file is kept from other users.
#include "server/core/log.h"
#include "server/core/log_disk.h"
#include "server/testing/file_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vakor {
namespace {

namespace fs = std::filesystem;

using vakor::testing::readFile;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The message part of a line: what follows "[time] | LEVEL | ".
std::string messageOf(const std::string& line) {
    auto first = line.find(" | ");
    auto second = first == std::string::npos ? first : line.find(" | ", first + 3);
    return second == std::string::npos ? "" : line.substr(second + 3);
}

class LogWriter : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/vakor-log-test-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        initLog((dir_ + "/VakorWebServer").c_str());
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    // The lines the test wrote after `before` bytes of the log.
    static std::vector<std::string> linesSince(std::size_t before) { return linesOf(readFile(logFilePath()).substr(before)); }
    static std::size_t logSize() { return readFile(logFilePath()).size(); }

    static std::string dir_;
};

std::string LogWriter::dir_;

struct EscapeCase {
    const char* name;
    std::string value;
    std::string written;
};

const std::vector<EscapeCase> kEscapes = {
    {"plain", "operator", "operator"},
    {"persian", "اپراتور", "اپراتور"},
    {"lineFeed", "a\n[2030-01-01 00:00:00] | INFO | forged", "a\\n[2030-01-01 00:00:00] | INFO | forged"},
    {"carriageReturn", "a\rb", "a\\rb"},
    {"tab", "a\tb", "a\\tb"},
    {"ansiColour", "\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
    {"bell", "a\x07", "a\\x07"},
    {"delete", "a\x7f", "a\\x7f"},
    // C1 controls in UTF-8: U+0085 (next line) and U+009B (a one-byte CSI on some terminals).
    {"nextLine", "a\xc2\x85" "b", "a\\u0085b"},
    {"c1Csi", "a\xc2\x9b" "31m", "a\\u009b31m"},
    {"latinAfterC1", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
};

TEST_F(LogWriter, EveryFormattedValueIsWrittenVisiblyOnItsOwnLine) {
    for (const EscapeCase& c : kEscapes) {
        SCOPED_TRACE(c.name);
        std::size_t before = logSize();
        logWrite(LogLevel::Warn, "LOGIN_FAILED | User: %s | IP: %s", c.value.c_str(), "10.0.0.1");
        auto lines = linesSince(before);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(messageOf(lines[0]), "LOGIN_FAILED | User: " + c.written + " | IP: 10.0.0.1");
    }
}

TEST_F(LogWriter, DatabaseErrorTextsWithLineBreaksStayOnOneLine) {
    std::size_t before = logSize();
    const std::string error = "query: near \"x\": syntax error\nSELECT *\nFROM t";
    logWrite(LogLevel::Error, "SEARCH_ERROR | %s", error.c_str());
    logLine(LogLevel::Info, "written\nwhole");
    auto lines = linesSince(before);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(messageOf(lines[0]), "SEARCH_ERROR | query: near \"x\": syntax error\\nSELECT *\\nFROM t");
    EXPECT_EQ(messageOf(lines[1]), "written\\nwhole");
}

TEST_F(LogWriter, TheFileIsReadableByItsOwnerAndGroupOnly) {
    struct stat info {};
    ASSERT_EQ(::stat(logFilePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

std::string burstMessage(int writer, int line) {
    return "BURST | writer=" + std::to_string(writer) + " | line=" + std::to_string(line) + " | end";
}

// Writers that call at the same moment share syncs; none of their lines may be lost, doubled or
// reordered, and each must lie within the synced bytes by the time its call returns.
TEST_F(LogWriter, ConcurrentWritersLoseAndReorderNoLineAndEachIsOnDiskWhenItsCallReturns) {
    constexpr int kWriters = 8;
    constexpr int kLinesEach = 120;
    std::size_t before = logSize();
    std::latch start(kWriters);
    std::vector<int> notOnDisk(kWriters, 0);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            start.arrive_and_wait();
            for (int i = 0; i < kLinesEach; ++i) {
                std::string message = burstMessage(w, i);
                logLine(LogLevel::Info, message);
                std::string synced = readFile(logFilePath()).substr(0, logBytesOnDisk());
                if (synced.find(message + "\n", before) == std::string::npos) ++notOnDisk[w];
            }
        });
    }
    for (auto& writer : writers) writer.join();
    for (int w = 0; w < kWriters; ++w) EXPECT_EQ(notOnDisk[w], 0) << "writer " << w;

    std::map<int, std::vector<int>> seen;  // writer -> its lines in file order
    for (const std::string& line : linesSince(before)) {
        int writer = -1, number = -1;
        ASSERT_EQ(std::sscanf(messageOf(line).c_str(), "BURST | writer=%d | line=%d | end", &writer, &number), 2) << line;
        seen[writer].push_back(number);
    }
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kWriters));
    std::vector<int> inOrder(kLinesEach);
    for (int i = 0; i < kLinesEach; ++i) inOrder[i] = i;
    for (const auto& [writer, numbers] : seen) EXPECT_EQ(numbers, inOrder) << "writer " << writer;
    EXPECT_EQ(logBytesOnDisk(), logSize());
}

}  // namespace
}  // namespace vakor
