// The export's walk over a search against the search itself, on generated calls: same-second
// calls, calls stored in several tables with other details, calls stored twice in one table, calls
// without a start time or a call type, and texts with commas, quotes and line breaks. For every
// filter, several orders and batch sizes down to one call, the calls given one batch after another
// are the search's calls in its order, and no batch grows with the number of calls.
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calls/call_export.h"
#include "calls/call_search.h"
#include "server/db/testing/counting_execer.h"
#include "server/db/testing/test_database.h"

namespace vakor::calls {
namespace {

using db::testing::TestDatabase;

const std::vector<std::string> kTables = {"OfflineCallInfo", "OfflineCallInfo_0Live", "OfflineCallInfo_1402",
                                          "OfflineCallInfo_1403"};
const char* const kTypes[] = {"'Incoming_Call'", "'Outgoing_Call'", "'Missed_Call'", "'Voice_Call'", "NULL"};
const char* const kNumbers[] = {"'09121234567'", "'+989127654321'", "'021,8800'", "'4412'", "''", "NULL"};
const char* const kNames[] = {"'علی رضایی'", "'Reza \"Boss\" Karimi'", "'دفتر، تهران'", "'line1' || char(10) || 'line2'",
                              "'=1+2'", "NULL"};

// About 900 calls over four days, most of them within a few seconds of each other's minute.
void generateCalls(TestDatabase& t) {
    for (std::size_t i = 1; i < kTables.size(); ++i) ASSERT_TRUE(t.addCallTable(kTables[i]).ok());
    std::mt19937 random(1403);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string script = "BEGIN;";
    int id = 0;
    auto insert = [&](const std::string& table, const std::string& start, const char* dialled, const char* caller) {
        char guid[40];
        std::snprintf(guid, sizeof guid, "00000000-0000-4000-8000-%012d", ++id);
        script += "INSERT INTO [" + table +
                  "] (CallID, GregorianStartSaveDateTime, Duration, CallNumbers, CallerID, CallType, CardID, ChannelID, "
                  "RecordServerID, Played, PhoneBookName) VALUES ('" + guid + "', " + start + ", " +
                  std::to_string(pick(600)) + ", " + dialled + ", " + caller + ", " + kTypes[pick(5)] + ", " +
                  std::to_string(1 + pick(3)) + ", " + std::to_string(1 + pick(8)) + ", " + std::to_string(1 + pick(3)) +
                  ", " + std::to_string(pick(2)) + ", " + kNames[pick(6)] + ");";
    };
    for (int n = 0; n < 900; ++n) {
        int day = pick(4);
        std::int64_t start = 20240318000000 + day * 1000000 + (8 + pick(10)) * 10000 + pick(3) * 100 + pick(2);
        std::string stored = pick(40) == 0 ? "NULL" : std::to_string(start);
        const char* dialled = kNumbers[pick(6)];
        const char* caller = kNumbers[pick(6)];
        std::string home = pick(10) == 0 ? kTables[0] : day < 2 ? kTables[2] : kTables[3];
        insert(home, stored, dialled, caller);
        if (day >= 2 && pick(2) == 0) insert(kTables[1], stored, dialled, caller);
        if (pick(100) < 5) insert(kTables[static_cast<std::size_t>(pick(4))], stored, dialled, caller);
        if (pick(100) < 3) insert(home, stored, dialled, caller);
    }
    ASSERT_TRUE(t.run(script + "COMMIT;").ok());
}

std::string dump(const std::vector<CallRecord>& calls) {
    std::string text;
    for (const auto& call : calls) text += toJson(call).dump() + "\n";
    return text;
}

class CallExportWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        database_ = new TestDatabase();
        generateCalls(*database_);
    }
    static void TearDownTestSuite() {
        delete database_;
        database_ = nullptr;
    }

    // Every batch of the walk, in order.
    std::vector<std::vector<CallRecord>> batches(const SearchFilters& filters, std::int64_t batchCalls) {
        std::vector<std::vector<CallRecord>> all;
        auto walk = CallExport::start(db(), filters, batchCalls);
        EXPECT_TRUE(walk.ok()) << walk.error().message;
        if (!walk.ok()) return all;
        for (;;) {
            auto calls = walk->next(db(), names_);
            EXPECT_TRUE(calls.ok()) << calls.error().message;
            if (!calls.ok() || calls->empty()) break;
            all.push_back(std::move(*calls));
            if (all.size() > 100000) break;  // a walk that never ends
        }
        return all;
    }

    // The search's every call, and its pages of 100 one after another, as the list reads them.
    std::vector<CallRecord> searched(const SearchFilters& filters) {
        auto every = searchTables(db(), 1, 0, filters, names_);
        EXPECT_TRUE(every.ok()) << every.error().message;
        std::vector<CallRecord> paged;
        for (std::int64_t page = 1;; ++page) {
            auto one = searchTables(db(), page, 100, filters, names_);
            EXPECT_TRUE(one.ok()) << one.error().message;
            if (!one.ok() || one->calls.empty()) break;
            paged.insert(paged.end(), one->calls.begin(), one->calls.end());
        }
        EXPECT_EQ(dump(paged), dump(every.ok() ? every->calls : std::vector<CallRecord>{}));
        return every.ok() ? every->calls : std::vector<CallRecord>{};
    }

    static db::Database& db() { return database_->db(); }
    static TestDatabase* database_;
    ChannelNameCache names_;
};

TestDatabase* CallExportWalk::database_ = nullptr;

std::vector<std::pair<const char*, SearchFilters>> filterCases() {
    std::vector<std::pair<const char*, SearchFilters>> cases;
    auto add = [&](const char* name, auto change) {
        SearchFilters f;
        change(f);
        cases.emplace_back(name, f);
    };
    add("none", [](SearchFilters&) {});
    add("phone", [](SearchFilters& f) { f.phone = "12"; });
    add("one day", [](SearchFilters& f) { f.dateFrom = f.dateTo = "2024-03-20"; });
    add("time of day", [](SearchFilters& f) {
        f.fromTime = "09:00";
        f.toTime = "11:30";
    });
    add("type", [](SearchFilters& f) { f.type = "incoming"; });
    add("durations", [](SearchFilters& f) {
        f.minDuration = "100";
        f.maxDuration = "400";
    });
    add("server", [](SearchFilters& f) { f.serverId = "2"; });
    add("nothing", [](SearchFilters& f) { f.phone = "no such number"; });
    return cases;
}

TEST_F(CallExportWalk, GivesTheSearchsCallsInItsOrderForEveryFilterOrderAndBatchSize) {
    for (const auto& [name, base] : filterCases()) {
        for (const char* sortBy : {"date", "duration", "caller"}) {
            for (const char* order : {"desc", "asc"}) {
                SearchFilters filters = base;
                filters.sortBy = sortBy;
                filters.sortOrder = order;
                std::string expected = dump(searched(filters));
                for (std::int64_t batch : {5, 1000}) {
                    std::vector<CallRecord> walked;
                    for (const auto& calls : batches(filters, batch)) walked.insert(walked.end(), calls.begin(), calls.end());
                    EXPECT_EQ(dump(walked), expected) << name << " by " << sortBy << " " << order << ", batch " << batch;
                }
            }
        }
    }
}

// A batch by date holds the calls of one range of starts: about a batch per table, and the calls
// that share the range's last start. Other orders hold a batch at most.
TEST_F(CallExportWalk, NoBatchHoldsMoreThanABatchPerTableAndOneStartsCalls) {
    SearchFilters filters;
    auto every = searched(filters);
    ASSERT_GT(every.size(), 500u);
    std::map<std::string, std::size_t> sharing;
    for (const auto& call : every) {
        if (!call.callDatetime.empty()) ++sharing[call.callDatetime];
    }
    std::size_t mostSharing = 0;
    for (const auto& [start, count] : sharing) mostSharing = std::max(mostSharing, count);

    for (const char* order : {"desc", "asc"}) {
        filters.sortOrder = order;
        for (std::int64_t batch : {7, 50}) {
            auto all = batches(filters, batch);
            EXPECT_GT(all.size(), every.size() / (kTables.size() * static_cast<std::size_t>(batch) + mostSharing)) << order;
            for (const auto& calls : all) {
                EXPECT_LE(calls.size(), kTables.size() * static_cast<std::size_t>(batch) + mostSharing) << order;
            }
        }
    }
    filters.sortBy = "duration";
    for (const auto& calls : batches(filters, 50)) EXPECT_LE(calls.size(), 50u);
}

// By another order than the date, each batch follows the last call given, read from each
// table's best rows: no batch reads and sorts every matching call (the whole union's TotalCnt),
// and a batch reads from each table about a batch of rows, not every row up to its place.
TEST(CallExportByAnotherOrder, ReadsEachBatchAfterTheLastCallWithoutTheWholeUnion) {
    TestDatabase t;
    ASSERT_TRUE(t.addCallTable("OfflineCallInfo_1403").ok());
    std::string script = "BEGIN;";
    for (int i = 0; i < 240; ++i) {
        char guid[40];
        std::snprintf(guid, sizeof guid, "00000000-0000-4000-8000-%012d", i);
        // Durations tie in tens, NULL among them; every call is stored once.
        std::string duration = i % 25 == 0 ? "NULL" : std::to_string(i % 10);
        script += "INSERT INTO [" + std::string(i % 3 == 0 ? "OfflineCallInfo" : "OfflineCallInfo_1403") +
                  "] (CallID, GregorianStartSaveDateTime, Duration, CallNumbers, CallerID, CallType) VALUES ('" + guid +
                  "', " + (i % 40 == 0 ? "NULL" : std::to_string(20240318080000 + i % 60)) + ", " + duration + ", '09" +
                  std::to_string(i % 7) + "', '021', 'Incoming_Call');";
    }
    ASSERT_TRUE(t.run(script + "COMMIT;").ok());
    ChannelNameCache names;
    for (const char* order : {"asc", "desc"}) {
        SearchFilters filters;
        filters.sortBy = "duration";
        filters.sortOrder = order;
        auto every = searchTables(t.db(), 1, 0, filters, names);
        ASSERT_TRUE(every.ok());
        ASSERT_EQ(every->calls.size(), 240u);

        db::testing::CountingExecer counted(t.db());
        auto walk = CallExport::start(counted, filters, 20);
        ASSERT_TRUE(walk.ok());
        std::vector<CallRecord> walked;
        for (int batch = 0; batch < 100; ++batch) {
            auto calls = walk->next(counted, names);
            ASSERT_TRUE(calls.ok()) << calls.error().message;
            if (calls->empty()) break;
            EXPECT_LE(calls->size(), 20u) << order;
            walked.insert(walked.end(), calls->begin(), calls->end());
        }
        EXPECT_EQ(dump(walked), dump(every->calls)) << order;
        EXPECT_EQ(counted.count([](const auto& s) { return s.hasColumn("TotalCnt"); }), 0u) << order;
        for (const auto& statement : counted.statements()) {
            if (statement.sql.find("SELECT TOP") == 0) {
                EXPECT_LE(statement.rows, 20u) << order;
            }
        }
    }
}

TEST_F(CallExportWalk, ASearchWithoutCallTablesGivesNothing) {
    CallExport walk(SearchFilters{}, {});
    auto calls = walk.next(db(), names_);
    ASSERT_TRUE(calls.ok());
    EXPECT_TRUE(calls->empty());
}

}  // namespace
}  // namespace vakor::calls
