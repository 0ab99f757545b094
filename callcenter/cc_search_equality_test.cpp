// The page statement as the server runs it (each table read only up to the page's end) against
// the page statement over the whole union, on generated messages in three tables with many ties,
// invalid and deleted rows and NULL columns: every filter, every sort key in both directions, and
// pages from the first to past the last give the same messages, and the sum of the tables' counts
// is the count of the union.
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "callcenter/callcenter_store.h"
#include "server/db/testing/test_database.h"
#include "server/db/value_helpers.h"

namespace vakor::callcenter {
namespace {

using db::testing::TestDatabase;

const std::vector<std::string> kTables = {"CallCenterMessage_1", "CallCenterMessage_2", "OldCallCenterMessage_3"};
// The text NULL becomes the SQL NULL through quoted(), while the empty entry becomes the empty
// string '', so missing and blank numbers both occur.
const char* const kNumbers[] = {"09121234567", "09127654321", "02188001200", "4412", "", "NULL"};
const char* const kExtensions[] = {"101", "102", "110", "205", "NULL"};

std::string quoted(const std::string& text) { return text == "NULL" ? text : "'" + text + "'"; }

// About 2400 rows over five days, most of them in a few minutes of each hour.
void generateMessages(TestDatabase& t) {
    // Starts at 1 because the first table must already stand in the test database: rows go into it
    // below without its being added here.
    for (std::size_t i = 1; i < kTables.size(); ++i) ASSERT_TRUE(t.addCallCenterTable(kTables[i]).ok());
    // The fixed seed repeats the same draws from run to run, so a failing page can be looked at
    // again.
    std::mt19937 random(20240320);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string script = "BEGIN;";
    std::vector<int> ids(kTables.size(), 0);
    for (int n = 0; n < 2400; ++n) {
        // The second draw happens only when the first gives 6 or more: about 60% of the rows go to
        // the first table, 32% (0.4 x 0.8) to the second and 8% to the third.
        std::size_t table = static_cast<std::size_t>(pick(10) < 6 ? 0 : pick(10) < 8 ? 1 : 2);
        int date = 20240318 + pick(5);
        // HHMMSS as a number: draws 1, 2 and 1 give 90201, which is 09:02:01. Only 60 times a day
        // are possible, 300 over the five days, so about eight rows share each start.
        int time = (8 + pick(10)) * 10000 + pick(3) * 100 + pick(2);
        int status = pick(10) < 8 ? 1 : pick(3);
        std::string deleted = pick(10) == 0 ? "1" : pick(2) ? "0" : "NULL";
        // Message ids count up in each table; the same id stands in every table.
        int id = ++ids[table];
        // Six values from 0 to 150 in steps of 30, so a sort by duration meets long runs of ties.
        std::string duration = pick(50) == 0 ? "NULL" : std::to_string(pick(6) * 30);
        std::string notAnswered = pick(3) == 0 ? "1" : pick(2) ? "0" : "NULL";
        script += "INSERT INTO [" + kTables[table] +
                  "] (MessageID, Co, RawMessage, Status, StartDate, StartTime, Ext, Direction, CallNumber, CallerID, "
                  "Ring, Duration, IsInternal, IsTransfer, IsNotAnswer, RelatedID, Pals, Comment, IsDeleted) VALUES (" +
                  std::to_string(id) + ", '0" + std::to_string(1 + pick(6)) + "', 'raw', " + std::to_string(status) +
                  ", " + std::to_string(date) + ", " + std::to_string(time) + ", " + quoted(kExtensions[pick(5)]) +
                  ", " + std::to_string(pick(2)) + ", " + quoted(kNumbers[pick(6)]) + ", " +
                  quoted(kNumbers[pick(6)]) + ", 1, " + duration + ", 0, 0, " + notAnswered + ", 0, 0, '" +
                  std::to_string(n) + "', " + deleted + ");";
    }
    ASSERT_TRUE(t.run(script + "COMMIT;").ok());
}

struct NamedRequest {
    const char* name;
    CCSearchRequest request;
};

std::vector<NamedRequest> requestCases() {
    std::vector<NamedRequest> cases;
    auto add = [&](const char* name, auto change) {
        CCSearchRequest r;
        change(r);
        cases.push_back({name, r});
    };
    add("none", [](CCSearchRequest&) {});
    add("phone", [](CCSearchRequest& r) { r.phone = "12"; });
    // Both ends are the third of the five generated days, so the range has to take in its own
    // bounds to find rows.
    add("one day", [](CCSearchRequest& r) { r.dateFrom = r.dateTo = "2024-03-20"; });
    add("time of day", [](CCSearchRequest& r) {
        r.fromTime = "09:00";
        r.toTime = "11:30";
    });
    add("direction", [](CCSearchRequest& r) { r.direction = "1"; });
    add("durations", [](CCSearchRequest& r) {
        r.minDuration = "30";
        r.maxDuration = "90";
    });
    add("ext and not answered", [](CCSearchRequest& r) {
        // Matches 101, 102 and 110 of the generated extensions, but not 205 or NULL.
        r.ext = "10";
        r.notAnswered = true;
    });
    add("nothing matches", [](CCSearchRequest& r) { r.phone = "no such number"; });
    return cases;
}

// One line per message: compact JSON escapes line breaks inside text, so the line breaks can be
// counted as messages.
std::string dump(const std::vector<CallCenterMessage>& messages) {
    std::string text;
    for (const auto& m : messages) text += toJson(m).dump() + "\n";
    return text;
}

class PerTableReading : public ::testing::Test {
protected:
    void SetUp() override {
        generateMessages(t);
        auto discovered = discoverCallCenterTables(t.db());
        ASSERT_TRUE(discovered.ok());
        tables = *discovered;
    }

    // The messages of the union statement, and whether it had a row more than the page.
    std::pair<std::string, bool> unionPage(const db::WhereClause& where, const CCSort& sort, const web::Page& page) {
        db::Statement statement = buildCCPageStatement(tables, where, sort, page, PageReading::Union);
        auto rows = t.db().query(statement.sql, statement.params);
        EXPECT_TRUE(rows.ok()) << rows.error().message;
        if (!rows.ok()) return {};
        auto messages = scanCCMessages(*rows, page.perPage).messages;
        // A row beyond the page only tells that a next page exists: 41 messages for a page of 40
        // give true, and the extra one is cut off.
        bool more = static_cast<std::int64_t>(messages.size()) > page.perPage;
        if (more) messages.resize(static_cast<std::size_t>(page.perPage));
        return {dump(messages), more};
    }

    void expectSamePages(const CCSearchRequest& request, const CCSort& sort, const std::string& label) {
        const std::int64_t perPage = 40;
        db::WhereClause where = buildCCWhere(request);
        // The total is built from the filters alone and the count below from the where clause; the
        // two must agree.
        auto total = queryCCTotal(t.db(), tables, buildCCFilters(request));
        ASSERT_TRUE(total.ok()) << label << ": " << total.error().message;
        db::Statement count = buildCCCountStatement(tables, where);
        auto counted = t.db().queryRow(count.sql, count.params);
        ASSERT_TRUE(counted.ok()) << label << ": " << counted.error().message;
        EXPECT_EQ(*total, db::toInt(counted->values[0])) << label;
        // The total is the number of rows the union lists.
        auto all = unionPage(where, sort, {1, *total + 10});
        // The page is ten rows larger than the total, so a total that is too small shows up as
        // extra lines.
        EXPECT_EQ(static_cast<std::int64_t>(std::count(all.first.begin(), all.first.end(), '\n')), *total) << label;

        // Rounded up: 95 messages at 40 a page give (95 + 39) / 40 = 3 pages.
        std::int64_t last = (*total + perPage - 1) / perPage;
        // The set drops repeats when there are few pages: with last = 3 it holds 1, 2, 3 and 4.
        // With no matches last is 0, and 0 and -1 are skipped below.
        for (std::int64_t number : std::set<std::int64_t>{1, 2, 3, last / 2, last - 1, last, last + 1}) {
            if (number < 1) continue;
            auto expected = unionPage(where, sort, {number, perPage});
            auto actual = queryCCPage(t.db(), tables, where, sort, {number, perPage});
            ASSERT_TRUE(actual.ok()) << label << ": " << actual.error().message;
            // The text is compared whole, so messages that tie on the sort key must also come in
            // the same order.
            EXPECT_EQ(dump(actual->scanned.messages), expected.first) << label << " page " << number;
            EXPECT_EQ(actual->hasMore, expected.second) << label << " page " << number;
        }
    }

    TestDatabase t;
    std::vector<std::string> tables;
};

TEST_F(PerTableReading, GivesTheUnionsMessagesForEveryFilterSortAndPage) {
    for (const auto& c : requestCases()) {
        for (const char* sortBy : {"date", "time", "direction", "duration"}) {
            for (const char* direction : {"desc", "asc"}) {
                expectSamePages(c.request, ccSort(sortBy, direction),
                                std::string(c.name) + " by " + sortBy + " " + direction);
            }
        }
    }
}

TEST_F(PerTableReading, TheListingGivesTheUnionsMessagesAndTheCountRouteItsTotal) {
    CCSort sort = ccSort("date", "desc");
    auto total = queryCCTotal(t.db(), tables, {});
    ASSERT_TRUE(total.ok());
    // More than 1500 keeps page 30 at 50 rows a page (rows 1451 to 1500) full, with rows still
    // after it.
    EXPECT_GT(*total, 1500);
    EXPECT_EQ(countCCMessages(t.db(), tables), *total);
    for (std::int64_t number : {1, 7, 30}) {
        auto actual = queryCCPage(t.db(), tables, listingWhere(), sort, {number, 50});
        ASSERT_TRUE(actual.ok());
        EXPECT_EQ(dump(actual->scanned.messages), unionPage(listingWhere(), sort, {number, 50}).first) << number;
    }
}

}  // namespace
}  // namespace vakor::callcenter
