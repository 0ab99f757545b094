// The newest calls' kept answers on a real database built from the schema: a kept answer is the
// fresh answer's bytes, a call added behind the server's back shows once the keep time has
// passed, a change the server makes shows at once, and requests that miss together share one
// statement (and one failure, which is never kept).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "calls/call_store.h"
#include "calls/latest_answers.h"
#include "calls/latest_page.h"
#include "server/db/testing/counting_execer.h"
#include "server/db/testing/test_database.h"

namespace vakor::calls {
namespace {

using db::testing::CountingExecer;
using db::testing::RecordedStatement;
using db::testing::TestDatabase;
using Clock = std::chrono::steady_clock;

constexpr const char* kTable = "OfflineCallInfo";
// Smaller than the 30 calls stored by SetUp(), so the first page is full and has_more is true, and
// offset 10 still gives a second full page.
constexpr std::int64_t kPerPage = 10;

// The number is zero-padded to 12 digits: 29 gives an id ending in 000000000029. The text has 36
// characters, so it fits the buffer with its terminator.
std::string guid(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

// Call `n` starts `n` minutes after 2024-03-20 08:00, so a higher number is newer.
void storeCall(TestDatabase& t, int n) {
    // The start is a decimal number read as year, month, day, hour, minute, second: n = 29 gives
    // 20240320082900 and n = 60 gives 20240320090000. The hour stays below 24 only while n is
    // below 960.
    std::int64_t start = 20240320000000 + (8 + n / 60) * 10000 + (n % 60) * 100;
    auto done = t.db().exec("INSERT INTO [OfflineCallInfo] (CallID, GregorianStartSaveDateTime, Duration, CallNumbers, "
                            "CallerID, CallType, CardID, ChannelID, RecordServerID, Played) VALUES (@p1, @p2, 30, @p3, "
                            "'021', 'Incoming_Call', 1, 1, 1, 0)",
                            {guid(n), start, "0912" + std::to_string(1000000 + n)});
    // A failed assertion here leaves only this helper; the calling test runs on, already marked as
    // failed.
    ASSERT_TRUE(done.ok()) << done.error().message;
}

// Tells the page's statement from the others a read runs, such as the search for call tables, by a
// column it selects.
bool isLatestStatement(const RecordedStatement& s) { return s.hasColumn("DialedNumber"); }

// A database with 30 calls, a clock the test moves, and the answers kept over it.
class LatestAnswersTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int n = 0; n < 30; ++n) storeCall(t_, n);
    }

    // The offset goes into both the key and the reader; if the two differed, one page would be
    // kept under another page's key. The reader runs only when neither a kept answer nor a read
    // under way serves the key.
    Result<std::shared_ptr<const LatestAnswer>> answer(db::Execer& db, std::int64_t offset = 0) {
        return answers_.answer({offset, kPerPage}, [&] { return readLatestPage(db, offset, kPerPage, names_); });
    }
    nlohmann::json calls(db::Execer& db) {
        auto kept = answer(db);
        EXPECT_TRUE(kept.ok()) << kept.error().message;
        // A failed answer gives a null value, so the caller's comparisons fail without parsing
        // anything.
        return kept ? nlohmann::json::parse((*kept)->body)["calls"] : nlohmann::json();
    }

    TestDatabase t_;
    // Time stands still unless a test moves it, so kept answers do not age however slowly the test
    // runs.
    Clock::time_point now_ = Clock::now();
    ChannelNameCache names_{[this] { return now_; }};
    // The fixture has its own instance instead of processLatestAnswers(), so each test starts with
    // nothing kept.
    LatestAnswers answers_{[this] { return now_; }};
};

TEST_F(LatestAnswersTest, AKeptAnswerIsTheFreshAnswersBytesAndRunsNoStatement) {
    CountingExecer counted(t_.db());
    auto first = answer(counted);
    ASSERT_TRUE(first.ok()) << first.error().message;
    std::size_t ran = counted.statements().size();
    auto second = answer(counted);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(counted.statements().size(), ran) << "not even the call tables are looked for";
    EXPECT_EQ(counted.count(isLatestStatement), 1u);

    // This read bypasses both the kept answers and the counter, so the count below still rises
    // only from 1 to 2.
    auto fresh = readLatestPage(t_.db(), 0, kPerPage, names_);
    ASSERT_TRUE(fresh.ok()) << fresh.error().message;
    EXPECT_EQ((*second)->body, fresh->body);
    EXPECT_EQ((*second)->calls, 10u);
    EXPECT_TRUE((*second)->hasMore);
    EXPECT_EQ((*second)->table, kTable);
    auto body = nlohmann::ordered_json::parse(fresh->body);
    EXPECT_EQ(body["calls"][0]["call_id"], guid(29));
    EXPECT_EQ(body["calls"].size(), 10u);

    // Another page is another answer.
    auto later = answer(counted, 10);
    ASSERT_TRUE(later.ok());
    EXPECT_EQ(counted.count(isLatestStatement), 2u);
    EXPECT_NE((*later)->body, (*second)->body);
}

TEST_F(LatestAnswersTest, ACallAddedDirectlyShowsOnceTheKeepTimeHasPassed) {
    EXPECT_EQ(calls(t_.db())[0]["call_id"], guid(29));
    storeCall(t_, 30);
    // An answer is kept while its age is less than the keep time: at 999 ms it still stands, at
    // exactly 1000 ms the page is read again.
    now_ += kLatestAnswerKeep - std::chrono::milliseconds(1);
    EXPECT_EQ(calls(t_.db())[0]["call_id"], guid(29)) << "within the keep time the kept answer stands";
    now_ += std::chrono::milliseconds(1);
    EXPECT_EQ(calls(t_.db())[0]["call_id"], guid(30));
}

TEST_F(LatestAnswersTest, ACallTableAddedDirectlyShowsOnceTheKeepTimeHasPassed) {
    auto table = [&] {
        auto kept = answer(t_.db());
        EXPECT_TRUE(kept.ok()) << kept.error().message;
        return kept ? (*kept)->table : std::string();
    };
    EXPECT_EQ(table(), kTable);
    ASSERT_TRUE(t_.addCallTable("OfflineCallInfo_9999").ok());
    now_ += kLatestAnswerKeep - std::chrono::milliseconds(1);
    EXPECT_EQ(table(), kTable);
    now_ += std::chrono::milliseconds(1);
    // The new name sorts after OfflineCallInfo, of which it is an extension, so it is now the
    // table read. It holds no calls, hence the empty list below.
    EXPECT_EQ(table(), "OfflineCallInfo_9999");
    EXPECT_EQ(calls(t_.db()).size(), 0u);
}

TEST_F(LatestAnswersTest, WithoutACallTableTheAnswerListsNoCallsAndNamesNoTable) {
    ASSERT_TRUE(t_.run("DROP TABLE OfflineCallInfo;").ok());
    auto empty = readLatestPage(t_.db(), 0, kPerPage, names_);
    ASSERT_TRUE(empty.ok()) << empty.error().message;
    // The whole text is compared, so key order counts: the ordered JSON keeps insertion order,
    // where sorted keys would put has_more before table.
    EXPECT_EQ(empty->body, R"({"calls":[],"table":"","has_more":false})");
    EXPECT_EQ(empty->table, "");
}

TEST_F(LatestAnswersTest, APlayedMarkShowsAtOnceAfterForget) {
    EXPECT_EQ(calls(t_.db())[0]["played"], false);
    ASSERT_TRUE(markCallPlayed(t_.db(), kTable, guid(29)).ok());
    // The clock has not moved, so only this call can make the mark show. It must follow the write:
    // forgetting first would let a read in between keep the unmarked answer.
    answers_.forget();
    EXPECT_EQ(calls(t_.db())[0]["played"], true);
}

TEST_F(LatestAnswersTest, AReadThatAForgetOvertookIsNotKept) {
    CountingExecer counted(t_.db());
    auto read = answers_.answer({0, kPerPage}, [&]() -> Result<LatestAnswer> {
        auto page = readLatestPage(counted, 0, kPerPage, names_);
        // The mark lands after the page was read and before it is kept.
        EXPECT_TRUE(markCallPlayed(t_.db(), kTable, guid(29)).ok());
        // This works from inside the reader because answer() releases its mutex while reading;
        // with the mutex held, forget() would deadlock.
        answers_.forget();
        return page;
    });
    ASSERT_TRUE(read.ok());
    // The request that ran the read still gets what it read; only keeping it is refused, because
    // the generation changed meanwhile. The next request therefore runs the second statement.
    EXPECT_EQ(nlohmann::json::parse((*read)->body)["calls"][0]["played"], false);
    EXPECT_EQ(calls(counted)[0]["played"], true);
    EXPECT_EQ(counted.count(isLatestStatement), 2u);
}

// Every thread arrives while the first one's statement is held: a cache without a shared read
// would run one statement a thread.
TEST_F(LatestAnswersTest, RequestsThatMissTogetherRunTheStatementOnce) {
    constexpr int kThreads = 8;
    std::atomic<int> arrived{0};
    CountingExecer counted(t_.db(), [&](const std::string& sql) {
        // Only the page's statement is held; the search for call tables passes straight through.
        if (sql.find("DialedNumber") == std::string::npos) return;
        while (arrived.load() < kThreads) std::this_thread::yield();
        // Threads count themselves before calling answer(), so the pause gives the last ones time
        // to start waiting on the read.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    std::vector<std::string> bodies(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            ++arrived;
            auto kept = answer(counted);
            // Each thread writes only its own element of a vector already at full size, so no lock
            // is needed. A failed answer leaves the text empty, which the comparison below
            // catches.
            if (kept) bodies[static_cast<std::size_t>(i)] = (*kept)->body;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(counted.count(isLatestStatement), 1u);
    auto fresh = readLatestPage(t_.db(), 0, kPerPage, names_);
    ASSERT_TRUE(fresh.ok());
    for (const auto& body : bodies) EXPECT_EQ(body, fresh->body);
}

TEST_F(LatestAnswersTest, AFailedReadIsSharedWithItsWaitersAndNotKept) {
    constexpr int kThreads = 4;
    std::atomic<int> arrived{0};
    std::atomic<int> reads{0};
    auto failing = [&]() -> Result<LatestAnswer> {
        ++reads;
        while (arrived.load() < kThreads) std::this_thread::yield();
        // The pause matters more here than for a successful read: a failure is not kept, so a
        // thread arriving after it would read again and raise the count to 2.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // A returned error reaches the waiters unchanged; a thrown exception would give them the
        // message set in readAndShare() instead.
        return Error{"database gone"};
    };
    std::vector<std::string> errors(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            ++arrived;
            auto kept = answers_.answer({0, kPerPage}, failing);
            errors[static_cast<std::size_t>(i)] = kept ? "answered" : kept.error().message;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(reads.load(), 1);
    for (const auto& error : errors) EXPECT_EQ(error, "database gone");

    // The next request reads again, and its answer is kept.
    EXPECT_EQ(calls(t_.db()).size(), 10u);
    CountingExecer counted(t_.db());
    EXPECT_EQ(calls(counted).size(), 10u);
    // The uncounted request just before filled the kept answer at the same clock time, so this one
    // runs no statement.
    EXPECT_EQ(counted.count(isLatestStatement), 0u);
}

}  // namespace
}  // namespace vakor::calls
