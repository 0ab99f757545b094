// The call-center statements on a real SQLite database built from the schema: discovery and its
// order, which messages are listed and counted, has_more at the page's edge, and paging through
// every sort key over two tables without a message repeated or lost.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "callcenter/callcenter_store.h"
#include "server/db/testing/test_database.h"
#include "server/db/value_helpers.h"

namespace vakor::callcenter {
namespace {

using db::Param;
using db::testing::TestDatabase;

// One row to insert. The defaults describe a message that is listed: status 1, IsDeleted NULL and
// 30 seconds long. Tests name only the fields they care about, and designated initializers must
// follow the order of declaration here.
struct StoredMessage {
    std::string table = "CallCenterMessage_1";
    std::int64_t messageId = 1;
    std::int64_t startDate = 20240320;
    // 08:30:00 as a number, HHmmss without its leading zero.
    std::int64_t startTime = 83000;
    std::int64_t direction = 0;
    std::int64_t duration = 30;
    // Status and deleted are parameters rather than integers so that a test can store NULL in
    // them.
    Param status = std::int64_t{1};
    Param deleted = db::Null{};
    std::string comment;  // tells the rows apart in the tests
};

// Inserts one message, with fixed values for the columns no test varies through StoredMessage. The
// values below must stay in the order of @p1 to @p8, which is not the order of the struct's
// fields: status is second and deleted last.
void store(TestDatabase& t, const StoredMessage& m) {
    auto done = t.db().exec("INSERT INTO " + db::bracketName(m.table) +
                                " (MessageID, Co, RawMessage, Status, StartDate, StartTime, Ext, Direction, CallNumber, "
                                "CallerID, Ring, Duration, IsInternal, IsTransfer, IsNotAnswer, RelatedID, Pals, "
                                "Comment, IsDeleted) VALUES (@p1, '07', 'raw', @p2, @p3, @p4, '101', @p5, "
                                "'09121234567', '02188001200', 2, @p6, 0, 0, 0, 0, 0, @p7, @p8)",
                            {m.messageId, m.status, m.startDate, m.startTime, m.direction, m.duration, m.comment,
                             m.deleted});
    // A failed assertion leaves this helper only; the calling test is marked as failed but runs
    // on.
    ASSERT_TRUE(done.ok()) << done.error().message;
}

// Reduces messages to their comments in the order given, so that a test can compare a whole page
// with a short list.
std::vector<std::string> comments(const std::vector<CallCenterMessage>& messages) {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.comment);
    return out;
}

// Uses an expectation because a fatal assertion cannot be used in a function that returns a value.
// After a failure the list is empty, so the caller's own checks fail as well instead of reading a
// missing result.
std::vector<std::string> tablesOf(TestDatabase& t) {
    auto tables = discoverCallCenterTables(t.db());
    EXPECT_TRUE(tables.ok()) << tables.error().message;
    return tables.ok() ? *tables : std::vector<std::string>{};
}

TEST(DiscoverCallCenterTables, FindsTheWordAnywhereLongestNamesFirst) {
    TestDatabase t;
    // The database already has CallCenterMessage_1, which is why it is expected below without
    // being added here.
    for (const char* name : {"CallCenterMessage_2", "CallCenterMessage_10", "OldCallCenterMessage_2"}) {
        ASSERT_TRUE(t.addCallCenterTable(name).ok());
    }
    // Not message tables: no underscore after the word, and a view.
    ASSERT_TRUE(t.run("CREATE TABLE CallCenterMessages (MessageID INT);"
                      "CREATE TABLE CallCenterMessage (MessageID INT);"
                      "CREATE VIEW CallCenterMessage_View AS SELECT * FROM CallCenterMessage_1;")
                    .ok());
    // By length: 22 characters, then 20, then two names of 19. Those two tie and come in the order
    // of their names, _1 before _2.
    EXPECT_EQ(tablesOf(t), (std::vector<std::string>{"OldCallCenterMessage_2", "CallCenterMessage_10",
                                                     "CallCenterMessage_1", "CallCenterMessage_2"}));

    ASSERT_TRUE(t.run("DROP VIEW CallCenterMessage_View; DROP TABLE CallCenterMessage_1; DROP TABLE "
                      "CallCenterMessage_2; DROP TABLE CallCenterMessage_10; DROP TABLE OldCallCenterMessage_2;")
                    .ok());
    // The two tables without an underscore are still there. Finding no message table gives an
    // empty list and not an error, which tablesOf would report.
    EXPECT_TRUE(tablesOf(t).empty());
}

TEST(Listing, OnlyValidNotDeletedMessagesAreListedAndCounted) {
    TestDatabase t;
    ASSERT_TRUE(t.addCallCenterTable("CallCenterMessage_2").ok());
    struct Row {
        const char* table;
        Param status, deleted;
        const char* comment;
    };
    // Only status 1 together with a deleted mark of NULL or 0 should pass, which leaves three of
    // the eight rows. The others each break one of the two conditions, with values beyond 0 and 1
    // and a NULL status among them.
    const Row rows[] = {
        {"CallCenterMessage_1", std::int64_t{1}, db::Null{}, "valid, deleted NULL"},
        {"CallCenterMessage_1", std::int64_t{1}, std::int64_t{0}, "valid, deleted 0"},
        {"CallCenterMessage_1", std::int64_t{1}, std::int64_t{1}, "deleted"},
        {"CallCenterMessage_1", std::int64_t{0}, std::int64_t{0}, "status 0"},
        {"CallCenterMessage_2", std::int64_t{2}, db::Null{}, "status 2"},
        {"CallCenterMessage_2", db::Null{}, db::Null{}, "status NULL"},
        {"CallCenterMessage_2", std::int64_t{1}, std::int64_t{2}, "deleted 2"},
        {"CallCenterMessage_2", std::int64_t{1}, db::Null{}, "valid in the second table"},
    };
    std::int64_t id = 0;
    for (const auto& r : rows) store(t, {.table = r.table, .messageId = ++id, .status = r.status, .deleted = r.deleted, .comment = r.comment});

    auto tables = tablesOf(t);
    auto page = queryCCPage(t.db(), tables, listingWhere(), ccSort("date", "desc"), {1, 50});
    ASSERT_TRUE(page.ok()) << page.error().message;
    std::set<std::string> listed;
    // Collected into a set because this test is about which messages appear, not about their
    // order.
    for (const auto& c : comments(page->scanned.messages)) listed.insert(c);
    EXPECT_EQ(listed, (std::set<std::string>{"valid, deleted NULL", "valid, deleted 0", "valid in the second table"}));
    // No filters are passed and the total is still 3, so the count must apply the conditions on
    // status and deletion by itself.
    EXPECT_EQ(*queryCCTotal(t.db(), tables, {}), 3);
    EXPECT_EQ(countCCMessages(t.db(), tables), 3);
    EXPECT_EQ(countCCMessages(t.db(), {"CallCenterMessage_2"}), 1);
    // The search's base conditions are the listing's.
    EXPECT_EQ(*queryCCTotal(t.db(), tables, buildCCFilters({})), 3);
    // The built statements are run directly as well; the count is read from the first column of
    // the single row.
    db::Statement count = buildCCCountStatement(tables, buildCCWhere({}));
    EXPECT_EQ(db::toInt(t.db().queryRow(count.sql, count.params)->values[0]), 3);
    count = buildCCTableCountStatement("CallCenterMessage_2");
    EXPECT_EQ(db::toInt(t.db().queryRow(count.sql, count.params)->values[0]), 1);
    // A table that does not exist adds nothing to the count and fails the page.
    EXPECT_EQ(countCCMessages(t.db(), {"CallCenterMessage_1", "CallCenterMessage_Missing"}), 2);
    EXPECT_FALSE(queryCCPage(t.db(), {"CallCenterMessage_Missing"}, listingWhere(), ccSort("date", "desc"), {1, 50}).ok());
}

TEST(Listing, HasMoreOnlyWhenMoreThanAPageMatchesOverBothTables) {
    const std::int64_t perPage = 6;
    // Exactly one page and one message more: the two sizes between which has_more has to change.
    for (std::int64_t stored : {perPage, perPage + 1}) {
        TestDatabase t;
        ASSERT_TRUE(t.addCallCenterTable("CallCenterMessage_2").ok());
        for (std::int64_t i = 0; i < stored; ++i) {
            // Odd numbers go to the second table, so a page must be merged from both. The start
            // time grows with the number, which makes the last message stored the newest.
            store(t, {.table = i % 2 ? "CallCenterMessage_2" : "CallCenterMessage_1", .messageId = i,
                      .startTime = 80000 + i, .comment = std::to_string(i)});
        }
        auto tables = tablesOf(t);
        auto page = queryCCPage(t.db(), tables, listingWhere(), ccSort("date", "desc"), {1, perPage});
        ASSERT_TRUE(page.ok()) << page.error().message;
        EXPECT_EQ(page->scanned.messages.size(), static_cast<std::size_t>(perPage)) << stored;
        // With 6 stored the first page is full yet nothing follows; with 7 one message remains. A
        // full page alone must not set the flag.
        EXPECT_EQ(page->hasMore, stored > perPage) << stored;
        EXPECT_EQ(page->scanned.messages.front().comment, std::to_string(stored - 1)) << "newest first";
        auto second = queryCCPage(t.db(), tables, listingWhere(), ccSort("date", "desc"), {2, perPage});
        ASSERT_TRUE(second.ok());
        // None for 6 stored messages and one for 7. A page past the end is an empty success, not
        // an error.
        EXPECT_EQ(second->scanned.messages.size(), static_cast<std::size_t>(stored - perPage));
        EXPECT_FALSE(second->hasMore);
    }
}

// Messages that tie on every sort column: many on one date and second, equal durations and
// directions, and each message id in both tables.
class StablePaging : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(t.addCallCenterTable("CallCenterMessage_2").ok());
        int n = 0;
        for (std::int64_t table = 0; table < 2; ++table) {
            // Date, time and duration repeat every 2, 3 and 4 messages, so messages 0 and 12 of a
            // table agree in all of them and differ only in id. With 23 messages in each table the
            // comments run from #0 to #45.
            for (std::int64_t i = 0; i < 23; ++i) {
                StoredMessage m{.table = table ? "CallCenterMessage_2" : "CallCenterMessage_1", .messageId = i,
                                .startDate = 20240320 + i % 2, .startTime = 90000 + (i % 3) * 100,
                                .direction = i % 2, .duration = (i % 4) * 10, .comment = "#" + std::to_string(n++)};
                store(t, m);
                // The expected order is worked out from this copy, with 0 or 1 as the table's
                // place. That place holds only while discovery lists CallCenterMessage_1 first,
                // which the test asserts.
                stored.push_back({m, table});
            }
        }
        tables = tablesOf(t);
    }

    // The comments in the order the sort defines, worked out here: the sort column, then the
    // start, the message id and the table's place among the discovered ones.
    std::vector<std::string> expectedOrder(const std::string& sortBy, bool ascending) const {
        // Vectors compare element by element from the front, so the first entry is the sort column
        // and each later one only settles ties.
        auto key = [&](const std::pair<StoredMessage, std::int64_t>& s) {
            const StoredMessage& m = s.first;
            std::int64_t primary = sortBy == "time"        ? m.startTime
                                   : sortBy == "direction" ? m.direction
                                   : sortBy == "duration"  ? m.duration
                                                           : m.startDate;
            // Time is already the first entry here, so the date follows it directly. For a sort by
            // date the general key below holds the date twice, which changes nothing.
            if (sortBy == "time") return std::vector<std::int64_t>{primary, m.startDate, m.messageId, s.second};
            return std::vector<std::int64_t>{primary, m.startDate, m.startTime, m.messageId, s.second};
        };
        auto sorted = stored;
        std::sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
            // Descending reverses the whole key and not just the sort column: of two messages with
            // equal columns, the higher id comes first, and then the second table. Id and place
            // together are unique, so no ties are left for std::sort to arrange freely.
            return ascending ? key(a) < key(b) : key(b) < key(a);
        });
        std::vector<std::string> order;
        for (const auto& s : sorted) order.push_back(s.first.comment);
        return order;
    }

    TestDatabase t;
    std::vector<std::pair<StoredMessage, std::int64_t>> stored;  // with the table's place
    std::vector<std::string> tables;
};

TEST_F(StablePaging, EverySortShowsEveryMessageOnceAcrossPagesInTheOrderOfTheWholeList) {
    // 46 messages in pages of 5 make nine full pages and a tenth with one message, so page borders
    // fall inside groups of equal sort values.
    const std::int64_t perPage = 5;
    ASSERT_EQ(tables, (std::vector<std::string>{"CallCenterMessage_1", "CallCenterMessage_2"}));
    for (const char* sortBy : {"date", "time", "direction", "duration"}) {
        for (const char* direction : {"asc", "desc"}) {
            std::string label = std::string(sortBy) + " " + direction;
            CCSort sort = ccSort(sortBy, direction);
            std::vector<std::string> paged;
            bool more = true;
            // Follows hasMore as a client would: a flag that turns false too early loses messages,
            // which the comparison below shows.
            for (std::int64_t number = 1; more; ++number) {
                auto page = queryCCPage(t.db(), tables, listingWhere(), sort, {number, perPage});
                ASSERT_TRUE(page.ok()) << label << ": " << page.error().message;
                for (const auto& c : comments(page->scanned.messages)) paged.push_back(c);
                more = page->hasMore;
                // Ends the loop if hasMore never turns false; ten pages are enough for the whole
                // list.
                ASSERT_LE(number, 10) << label;
            }
            EXPECT_EQ(paged, expectedOrder(sortBy, sort.ascending)) << label;
            // Counts distinct comments, so a message shown twice in place of another is reported
            // as such.
            EXPECT_EQ(std::set<std::string>(paged.begin(), paged.end()).size(), 46u) << label;
        }
    }
}

TEST(Listing, ADiscoveredNameWithABracketOrASpaceIsQuotedAndRead) {
    TestDatabase t;
    // Copies the columns of the existing table without its rows, as WHERE 0 matches none. The ]
    // matters because it is the character that closes a bracketed name: wrapping the name in
    // brackets alone would end it too early.
    ASSERT_TRUE(t.run("CREATE TABLE \"Old CallCenterMessage_x]y\" AS SELECT * FROM CallCenterMessage_1 WHERE 0;").ok());
    store(t, {.table = "Old CallCenterMessage_x]y", .comment = "odd"});
    store(t, {.comment = "plain"});
    auto tables = tablesOf(t);
    // The odd name is the longer one and therefore comes first.
    ASSERT_EQ(tables, (std::vector<std::string>{"Old CallCenterMessage_x]y", "CallCenterMessage_1"}));
    auto page = queryCCPage(t.db(), tables, listingWhere(), ccSort("date", "desc"), {1, 50});
    ASSERT_TRUE(page.ok()) << page.error().message;
    EXPECT_EQ(page->scanned.messages.size(), 2u);
    EXPECT_EQ(*queryCCTotal(t.db(), tables, {}), 2);
    EXPECT_EQ(countCCMessages(t.db(), tables), 2);
}

TEST(Search, TextBoundsCompareWithTheNumberColumnsAndTheBoxLimitsToNotAnswered) {
    TestDatabase t;
    struct Row {
        std::int64_t date, time;
        bool notAnswered;
        const char* comment;
    };
    // The times sit on the edges of the searches below: the second before the first day, five
    // seconds into it, the last second of minute 09:15 and the first of 09:16, and midnight after
    // the last day.
    const Row rows[] = {
        {20240304, 235959, false, "day before"}, {20240305, 5, false, "first second"},
        {20240305, 83000, true, "08:30"},        {20240305, 91559, false, "09:15:59"},
        {20240305, 91600, true, "09:16"},        {20240306, 90000, true, "last day"},
        {20240307, 0, false, "day after"},
    };
    std::int64_t id = 0;
    for (const auto& r : rows) {
        store(t, {.messageId = ++id, .startDate = r.date, .startTime = r.time, .comment = r.comment});
        if (r.notAnswered) {
            // store writes 0 into IsNotAnswer, so the mark is set afterwards. The ids are unique
            // in this test, so one row changes.
            ASSERT_TRUE(t.db().exec("UPDATE CallCenterMessage_1 SET IsNotAnswer = 1 WHERE MessageID = @p1", {id}).ok());
        }
    }
    // Runs a search oldest first and returns the comments; a failed query is reported and gives an
    // empty list.
    auto search = [&](const CCSearchRequest& request) {
        auto page = queryCCPage(t.db(), {"CallCenterMessage_1"}, buildCCWhere(request), ccSort("date", "asc"), {1, 50});
        EXPECT_TRUE(page.ok()) << page.error().message;
        return page.ok() ? comments(page->scanned.messages) : std::vector<std::string>{};
    };
    CCSearchRequest days;
    days.dateFrom = "2024-03-05";
    days.dateTo = "2024-03-06";
    // Both days count in full, from 00:00:05 on the first to 09:00 on the last.
    EXPECT_EQ(search(days), (std::vector<std::string>{"first second", "08:30", "09:15:59", "09:16", "last day"}));
    CCSearchRequest times = days;
    times.fromTime = "08:30";
    times.toTime = "09:15";
    // The times limit each day by itself. As one span from the 5th at 08:30 to the 6th at 09:15
    // the search would include 09:16 on the 5th. The upper bound covers its whole minute, so
    // 09:15:59 is in.
    EXPECT_EQ(search(times), (std::vector<std::string>{"08:30", "09:15:59", "last day"}));
    times.notAnswered = true;
    // The box narrows the search further: 09:15:59 lies within the times but is not marked as
    // unanswered.
    EXPECT_EQ(search(times), (std::vector<std::string>{"08:30", "last day"}));
}

// The kept total against a fresh count as messages arrive: on the newest day, late into an older
// day, without a date, and after an administrator's change forgotten explicitly.
TEST(KeptTotal, EqualsAFreshCountAsMessagesArriveOnEitherSideOfTheBoundary) {
    TestDatabase t;
    ASSERT_TRUE(t.addCallCenterTable("CallCenterMessage_2").ok());
    std::int64_t id = 0;
    store(t, {.messageId = ++id, .startDate = 20240318, .comment = "kept"});
    store(t, {.table = "CallCenterMessage_2", .messageId = ++id, .startDate = 20240319, .comment = "kept"});
    store(t, {.messageId = ++id, .startDate = 20240320, .comment = "kept"});
    auto tables = tablesOf(t);
    CCSearchRequest searched;
    // The stored default of 30 seconds passes this bound and the later message of 5 seconds does
    // not, so the filtered and unfiltered totals differ from that step on.
    searched.minDuration = "20";
    // Lives through all the steps, so each one starts from what the steps before it left behind. A
    // new object per step would only compare one fresh count with another.
    db::KeptTotals kept;

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // The order matters: every step changes the same database further, and the final total depends
    // on all of them.
    const Step steps[] = {
        {"first count", [] {}},
        {"again, nothing changed", [] {}},
        {"a message of the newest day", [&] { store(t, {.messageId = ++id, .startDate = 20240320, .comment = "kept"}); }},
        {"a message of a new day", [&] { store(t, {.table = "CallCenterMessage_2", .messageId = ++id, .startDate = 20240321, .comment = "kept"}); }},
        {"a message written late into an older day", [&] { store(t, {.messageId = ++id, .startDate = 20240301, .comment = "kept"}); }},
        {"a message without a date", [&] { store(t, {.messageId = ++id, .startDate = 0, .comment = "kept"}); ASSERT_TRUE(t.db().exec("UPDATE CallCenterMessage_1 SET StartDate = NULL WHERE StartDate = 0").ok()); }},
        {"a message too short for the search", [&] { store(t, {.messageId = ++id, .startDate = 20240321, .duration = 5, .comment = "kept"}); }},
        {"an older message marked deleted, then the kept totals forgotten",
         [&] {
             // Only the first message stored has this date. Its row was counted long before, and
             // no new message arrives with the change.
             ASSERT_TRUE(t.db().exec("UPDATE CallCenterMessage_1 SET IsDeleted = 1 WHERE StartDate = 20240318").ok());
             // Takes no argument, so it is not aimed at the kept object of this test in
             // particular.
             db::forgetEveryKeptTotal();
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // Both filters use the same kept object, so their totals have to be held apart: after the
        // short message they are 8 and 7.
        for (const auto& filters : {db::WhereClause{}, buildCCFilters(searched)}) {
            // Counted from the tables at the same state as the kept total, with nothing stored
            // between the two calls.
            auto fresh = queryCCTotal(t.db(), tables, filters);
            auto total = keptCCTotal(kept, t.db(), tables, filters);
            ASSERT_TRUE(fresh.ok() && total.ok());
            EXPECT_EQ(*total, *fresh);
        }
    }
    // Three messages at the start and five added make eight; the one marked deleted brings it to
    // 7. The fixed number guards against both counts being wrong in the same way.
    EXPECT_EQ(*keptCCTotal(kept, t.db(), tables, {}), 7);
}

}  // namespace
}  // namespace vakor::callcenter
