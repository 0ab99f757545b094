// A bounded load test of the real server: many clients at once sign in and out, search, check
// availability and stream recordings with byte ranges, for a fixed time. Every answer must be
// one that its request may get, recordings must arrive intact, searches asked before the load
// must answer the same during it (their kept totals and the channel names are shared), each
// client's own account must be locked out at its sixth refused login and not before, every
// client must get through all its kinds of request, the slowest request must stay within a
// bound, the server must stop on SIGTERM with exit code 0 (under AddressSanitizer a memory error
// or a leak makes it non-zero), and the log must hold every event whole: one line each, nothing
// lost, nothing interleaved.
//
// Under the sanitizers the load runs for a minute; in the plain build for a few seconds.
// VAKOR_LOAD_SECONDS (1 to kMaxLoadSeconds) sets another bound for a run by hand.
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/db/database.h"
#include "server/testing/file_text.h"
#include "server/testing/server_fixture.h"

namespace vakor {
namespace {

using nlohmann::json;
using testing::HttpClient;
using testing::HttpResponse;
using testing::TestServer;

#if defined(__SANITIZE_ADDRESS__)
#define VAKOR_LOAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VAKOR_LOAD_SANITIZED 1
#endif
#endif
#ifdef VAKOR_LOAD_SANITIZED
constexpr std::chrono::seconds kDefaultLoadDuration{60};
// No request may wait this long, however loaded the machine: a request starved by the others.
constexpr std::chrono::seconds kSlowestAllowed{25};
#else
constexpr std::chrono::seconds kDefaultLoadDuration{8};
constexpr std::chrono::seconds kSlowestAllowed{10};
#endif
constexpr int kMaxLoadSeconds = 600;

constexpr int kClients = 32;
constexpr int kDemoCalls = 300;
constexpr int kSearchAllPerPage = 500;
constexpr std::size_t kBatchLimit = 200;
constexpr std::size_t kMaxBatchItems = 60;
// Recordings downloaded whole before the load, so that every range can be checked byte for byte.
constexpr std::size_t kReferenceRecordings = 8;
constexpr std::size_t kReportedFaults = 20;
// A call id no table holds: its recording is never found.
constexpr const char* kUnknownCallId = "00000000-0000-4000-8000-000000000000";
// Refused logins per client: the throttle locks a client's account at its sixth failure from
// that client, for longer than any run lasts.
constexpr int kFailuresBeforeLock = 5;
constexpr int kRefusedLogins = 8;
// Searches whose answers are recorded before the load and must come back the same during it.
const char* const kFixedSearches[] = {
    R"({})",
    R"({"phone":"09","page":2,"per_page":50})",
    R"({"sort_by":"duration","sort_order":"asc","per_page":30})",
    R"({"date_from":"2020-01-01","date_to":"2099-12-31","from":"08:00","to":"17:30","page":3,"per_page":20})",
    R"({"type":"incoming","sort_by":"channel","sort_order":"desc","per_page":40})",
    R"({"count_only":true,"phone":"1"})",
};

// Each client's own account, which only its refused logins name.
std::string clientAccount(int index) { return "load-" + std::to_string(index); }

std::chrono::seconds loadDuration() {
    const char* text = std::getenv("VAKOR_LOAD_SECONDS");
    if (text != nullptr) {
        int seconds = std::atoi(text);
        if (seconds >= 1 && seconds <= kMaxLoadSeconds) return std::chrono::seconds{seconds};
    }
    return kDefaultLoadDuration;
}

struct CallRef {
    std::string callId;
    std::string table;
    std::string key() const { return callId + "|" + table; }
    std::string query() const { return "call_id=" + callId + "&table=" + table; }
};

struct Recording {
    CallRef call;
    std::string bytes;
};

// What the clients share, read only once the load starts.
struct Workload {
    std::vector<CallRef> available;
    std::vector<CallRef> unavailable;
    std::vector<Recording> recordings;
    std::vector<std::string> fixedAnswers;  // the answer body of each of kFixedSearches
    long streamsBeforeLoad = 0;
    long searchesBeforeLoad = 0;
};

// What the clients saw. The event counts are those the log must show, one line each.
struct Tally {
    std::atomic<long> requests{0};
    std::atomic<long> loginsComplete{0};
    std::atomic<long> loginsFailed{0};
    std::atomic<long> loginsRateLimited{0};
    std::atomic<long> logouts{0};
    std::atomic<long> searches{0};
    std::atomic<long> streams{0};
    std::atomic<long> faults{0};
    std::mutex faultsMutex;
    std::vector<std::string> firstFaults;
    std::mutex slowestMutex;
    std::chrono::steady_clock::duration slowest{0};
    std::string slowestRequest;
    std::vector<int> passes = std::vector<int>(kClients, 0);  // each client's passes without a fault

    void fault(const std::string& what) {
        ++faults;
        std::lock_guard lock(faultsMutex);
        if (firstFaults.size() < kReportedFaults) firstFaults.push_back(what);
    }
    void took(std::chrono::steady_clock::duration time, const std::string& what) {
        std::lock_guard lock(slowestMutex);
        if (time > slowest) {
            slowest = time;
            slowestRequest = what;
        }
    }
};

std::string describe(const HttpResponse& answer) {
    std::string text = "status " + std::to_string(answer.status);
    if (!answer.error.empty()) text += " (" + answer.error + ")";
    return text + ": " + answer.body.substr(0, 200);
}

// Records a fault unless the status is one of those expected.
bool expectStatus(Tally& tally, const std::string& what, const HttpResponse& answer, std::initializer_list<int> allowed) {
    ++tally.requests;
    if (std::find(allowed.begin(), allowed.end(), answer.status) != allowed.end()) return true;
    tally.fault(what + ": " + describe(answer));
    return false;
}

// A member of a JSON object; null when the value is not an object or has no such member.
json member(const json& value, const char* key) { return value.is_object() && value.contains(key) ? value[key] : json(); }

using vakor::testing::readFile;

// One simulated user: a connection per request, its own cookie jar and source address.
class Client {
public:
    Client(int index, const TestServer& server, const Workload& work, Tally& tally)
        : index_(index), http_(server.client()), work_(work), tally_(tally), random_(static_cast<unsigned>(index)) {
        // Each client its own loopback address, as separate machines would have.
        http_.setSourceAddress("127.0.0." + std::to_string(2 + index));
    }

    // Whole passes until the deadline, at least one; then refused logins until the lock-out has
    // been seen whatever the pace.
    void run(std::chrono::steady_clock::time_point deadline) {
        login();
        // Every kind of request in each pass, more of the common ones, in an order of the client's own.
        std::vector<void (Client::*)()> schedule = {
            &Client::search,      &Client::search,     &Client::search,      &Client::countOnly,    &Client::latest,
            &Client::batchCheck,  &Client::batchCheck, &Client::singleCheck, &Client::stream,       &Client::stream,
            &Client::stream,      &Client::stream,     &Client::page,        &Client::sessionCycle, &Client::refusedLogin,
            &Client::fixedSearch, &Client::fixedSearch,
        };
        do {
            std::shuffle(schedule.begin(), schedule.end(), random_);
            long faultsBefore = faults_;
            for (auto action : schedule) (this->*action)();
            if (faults_ == faultsBefore) ++tally_.passes[static_cast<std::size_t>(index_)];
        } while (std::chrono::steady_clock::now() < deadline);
        while (refusedLogins_ < kFailuresBeforeLock + 1) refusedLogin();
    }

private:
    // Every request goes through one of these, so each is timed.
    template <typename Request>
    HttpResponse timed(const std::string& what, Request request) {
        auto start = std::chrono::steady_clock::now();
        HttpResponse answer = request();
        tally_.took(std::chrono::steady_clock::now() - start, what);
        return answer;
    }
    HttpResponse get(const std::string& target, const testing::Headers& headers = {}) {
        return timed("GET " + target, [&] { return http_.get(target, headers); });
    }
    HttpResponse post(const std::string& target, const std::string& body) {
        return timed("POST " + target + " " + body.substr(0, 200), [&] { return http_.postJson(target, body); });
    }

    // Records a fault unless the status is one of those expected.
    bool expect(const std::string& what, const HttpResponse& answer, std::initializer_list<int> allowed) {
        long before = tally_.faults;
        bool expected = expectStatus(tally_, what, answer, allowed);
        if (!expected) faults_ += tally_.faults - before;
        return expected;
    }
    void fault(const std::string& what) {
        ++faults_;
        tally_.fault(what);
    }

    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    template <typename T>
    const T& pickFrom(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(pick(static_cast<int>(items.size())))];
    }

    void login() {
        bool admin = index_ % 2 == 0;
        auto answer = post("/api/login", admin ? R"({"username":"admin","password":"admin"})"
                                                         : R"({"username":"operator","password":"operator"})");
        if (expect("login", answer, {200})) ++tally_.loginsComplete;
    }

    void search() {
        static const char* const kSorts[] = {"date", "time", "duration", "dialed", "caller", "type", "card", "channel", "bogus"};
        static const char* const kPhones[] = {"", "09", "021", "1", "0912\n34"};  // the last one logs on two lines
        static const char* const kTypes[] = {"", "all", "incoming", "outgoing", "missed", "voice"};
        static const int kPerPages[] = {0, 10, 50, 100, 500};
        json body;
        body["page"] = 1 + pick(4);
        body["per_page"] = kPerPages[pick(5)];
        body["phone"] = kPhones[pick(5)];
        body["type"] = kTypes[pick(6)];
        body["sort_by"] = kSorts[pick(9)];
        body["sort_order"] = pick(2) ? "asc" : "desc";
        if (pick(3) == 0) {
            body["date_from"] = "2020-01-01";
            body["date_to"] = "2099-12-31";
            body["from"] = "08:00";
            body["to"] = "17:30";
        }
        if (pick(4) == 0) body["min_duration"] = "5";
        auto answer = post("/api/search", body.dump());
        if (!expect("search " + body.dump(), answer, {200})) return;
        ++tally_.searches;
        if (!member(answer.json(), "calls").is_array()) fault("search answer without calls: " + describe(answer));
    }

    void countOnly() {
        auto answer = post("/api/search", R"({"count_only":true,"phone":"09"})");
        if (!expect("count", answer, {200})) return;
        ++tally_.searches;
        if (!member(answer.json(), "total").is_number_integer()) fault("count answer without total: " + describe(answer));
    }

    void latest() {
        auto answer = get("/api/latest?page=" + std::to_string(1 + pick(3)) + "&per_page=" + std::to_string(1 + pick(100)));
        expect("latest", answer, {200});
    }

    // Known calls, repeats and an unknown one; each answer must match what was found before the load.
    void batchCheck() {
        std::vector<const CallRef*> items;
        std::size_t count = 1 + static_cast<std::size_t>(pick(static_cast<int>(kMaxBatchItems)));
        for (std::size_t i = 0; i < count; ++i) {
            items.push_back(pick(4) == 0 ? &pickFrom(work_.unavailable) : &pickFrom(work_.available));
        }
        json body;
        body["items"] = json::array();
        for (const CallRef* item : items) body["items"].push_back({{"call_id", item->callId}, {"table", item->table}});
        auto answer = post("/api/audio/check", body.dump());
        if (!expect("batch check", answer, {200})) return;
        json available = member(answer.json(), "available");
        for (const CallRef* item : items) {
            bool expected = std::find_if(work_.available.begin(), work_.available.end(), [&](const CallRef& known) {
                                return known.key() == item->key();
                            }) != work_.available.end();
            if (member(available, item->key().c_str()) != expected) {
                fault("batch check of " + item->key() + ": " + describe(answer));
                return;
            }
        }
    }

    void singleCheck() {
        bool known = pick(3) != 0;
        const CallRef& call = known ? pickFrom(work_.available) : pickFrom(work_.unavailable);
        auto answer = get("/api/audio/check?" + call.query());
        if (!expect("check", answer, {200})) return;
        if (member(answer.json(), "available") != known) fault("check of " + call.key() + ": " + describe(answer));
    }

    // A whole recording, one range of it, or a range it cannot serve; or a call without a file.
    void stream() {
        if (pick(5) == 0) {
            const CallRef& call = pickFrom(work_.unavailable);
            ++tally_.streams;
            expect("stream of " + call.key(), get("/api/audio/stream?" + call.query()), {404});
            return;
        }
        const Recording& recording = pickFrom(work_.recordings);
        const auto size = static_cast<std::int64_t>(recording.bytes.size());
        std::string target = "/api/audio/stream?" + recording.call.query();
        ++tally_.streams;
        std::int64_t start = 0, end = size - 1;
        std::string range;
        switch (pick(4)) {
            case 0:
                break;
            case 1:
                start = std::uniform_int_distribution<std::int64_t>(0, size - 1)(random_);
                end = std::uniform_int_distribution<std::int64_t>(start, size + 1000)(random_);
                range = "bytes=" + std::to_string(start) + "-" + std::to_string(end);
                end = std::min(end, size - 1);
                break;
            case 2: {
                std::int64_t last = std::uniform_int_distribution<std::int64_t>(1, 2 * size)(random_);
                range = "bytes=-" + std::to_string(last);
                start = size - std::min(last, size);
                break;
            }
            default: {
                range = "bytes=" + std::to_string(size + pick(10)) + "-";
                auto answer = get(target, {{"Range", range}});
                if (expect("stream " + range, answer, {416}) &&
                    answer.header("Content-Range") != "bytes */" + std::to_string(size)) {
                    fault("416 without the file size: " + describe(answer));
                }
                return;
            }
        }
        auto answer = range.empty() ? get(target) : get(target, {{"Range", range}});
        if (!expect("stream " + range, answer, {range.empty() ? 200 : 206})) return;
        auto offset = static_cast<std::size_t>(start);
        auto length = static_cast<std::size_t>(end - start + 1);
        if (answer.body != std::string_view(recording.bytes).substr(offset, length)) {
            fault("stream " + range + " of " + recording.call.key() + " gave other bytes (" +
                         std::to_string(answer.body.size()) + " of " + std::to_string(length) + ")");
        }
    }

    void page() { expect("calls page", get("/"), {200}); }

    // Logging out ends the session for this client only; signing in again restores it.
    void sessionCycle() {
        auto logout = timed("POST /api/logout", [&] { return http_.request("POST", "/api/logout"); });
        if (expect("logout", logout, {200})) ++tally_.logouts;
        expect("latest after logout", get("/api/latest"), {401});
        login();
    }

    // A wrong password for this client's own account, from its own address: refused five times,
    // then locked out.
    void refusedLogin() {
        if (refusedLogins_ == kRefusedLogins) return;
        int attempt = ++refusedLogins_;
        HttpClient stranger = http_;
        stranger.clearCookies();
        auto answer = timed("refused login", [&] { return stranger.signIn(clientAccount(index_), "guess"); });
        int expected = attempt <= kFailuresBeforeLock ? 401 : 429;
        if (answer.status == 401) ++tally_.loginsFailed;
        if (answer.status == 429) ++tally_.loginsRateLimited;
        expect("refused login " + std::to_string(attempt) + " of " + clientAccount(index_), answer, {expected});
    }

    // A search answered before the load: the same answer, byte for byte.
    void fixedSearch() {
        std::size_t which = static_cast<std::size_t>(pick(static_cast<int>(std::size(kFixedSearches))));
        auto answer = post("/api/search", kFixedSearches[which]);
        if (!expect("search " + std::string(kFixedSearches[which]), answer, {200})) return;
        ++tally_.searches;
        if (answer.body != work_.fixedAnswers[which]) {
            fault("search " + std::string(kFixedSearches[which]) + " answered otherwise than before the load: " +
                  describe(answer));
        }
    }

    int refusedLogins_ = 0;
    long faults_ = 0;
    int index_;
    HttpClient http_;
    const Workload& work_;
    Tally& tally_;
    std::mt19937 random_;
};

// Gives each client an active account of its own, with the administrator's password hash; only
// wrong passwords are ever sent for them.
Status addClientAccounts(const std::string& dir) {
    db::ConnectionSettings settings;
    settings.dataSource = "sqlite:vakor-demo.db";
    settings.exeDir = dir;
    auto db = db::Database::open(settings);
    if (!db.ok()) return wrap("open demo database", db.error());
    for (int i = 0; i < kClients; ++i) {
        char vfId[40];
        std::snprintf(vfId, sizeof vfId, "10ad0000-0000-4000-8000-%012d", i);
        auto added = (*db)->exec("INSERT INTO [User] (Id, NickName, VF_Id, Password, noActive) "
                                 "SELECT @p1, @p2, @p3, Password, 0 FROM [User] WHERE NickName = 'admin'",
                                 {std::int64_t{10000 + i}, clientAccount(i), std::string(vfId)});
        if (!added.ok()) return wrap("add account", added.error());
        if (*added != 1) return Error{"the demo has no admin account to copy"};
    }
    return {};
}

// Finds the demo's calls, which of them have a recording, and downloads a few of those whole;
// records the answers of the fixed searches.
Status prepareWorkload(const TestServer& server, Workload& work) {
    HttpClient http = server.client();
    auto login = http.signIn("admin", "admin");
    if (login.status != 200) return Error{"login: " + describe(login)};
    for (const char* body : kFixedSearches) {
        auto answer = http.postJson("/api/search", body);
        ++work.searchesBeforeLoad;
        if (answer.status != 200) return Error{"search " + std::string(body) + ": " + describe(answer)};
        work.fixedAnswers.push_back(answer.body);
    }
    auto found = http.postJson("/api/search", R"({"per_page":)" + std::to_string(kSearchAllPerPage) + "}");
    ++work.searchesBeforeLoad;
    if (found.status != 200) return Error{"search: " + describe(found)};
    std::vector<CallRef> calls;
    for (const auto& call : member(found.json(), "calls")) {
        calls.push_back({member(call, "call_id").get<std::string>(), member(call, "table").get<std::string>()});
    }
    if (calls.empty()) return Error{"the demo has no calls"};
    work.unavailable.push_back({kUnknownCallId, calls.front().table});

    for (std::size_t from = 0; from < calls.size(); from += kBatchLimit) {
        json body;
        body["items"] = json::array();
        for (std::size_t i = from; i < std::min(calls.size(), from + kBatchLimit); ++i) {
            body["items"].push_back({{"call_id", calls[i].callId}, {"table", calls[i].table}});
        }
        auto checked = http.postJson("/api/audio/check", body.dump());
        if (checked.status != 200) return Error{"check: " + describe(checked)};
        json available = member(checked.json(), "available");
        for (std::size_t i = from; i < std::min(calls.size(), from + kBatchLimit); ++i) {
            bool playable = member(available, calls[i].key().c_str()) == true;
            (playable ? work.available : work.unavailable).push_back(calls[i]);
        }
    }
    for (const CallRef& call : work.available) {
        if (work.recordings.size() == kReferenceRecordings) break;
        ++work.streamsBeforeLoad;
        auto whole = http.get("/api/audio/stream?" + call.query());
        if (whole.status != 200) return Error{"stream " + call.key() + ": " + describe(whole)};
        if (whole.body.empty()) continue;
        work.recordings.push_back({call, whole.body});
    }
    if (work.recordings.empty()) return Error{"no demo call has a recording to stream"};
    return {};
}

// "[YYYY-MM-DD HH:MM:SS] | LEVEL | " at `at`; gives the length of that prefix, 0 when absent.
std::size_t stampAt(std::string_view line, std::size_t at) {
    static constexpr std::string_view kShape = "[dddd-dd-dd dd:dd:dd] | ";
    if (line.size() < at + kShape.size()) return 0;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        char c = line[at + i];
        bool fits = kShape[i] == 'd' ? (c >= '0' && c <= '9') : c == kShape[i];
        if (!fits) return 0;
    }
    std::string_view rest = line.substr(at + kShape.size());
    for (std::string_view level : {"DEBUG | ", "INFO | ", "WARN | ", "ERROR | "}) {
        if (rest.substr(0, level.size()) == level) return kShape.size() + level.size();
    }
    return 0;
}

bool stampInside(std::string_view line) {
    for (std::size_t at = line.find('[', 1); at != std::string_view::npos; at = line.find('[', at + 1)) {
        if (stampAt(line, at) != 0) return true;
    }
    return false;
}

struct LogCheck {
    std::vector<std::string> faults;
    std::map<std::string, long> events;  // by event tag: the message up to its first " | "
};

// Every line is an event line or the continuation of the message above; no line holds a second
// stamp, which is what two writes mixed into one line would leave.
LogCheck checkLog(const std::string& log) {
    LogCheck check;
    if (log.empty() || log.back() != '\n') check.faults.push_back("the log does not end with a whole line");
    std::size_t number = 0;
    for (std::size_t from = 0; from < log.size();) {
        std::size_t end = log.find('\n', from);
        if (end == std::string::npos) end = log.size();
        std::string_view line(log.data() + from, end - from);
        from = end + 1;
        ++number;
        std::size_t prefix = stampAt(line, 0);
        bool fault = (prefix == 0 && number == 1) || stampInside(line);
        if (fault && check.faults.size() < kReportedFaults) {
            check.faults.push_back("line " + std::to_string(number) + ": " + std::string(line.substr(0, 300)));
        }
        if (prefix != 0) {
            std::string_view message = line.substr(prefix);
            ++check.events[std::string(message.substr(0, message.find(" | ")))];
        }
    }
    return check;
}

TEST(Load, ManyClientsGetOnlyExpectedAnswersAndTheServerStopsCleanlyWithAWholeLog) {
    auto started = TestServer::start({.demoCalls = kDemoCalls, .prepare = addClientAccounts});
    ASSERT_TRUE(started.ok()) << started.error().message;
    TestServer& server = **started;

    Workload work;
    Status prepared = prepareWorkload(server, work);
    ASSERT_TRUE(prepared.ok()) << prepared.error().message;

    Tally tally;
    auto deadline = std::chrono::steady_clock::now() + loadDuration();
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] { Client(i, server, work, tally).run(deadline); });
    }
    for (auto& client : clients) client.join();

    std::printf("load: %ld requests from %d clients: %ld searches, %ld streams, %ld logins, %ld logouts, "
                "%ld refused logins; the slowest took %lld ms: %s\n",
                tally.requests.load(), kClients, tally.searches.load(), tally.streams.load(), tally.loginsComplete.load(),
                tally.logouts.load(), tally.loginsFailed.load() + tally.loginsRateLimited.load(),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(tally.slowest).count()),
                tally.slowestRequest.c_str());

    int status = server.stop();
    std::string output = readFile(server.dir() + "/server.out");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the server did not stop cleanly (status " << status << "); its output:\n" << output;

    // Every client got through all its kinds of request at least once without a fault.
    for (int i = 0; i < kClients; ++i) EXPECT_GE(tally.passes[static_cast<std::size_t>(i)], 1) << "client " << i;
    EXPECT_LT(tally.slowest, kSlowestAllowed) << "the slowest request: " << tally.slowestRequest;
    EXPECT_EQ(tally.faults.load(), 0) << [&] {
        std::string text;
        for (const auto& fault : tally.firstFaults) text += fault + "\n";
        return text;
    }();

    LogCheck log = checkLog(server.logText());
    EXPECT_TRUE(log.faults.empty()) << [&] {
        std::string text;
        for (const auto& fault : log.faults) text += fault + "\n";
        return text;
    }();
    // One line per event, none lost; the preparation signed in and searched once.
    EXPECT_EQ(log.events["LOGIN_COMPLETE"], tally.loginsComplete.load() + 1);
    EXPECT_EQ(log.events["LOGIN_FAILED"], tally.loginsFailed.load());
    EXPECT_EQ(log.events["LOGIN_RATE_LIMITED"], tally.loginsRateLimited.load());
    EXPECT_EQ(log.events["LOGOUT"], tally.logouts.load());
    EXPECT_EQ(log.events["SEARCH"], tally.searches.load() + work.searchesBeforeLoad);
    EXPECT_EQ(log.events["AUDIO_STREAM"], tally.streams.load() + work.streamsBeforeLoad);
}

}  // namespace
}  // namespace vakor
