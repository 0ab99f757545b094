// /api/latest's kept answer against the real server over a demo installation: every request gets
// the bytes and headers of a fresh answer whoever asks, writes its own log line, sees a played
// mark at once and a call the recorder adds within about a second.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "calls/latest_answers.h"
#include "calls/testing/call_api_fixture.h"
#include "server/db/sqlite/sqlite_database.h"

namespace vakor::calls {
namespace {

using nlohmann::json;
using vakor::testing::HttpClient;
using vakor::testing::HttpResponse;

constexpr const char* kLatest = "/api/latest?per_page=100";

// client_ is the administrator's; operator_ signs in beside it.
class LatestApi : public testing::CallApiTest<LatestApi> {
protected:
    void SetUp() override {
        CallApiTest::SetUp();
        if (HasFatalFailure()) return;
        operator_ = std::make_unique<HttpClient>(signedIn("operator"));
    }

    static std::size_t occurrences(const std::string& text, const std::string& what) {
        std::size_t count = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
        return count;
    }

    std::unique_ptr<HttpClient> operator_;
};

TEST_F(LatestApi, EveryUserGetsTheSameBytesAndHeadersAndEveryRequestIsLogged) {
    std::size_t logged = occurrences(server_->logText(), "LATEST_RESULT | Table: ");
    HttpResponse first = client_->get(kLatest);
    HttpResponse other = operator_->get(kLatest);
    HttpResponse again = client_->get(kLatest);
    for (const HttpResponse* answer : {&first, &other, &again}) {
        ASSERT_EQ(answer->status, 200) << answer->body;
        EXPECT_EQ(answer->body, first.body);
        EXPECT_EQ(answer->header("Content-Type"), "application/json; charset=utf-8");
        EXPECT_EQ(answer->header("Cache-Control"), "no-store");
        for (const auto& [name, value] : first.headers) {
            if (name == "Date") continue;
            EXPECT_EQ(answer->header(name), value) << name;
        }
        EXPECT_EQ(answer->headers.size(), first.headers.size());
    }
    EXPECT_EQ(first.json()["calls"].size(), 100u);
    EXPECT_EQ(occurrences(server_->logText(), "LATEST_RESULT | Table: "), logged + 3);
    // Without a session the route still refuses, kept answer or not.
    EXPECT_EQ(server_->client().get(kLatest).status, 401);
}

TEST_F(LatestApi, APlayedMarkShowsOnTheNextRequestAtOnce) {
    json unplayed = testing::firstUnplayedCall(client_->get(kLatest).json());
    ASSERT_FALSE(unplayed.is_null()) << "the demo's last table should hold an unplayed call";
    auto marked = operator_->postJson("/api/played",
                                      json{{"call_id", unplayed["call_id"]}, {"table", unplayed["table"]}}.dump());
    ASSERT_EQ(marked.status, 200) << marked.body;

    auto after = client_->get(kLatest).json();
    bool found = false;
    for (const auto& call : after["calls"]) {
        if (call["call_id"] != unplayed["call_id"]) continue;
        found = true;
        EXPECT_EQ(call["played"], true);
    }
    EXPECT_TRUE(found);
}

// The recorder writes its calls in a process of its own: the server learns of them only by
// reading, once its kept answer is a keep time old.
TEST_F(LatestApi, ACallTheRecorderAddsShowsWithinAboutASecond) {
    auto before = client_->get(kLatest).json();
    std::string table = before["table"];
    auto recorder = db::sqlite::openDatabase(server_->dir() + "/vakor-demo.db", "", db::PoolLimits{},
                                             std::chrono::seconds{5});
    ASSERT_TRUE(recorder.ok()) << recorder.error().message;
    const std::string callId = "0aaaaaaa-0000-4000-8000-000000000001";
    auto added = (*recorder)->exec("INSERT INTO [" + table +
                                       "] (CallID, GregorianStartSaveDateTime, Duration, CallNumbers, CallerID, "
                                       "CallType, CardID, ChannelID, RecordServerID, Played) VALUES (@p1, "
                                       "20991231235959, 30, '09120000000', '021', 'Incoming_Call', 1, 1, 1, 0)",
                                   {callId});
    ASSERT_TRUE(added.ok()) << added.error().message;

    auto deadline = std::chrono::steady_clock::now() + 3 * kLatestAnswerKeep;
    std::string newest;
    while (std::chrono::steady_clock::now() < deadline) {
        newest = client_->get(kLatest).json()["calls"][0]["call_id"];
        if (newest == callId) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(newest, callId);
}

}  // namespace
}  // namespace vakor::calls
