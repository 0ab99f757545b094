// The embedded engine on real databases built from db/schema.sql, with statements written in
// the SQL Server dialect as the feature modules write them.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <latch>
#include <thread>
#include <vector>

#include "server/core/strings.h"
#include "server/db/testing/test_database.h"
#include "server/db/value_helpers.h"

namespace vakor::db {
namespace {

using testing::TestDatabase;

// Three calls; the middle one is stored twice, as the recorder does when it archives.
constexpr const char* kCalls = R"(
INSERT INTO OfflineCallInfo (CallID, GregorianStartSaveDateTime, Duration, CallNumbers, CallerID, CallType, CardID,
                             ChannelID, RecordServerID, Played, PhoneBookName)
VALUES ('11111111-1111-4111-8111-111111111111', 20240320080000, 30, '09121234567', '101', 'Outgoing_Call', 1, 1, 1, 1, NULL),
       ('22222222-2222-4222-8222-222222222222', 20240320093015, 75, '02188001234', '09351112233', 'Incoming_Call', 1, 2, 1, NULL, 'علی رضایی'),
       ('33333333-3333-4333-8333-333333333333', 20240321170000, 0, NULL, '09190000000', 'Missed_Call', NULL, NULL, 2, 0, NULL);
CREATE TABLE OfflineCallInfo_1403 AS SELECT * FROM OfflineCallInfo WHERE Duration = 75;
)";

// The limit is checked once with an order, where it decides which rows survive, and once in front
// of a selected constant.
TEST(SqliteDatabase, TopLimitsTheRows) {
    TestDatabase test;
    ASSERT_TRUE(test.run(kCalls));
    auto rows = test.db().query("SELECT TOP 2 CallID FROM OfflineCallInfo ORDER BY GregorianStartSaveDateTime DESC");
    ASSERT_TRUE(rows) << rows.error().message;
    ASSERT_EQ(rows->rows.size(), 2u);
    // Descending order puts the latest start, 20240321170000, first, so a limit applied before the
    // sort would lose this call.
    EXPECT_EQ(toString(rows->rows[0][0]), "33333333-3333-4333-8333-333333333333");
    // The first 1 is the limit and the second is the selected constant. The two must not be merged
    // or both dropped when the statement is rewritten.
    auto one = test.db().query("SELECT TOP 1 1 FROM OfflineCallInfo WHERE RecordServerID = @p1", {std::int64_t{2}});
    ASSERT_TRUE(one);
    EXPECT_EQ(one->rows.size(), 1u);
}

// Runs one statement text with changing offsets, as a paged list does, so the cached statement
// must take fresh parameter values on each run.
TEST(SqliteDatabase, OffsetFetchPagesThroughTheRows) {
    TestDatabase test;
    ASSERT_TRUE(test.run(kCalls));
    const std::string sql = "SELECT CallID FROM OfflineCallInfo ORDER BY GregorianStartSaveDateTime "
                            "OFFSET @p1 ROWS FETCH NEXT @p2 ROWS ONLY";
    std::vector<std::string> seen;
    // Offset 0 gives the first two calls and offset 2 gives the third alone. Joined, the pages
    // must hold each call once and in order.
    for (std::int64_t offset = 0; offset < 4; offset += 2) {
        auto rows = test.db().query(sql, {offset, std::int64_t{2}});
        ASSERT_TRUE(rows) << rows.error().message;
        for (const auto& row : rows->rows) seen.push_back(toString(row[0]));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"11111111-1111-4111-8111-111111111111", "22222222-2222-4222-8222-222222222222",
                                              "33333333-3333-4333-8333-333333333333"}));
}

TEST(SqliteDatabase, InsertOutputGivesTheNewGuid) {
    TestDatabase test;
    // OUTPUT sits between the column list and VALUES and makes the insert return a row, so it goes
    // through queryRow and not exec. The id comes from NEWID() inside the statement, so the caller
    // can learn it only from that row.
    auto inserted = test.db().queryRow(
        "INSERT INTO OfflineRecordServers (VF_Id, ServerName, ServerIP, UserName, Password, "
        "OfflineProcessShare, IsActive, iType, THWPath, IsShadow) OUTPUT INSERTED.VF_Id "
        "VALUES (NEWID(), @p1, @p2, @p3, @p4, @p5, @p6, @p7, @p8, @p9)",
        {std::string("REC-09"), std::string(""), std::string(""), std::string(""), std::int64_t{100}, std::int64_t{0},
         std::int64_t{0}, std::string(""), std::int64_t{0}});
    ASSERT_TRUE(inserted) << inserted.error().message;
    ASSERT_EQ(inserted->values.size(), 1u);
    std::string id = guidFromValue(inserted->values.front());
    EXPECT_EQ(id.size(), 36u);
    // Lower case is part of the contract here: comparing the id with its lowered copy fails on a
    // single capital hex digit.
    EXPECT_EQ(id, asciiLower(id));
    // Reading the row back by the returned id proves that OUTPUT gave the stored value and not a
    // second, freshly made GUID.
    auto row = test.db().queryRow("SELECT ServerName, ServerID FROM OfflineRecordServers WHERE VF_Id = @p1",
                                  {GuidParam{id}});
    ASSERT_TRUE(row) << row.error().message;
    EXPECT_EQ(toString(row->get("ServerName")), "REC-09");
    EXPECT_EQ(toInt(row->get("ServerID")), 1);  // assigned by the database
}

TEST(SqliteDatabase, UnknownSqlServerFormFailsLoudlyAndChangesNothing) {
    TestDatabase test;
    ASSERT_TRUE(test.run(kCalls));
    // An unsupported function has to stop the whole statement with its name in the message.
    // Running it with a guessed meaning would overwrite Duration in all three calls.
    auto updated = test.db().exec("UPDATE OfflineCallInfo SET Duration = DATEDIFF(second, 0, GETDATE())");
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error().message, "embedded engine: unsupported SQL Server form: DATEDIFF()");
    auto row = test.db().queryRow("SELECT SUM(Duration) FROM OfflineCallInfo");
    ASSERT_TRUE(row);
    // The durations 30, 75 and 0 still add up to 105, so no row was touched.
    EXPECT_EQ(toInt(row->values[0]), 105);
}

TEST(SqliteDatabase, ParametersByNumber) {
    TestDatabase test;
    ASSERT_TRUE(test.run(kCalls));
    // @p1 appears twice but is given once, so binding has to go by number and not by position.
    // Only the second call matches, through its CallerID 09351112233; its duration of 75 also
    // passes the @p2 test.
    auto rows = test.db().query("SELECT CallID FROM OfflineCallInfo WHERE (CallNumbers LIKE @p1 OR CallerID LIKE @p1) "
                                "AND Duration >= @p2",
                                {std::string("%0935%"), std::int64_t{1}});
    ASSERT_TRUE(rows) << rows.error().message;
    ASSERT_EQ(rows->rows.size(), 1u);
    // Too few parameters must be an error. SQLite by itself reads an unbound parameter as NULL,
    // which would quietly give wrong results.
    auto missing = test.db().query("SELECT @p1, @p2", {std::int64_t{1}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "statement uses @p2 but 1 parameters were given");
    // The longest call lasts 75 seconds, so nothing matches. queryRow reports an empty result as
    // an error, and callers have to tell it from a real failure.
    auto empty = test.db().queryRow("SELECT CallID FROM OfflineCallInfo WHERE Duration > @p1", {std::int64_t{1000}});
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().message, "no rows in result set");
}

TEST(SqliteDatabase, TextComparesWithNumberColumnsAsSqlServerConverts) {
    TestDatabase test;
    ASSERT_TRUE(test.run(kCalls));
    // Dates and times of day travel as text and meet the 14-digit number column.
    auto rows = test.db().query(
        "SELECT CallID FROM OfflineCallInfo WHERE GregorianStartSaveDateTime >= @p1 AND GregorianStartSaveDateTime <= @p2 "
        "AND (CAST(SUBSTRING(CAST(GregorianStartSaveDateTime AS VARCHAR(20)), 9, 6) AS INT) BETWEEN @p3 AND @p4)",
        {std::string("20240320000000"), std::string("20240320235959"), std::string("083000"), std::string("235959")});
    ASSERT_TRUE(rows) << rows.error().message;
    ASSERT_EQ(rows->rows.size(), 1u);
    EXPECT_EQ(toString(rows->rows[0][0]), "22222222-2222-4222-8222-222222222222");
}

TEST(SqliteDatabase, InformationSchemaTablesSeesBaseTablesOnly) {
    TestDatabase test;
    // The view's name differs from the table's only by its ending, so it shows both that views are
    // left out and that names are matched whole.
    ASSERT_TRUE(test.run("CREATE VIEW OfflineCallInfoView AS SELECT * FROM OfflineCallInfo;"));
    EXPECT_TRUE(tableExists(test.db(), "OfflineCallInfo"));
    EXPECT_TRUE(tableExists(test.db(), "offlinecallinfo"));  // the collation ignores case
    EXPECT_TRUE(tableExists(test.db(), "User"));
    EXPECT_FALSE(tableExists(test.db(), "OfflineCallInfoView"));
    EXPECT_FALSE(tableExists(test.db(), "NoSuchTable"));
    // The quotes belong to the name being looked up. Were the name pasted into the statement text,
    // the OR would be true for every row and the table would seem to exist.
    EXPECT_FALSE(tableExists(test.db(), "OfflineCallInfo' OR '1'='1"));
}

TEST(SqliteDatabase, CallTableDiscoveryInNameOrder) {
    TestDatabase test;
    for (const char* name : {"OfflineCallInfo2", "OfflineCallInfo10", "OfflineCallInfo_Archive"}) {
        ASSERT_TRUE(test.addCallTable(name));
    }
    auto rows = test.db().query("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE = 'BASE TABLE' "
                                "AND TABLE_NAME LIKE 'OfflineCallInfo%' ORDER BY TABLE_NAME");
    ASSERT_TRUE(rows) << rows.error().message;
    std::vector<std::string> names;
    for (const auto& row : rows->rows) names.push_back(toString(row[0]));
    // Names sort as text and not by their number: at the first differing character 1 comes before
    // 2, so table 10 precedes table 2, and digits come before the underscore. The plain name is a
    // prefix of the others and comes first.
    EXPECT_EQ(names, (std::vector<std::string>{"OfflineCallInfo", "OfflineCallInfo10", "OfflineCallInfo2",
                                               "OfflineCallInfo_Archive"}));
}

TEST(SqliteDatabase, CallCenterDiscoveryUsesBracketClassAndLen) {
    TestDatabase test;
    ASSERT_TRUE(test.addCallCenterTable("OldCallCenterMessage_2"));
    ASSERT_TRUE(test.addCallCenterTable("CallCenterMessage_3"));
    // These two must stay out of the result: one has a letter where the underscore is required,
    // the other ends before it.
    ASSERT_TRUE(test.run("CREATE TABLE CallCenterMessageX (a INT); CREATE TABLE CallCenterMessage (a INT);"));
    // In LIKE a bare underscore matches any one character, so CallCenterMessageX would get
    // through. The brackets make it a literal underscore, a form SQLite's own LIKE lacks.
    auto rows = test.db().query("SELECT TABLE_NAME, LEN(TABLE_NAME) AS nlen FROM INFORMATION_SCHEMA.TABLES "
                                "WHERE TABLE_TYPE = 'BASE TABLE' AND TABLE_NAME LIKE '%CallCenterMessage[_]%' "
                                "ORDER BY nlen DESC, TABLE_NAME");
    ASSERT_TRUE(rows) << rows.error().message;
    std::vector<std::string> names;
    for (const auto& row : rows->rows) names.push_back(toString(row[0]));
    // The longest name comes first with 22 characters; the other two have 19 each and fall back to
    // name order. CallCenterMessage_1 is not created above: it is there from the start.
    EXPECT_EQ(names, (std::vector<std::string>{"OldCallCenterMessage_2", "CallCenterMessage_1", "CallCenterMessage_3"}));
    EXPECT_EQ(toInt(rows->rows[0][1]), 22);
}

TEST(SqliteDatabase, CallRowsDeduplicatedAndPagedInOneStatement) {
    TestDatabase test;
    ASSERT_TRUE(test.run(kCalls));
    // Builds the SELECT for one call table. The table's name goes in twice, as the source and as
    // the literal tbl, which later decides which copy of a duplicate is kept.
    auto part = [](const std::string& table) {
        // The 14-digit start is cut into pieces and joined again before the cast: 20240320093015
        // becomes 2024-03-20 09:30:15.
        return "SELECT '" + table +
               "' AS tbl, CAST(CONCAT(SUBSTRING(CAST(GregorianStartSaveDateTime AS VARCHAR(20)), 1, 4), '-', "
               "SUBSTRING(CAST(GregorianStartSaveDateTime AS VARCHAR(20)), 5, 2), '-', "
               "SUBSTRING(CAST(GregorianStartSaveDateTime AS VARCHAR(20)), 7, 2), ' ', "
               "SUBSTRING(CAST(GregorianStartSaveDateTime AS VARCHAR(20)), 9, 2), ':', "
               "SUBSTRING(CAST(GregorianStartSaveDateTime AS VARCHAR(20)), 11, 2), ':', "
               "SUBSTRING(CAST(GregorianStartSaveDateTime AS VARCHAR(20)), 13, 2)) AS DATETIME2) AS CallDateTime, "
               "Duration AS DurationSec, ISNULL(CallNumbers, '') AS DialedNumber, ISNULL(CallerID, '') AS CallerID, "
               "CallType, CardID, ChannelID, CallID, ISNULL(Played, 0) AS Played, ISNULL(PhoneBookName, '') AS PhoneBookName "
               "FROM [" + table + "]";
    };
    // The union holds four rows, three calls and the archived copy of one. Copies share start,
    // dialed number and caller, so they fall into one partition and only rn = 1 stays. Ordering by
    // tbl prefers OfflineCallInfo, which sorts before OfflineCallInfo_1403.
    std::string sql = "WITH Combined AS (" + part("OfflineCallInfo") + " UNION ALL " + part("OfflineCallInfo_1403") +
                      "), Deduped AS (SELECT * FROM (SELECT c.*, ROW_NUMBER() OVER (PARTITION BY c.CallDateTime, "
                      "c.DialedNumber, c.CallerID ORDER BY c.tbl) AS rn FROM Combined c) x WHERE rn = 1) "
                      "SELECT COUNT(*) OVER() AS TotalCnt, d.* FROM Deduped d ORDER BY CallDateTime desc\n"
                      "OFFSET @p1 ROWS FETCH NEXT @p2 ROWS ONLY";
    auto rows = test.db().query(sql, {std::int64_t{0}, std::int64_t{2}});
    ASSERT_TRUE(rows) << rows.error().message;
    ASSERT_EQ(rows->rows.size(), 2u);
    // COUNT(*) OVER() is worked out before OFFSET and FETCH cut the page, so each row carries the
    // full total of 3 although the page holds two.
    EXPECT_EQ(toInt(rows->rows[0][rows->columnIndex("TotalCnt")]), 3);
    // With the newest call first, row 1 is the call of 20 March at 09:30:15, the one stored in
    // both tables.
    const Value& start = rows->rows[1][rows->columnIndex("CallDateTime")];
    // The column is an expression with no declared type in any table, so the date-time type has to
    // come from the cast to DATETIME2.
    ASSERT_TRUE(std::holds_alternative<DateTime>(start)) << toString(start);
    EXPECT_EQ(std::get<DateTime>(start), (DateTime{2024, 3, 20, 9, 30, 15, 0}));
    EXPECT_EQ(toString(rows->rows[1][rows->columnIndex("tbl")]), "OfflineCallInfo");
    EXPECT_EQ(toString(rows->rows[1][rows->columnIndex("PhoneBookName")]), "علی رضایی");
    // Played is NULL in the table for this call; the ISNULL in the SELECT turns it into 0.
    EXPECT_EQ(toInt(rows->rows[1][rows->columnIndex("Played")]), 0);
}

TEST(SqliteDatabase, BadDateTextFailsTheConversionAsSqlServerDoes) {
    TestDatabase test;
    // February 2024 has 29 days. The text has the right shape, so only a check of the calendar can
    // refuse it, and a plain CAST must then fail the statement rather than give NULL or roll over
    // to 1 March.
    auto rows = test.db().query("SELECT CAST(@p1 AS DATETIME2) AS d", {std::string("2024-02-30 10:00:00")});
    ASSERT_FALSE(rows);
    EXPECT_NE(rows.error().message.find("Conversion failed"), std::string::npos);
}

TEST(SqliteDatabase, TriedDateConversionGivesNullForBadTextAsSqlServerDoes) {
    TestDatabase test;
    // Besides impossible days and months, these are shapes that cutting up a start number can
    // leave: an empty text gives only the separators, "-- ::", and a number one digit short ends
    // in a single-digit second.
    for (const char* bad : {"2024-02-30 10:00:00", "-- ::", "2024-13-01 00:00:00", "2024-03-18 08:01:0"}) {
        auto row = test.db().queryRow("SELECT TRY_CAST(@p1 AS DATETIME2) AS d", {std::string(bad)});
        ASSERT_TRUE(row) << bad << ": " << row.error().message;
        EXPECT_EQ(row->get("d"), Value(Null{})) << bad;
    }
    // 2024 is a leap year, so 29 February must convert. This guards against a check that turns
    // every date into NULL.
    auto good = test.db().queryRow("SELECT TRY_CAST(@p1 AS DATETIME2) AS d", {std::string("2024-02-29 23:59:59")});
    ASSERT_TRUE(good) << good.error().message;
    EXPECT_EQ(good->get("d"), Value(DateTime{2024, 2, 29, 23, 59, 59, 0}));
}

TEST(SqliteDatabase, DeclaredTypesComeBackTyped) {
    TestDatabase test;
    ASSERT_TRUE(test.run(kCalls));
    ASSERT_TRUE(test.run("INSERT INTO VF_VFCache (CacheKey, LastUpdate) VALUES ('k', '2024-05-06 07:08:09');"));
    auto cache = test.db().queryRow("SELECT * FROM VF_VFCache");
    ASSERT_TRUE(cache);
    // The value was inserted as text, and it is the column's declared type that makes it come back
    // as a DateTime.
    EXPECT_EQ(cache->get("LastUpdate"), Value(DateTime{2024, 5, 6, 7, 8, 9, 0}));
    EXPECT_EQ(guidFromValue(cache->get("VF_Id")).size(), 36u);  // made by the column default
    auto played = test.db().query("SELECT Played FROM OfflineCallInfo ORDER BY GregorianStartSaveDateTime");
    ASSERT_TRUE(played);
    // A BIT column gives real booleans, so the comparison is with true and not with 1. NULL stays
    // NULL and is not read as false.
    EXPECT_EQ(played->rows[0][0], Value(true));
    EXPECT_EQ(played->rows[1][0], Value(Null{}));
    EXPECT_EQ(played->rows[2][0], Value(false));
    // Bare parameters belong to no table column, so no declared type applies to them. The GUID is
    // given in capitals and has to read back in lower case.
    auto bound = test.db().queryRow("SELECT @p1 AS t, @p2 AS b, @p3 AS g", {DateTime{2024, 1, 2, 3, 4, 5, 0}, true,
                                                                            GuidParam{"ABCDEF00-0000-4000-8000-000000000000"}});
    ASSERT_TRUE(bound);
    EXPECT_EQ(toString(bound->get("t")), "2024-01-02 03:04:05");
    EXPECT_EQ(toInt(bound->get("b")), 1);
    EXPECT_EQ(toString(bound->get("g")), "abcdef00-0000-4000-8000-000000000000");
}

TEST(SqliteDatabase, GuidColumnsCompareWithoutCase) {
    TestDatabase test;
    ASSERT_TRUE(test.run(kCalls));
    // exec returns the number of rows changed. The id is passed as a plain string, not a
    // GuidParam, so the match depends on the column's own comparison.
    auto updated = test.db().exec("UPDATE [OfflineCallInfo] SET Played = 1 WHERE CallId = @p1",
                                  {std::string("33333333-3333-4333-8333-333333333333")});
    ASSERT_TRUE(updated);
    EXPECT_EQ(*updated, 1);
    ASSERT_TRUE(test.run("INSERT INTO OfflineCallInfo (CallID) VALUES ('abcdef12-3456-4789-8abc-def012345678');"));
    // The stored id is in lower case and the parameter in capitals. A comparison that minds case
    // would change 0 rows and report no error.
    auto upper = test.db().exec("UPDATE [OfflineCallInfo] SET Played = 0 WHERE CallId = @p1",
                                {std::string("ABCDEF12-3456-4789-8ABC-DEF012345678")});
    ASSERT_TRUE(upper);
    EXPECT_EQ(*upper, 1);
}

TEST(SqliteDatabase, AggregatesWithIsNullOverAUnion) {
    TestDatabase test;
    ASSERT_TRUE(test.run(kCalls));
    // The first 8 digits of the start are the day, which serves as the group key. Both bounds are
    // inclusive, so 20240321235959 takes in the whole second day.
    auto rows = test.db().query(
        "WITH C AS (SELECT SUBSTRING(CAST(GregorianStartSaveDateTime AS VARCHAR(20)),1,8) AS Bucket, CallType, "
        "ChannelID, Duration FROM [OfflineCallInfo] WHERE GregorianStartSaveDateTime >= 20240320000000 AND "
        "GregorianStartSaveDateTime <= 20240321235959) SELECT Bucket, COUNT(*) AS Calls, "
        "ISNULL(SUM(ISNULL(Duration,0)),0) AS Dur FROM C GROUP BY Bucket ORDER BY Bucket");
    ASSERT_TRUE(rows) << rows.error().message;
    ASSERT_EQ(rows->rows.size(), 2u);
    EXPECT_EQ(toString(rows->rows[0][0]), "20240320");
    EXPECT_EQ(toInt(rows->rows[0][1]), 2);
    // 20 March has the calls of 30 and 75 seconds, 105 together. The missed call of 21 March forms
    // the second group.
    EXPECT_EQ(toInt(rows->rows[0][2]), 105);
}

TEST(SqliteDatabase, MaintenanceStatementsRun) {
    TestDatabase test;
    // C++ halves the backslashes, so the stored path is \\OLD\VakorArchive\Calls, with two in
    // front and single ones after.
    ASSERT_TRUE(test.run("INSERT INTO OfflinePath (Path) VALUES ('\\\\OLD\\VakorArchive\\Calls'), ('D:\\Rec');"));
    // The same parameter serves REPLACE and the pattern built by CONCAT, and its backslashes must
    // count as plain characters in both. The WHERE keeps rows without the old prefix out of the
    // count, so D:\Rec is not counted as changed.
    auto replaced = test.db().exec(
        "UPDATE [dbo].[OfflinePath] SET [Path] = REPLACE([Path], @p1, @p2) WHERE [Path] LIKE CONCAT('%', @p1, '%')",
        {std::string("\\\\OLD\\"), std::string("\\\\NEW\\")});
    ASSERT_TRUE(replaced) << replaced.error().message;
    EXPECT_EQ(*replaced, 1);
    auto base = test.db().queryRow("SELECT TOP 1 Path FROM OfflinePath WHERE Path LIKE '\\\\%VakorArchive%'");
    ASSERT_TRUE(base) << base.error().message;
    EXPECT_EQ(toString(base->values[0]), "\\\\NEW\\VakorArchive\\Calls");
    // SQL Server accepts OFFSET only after an ORDER BY, and ordering by (SELECT NULL) satisfies
    // that without choosing an order. Which row is left is therefore open, so only the count is
    // checked: two rows less an offset of one.
    auto browse = test.db().query("SELECT * FROM [OfflinePath] ORDER BY (SELECT NULL) OFFSET @p1 ROWS FETCH NEXT @p2 ROWS ONLY",
                                  {std::int64_t{1}, std::int64_t{50}});
    ASSERT_TRUE(browse) << browse.error().message;
    EXPECT_EQ(browse->rows.size(), 1u);
    // Column names come back in table order and with their declared spelling, as SELECT * gives
    // them.
    EXPECT_EQ(browse->columns, (std::vector<std::string>{"VF_Id", "Path"}));
}

TEST(SqliteDatabase, TransactionRolledBackWhenDestroyed) {
    TestDatabase test;
    {
        auto tx = test.db().begin();
        ASSERT_TRUE(tx) << tx.error().message;
        ASSERT_TRUE((*tx)->exec("INSERT INTO OfflinePath (Path) VALUES (@p1)", {std::string("X:\\gone")}));
        // Read through the transaction itself, which sees its own uncommitted row. This shows the
        // insert took effect before it was undone.
        auto inside = (*tx)->queryRow("SELECT COUNT(*) FROM OfflinePath");
        ASSERT_TRUE(inside);
        EXPECT_EQ(toInt(inside->values[0]), 1);
    }
    // The transaction went out of scope without a commit, and its destructor has to roll back.
    // Otherwise an early return in a caller would leave the write open and block other writers.
    auto after = test.db().queryRow("SELECT COUNT(*) FROM OfflinePath");
    ASSERT_TRUE(after);
    EXPECT_EQ(toInt(after->values[0]), 0);
}

TEST(SqliteDatabase, CommittedTransactionStaysAndIsFinished) {
    TestDatabase test;
    auto tx = test.db().begin();
    ASSERT_TRUE(tx);
    ASSERT_TRUE((*tx)->exec("INSERT INTO OfflinePath (Path) VALUES ('Y:\\kept')"));
    ASSERT_TRUE((*tx)->commit());
    // After commit the handle refuses further statements, so a late one cannot run outside the
    // transaction its caller believes in.
    EXPECT_EQ((*tx)->exec("SELECT 1").error().message, "transaction already finished");
    // A rollback after the commit also reports failure, and the count below shows that it does not
    // take the kept row away.
    EXPECT_FALSE((*tx)->rollback());
    auto after = test.db().queryRow("SELECT COUNT(*) FROM OfflinePath");
    EXPECT_EQ(toInt(after->values[0]), 1);
}

TEST(SqliteDatabase, ReadsGoOnWhileAWriteIsOpen) {
    TestDatabase test;
    ASSERT_TRUE(test.run(kCalls));
    auto tx = test.db().begin();
    ASSERT_TRUE(tx);
    // The delete stays uncommitted while the readers run, so a reader that waited for the writer
    // would hang or time out here.
    ASSERT_TRUE((*tx)->exec("DELETE FROM OfflineCallInfo"));
    std::vector<std::future<std::int64_t>> readers;
    for (int i = 0; i < 6; ++i) {
        readers.push_back(std::async(std::launch::async, [&test] {
            auto row = test.db().queryRow("SELECT COUNT(*) FROM OfflineCallInfo");
            // A failed query gives -1, which can never equal the expected 3, so an error in a
            // reader thread fails the test as well.
            return row ? toInt(row->values[0]) : -1;
        }));
    }
    for (auto& reader : readers) EXPECT_EQ(reader.get(), 3);  // the last committed state
    ASSERT_TRUE((*tx)->commit());
    auto after = test.db().queryRow("SELECT COUNT(*) FROM OfflineCallInfo");
    EXPECT_EQ(toInt(after->values[0]), 0);
}

// What a thread of this process is blocked in, as the kernel names it: "hrtimer_nanosleep" while
// it sleeps for a set time, as the engine's busy wait does between its tries.
std::string waitChannel(pid_t thread) {
    // If the entry cannot be read, for example because the thread has ended, the text stays empty
    // and the caller takes it as not sleeping.
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/wchan");
    std::string text;
    std::getline(in, text);
    return text;
}

TEST(SqliteDatabase, SecondWriterWaitsForTheFirst) {
    TestDatabase test;
    {
        // Two connections in the pool already, so the second writer goes straight to its BEGIN.
        auto a = test.db().begin();
        auto b = std::async(std::launch::async, [&] { return test.db().queryRow("SELECT 1").ok(); });
        // b.get() finishes while a is still open, so the two overlap and cannot share a
        // connection. a is then rolled back at the end of the block, before the real first writer
        // begins.
        ASSERT_TRUE(a && b.get());
    }
    auto first = test.db().begin();
    ASSERT_TRUE(first);
    ASSERT_TRUE((*first)->exec("INSERT INTO OfflinePath (Path) VALUES ('first')"));
    std::atomic<bool> firstDone{false};
    std::atomic<pid_t> secondThread{0};
    std::latch starting(1);
    auto second = std::async(std::launch::async, [&] {
        // The entries under /proc are named by the kernel's thread id, which std::thread::id does
        // not promise to give. It is stored before the latch is released, so the main thread never
        // looks up id 0.
        secondThread = static_cast<pid_t>(::syscall(SYS_gettid));
        starting.count_down();
        // The test relies on begin() taking the write lock at once. If the lock were taken only by
        // the first write, this would return while the first transaction is still open.
        auto tx = test.db().begin();
        if (!tx) return std::string("begin: ") + tx.error().message;
        bool sawFirst = firstDone.load();
        auto row = (*tx)->queryRow("SELECT COUNT(*) FROM OfflinePath");
        if (!(*tx)->exec("INSERT INTO OfflinePath (Path) VALUES ('second')")) return std::string("insert failed");
        if (!(*tx)->commit()) return std::string("commit failed");
        // Seeing one row means the second transaction started from the first one's committed state
        // and not from an older snapshot.
        return std::string(sawFirst && row && toInt(row->values[0]) == 1 ? "ok" : "ran before the first finished");
    });
    starting.wait();
    // The first commits only once the second is waiting for it: asleep in the engine's busy wait,
    // the one place in a BEGIN that sleeps.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool waiting = false;
    // Ends when the second writer is seen asleep, when it finishes too early, or after ten
    // seconds, so a broken wait fails the test instead of hanging it.
    while (!waiting && second.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
        waiting = waitChannel(secondThread).find("nanosleep") != std::string::npos;
        if (!waiting) std::this_thread::yield();
    }
    // This is EXPECT and not ASSERT on purpose. Returning here would destroy second before first,
    // and the future's destructor waits for a thread that is itself waiting for the first writer's
    // lock.
    EXPECT_TRUE(waiting) << "the second writer did not wait for the first";
    // Set before the commit, because the second writer may run the moment the lock is released. In
    // the other order it could read false although it had waited properly.
    firstDone = true;
    ASSERT_TRUE((*first)->commit());
    EXPECT_EQ(second.get(), "ok");
}

TEST(SqliteDatabase, MissingFileFailsAtFirstUseNotCreated) {
    // Opening succeeds although neither the directory nor the file exists, since only the path is
    // worked out. The relative name is joined to exeDir.
    auto db = Database::open(ConnectionSettings{.dataSource = "sqlite:no-such.db", .catalog = "Vakor", .userId = "demo", .exeDir = "/nonexistent-dir"});
    ASSERT_TRUE(db);
    EXPECT_EQ((*db)->backendName(), "sqlite");
    // The first call that needs a connection, and so the first that can notice the missing file.
    // The message must carry the resolved path, which tells an operator where the engine looked.
    Status ping = (*db)->ping();
    ASSERT_FALSE(ping);
    EXPECT_NE(ping.error().message.find("/nonexistent-dir/no-such.db"), std::string::npos) << ping.error().message;
}

}  // namespace
}  // namespace vakor::db

namespace vakor::db {
namespace {

// Counts far enough to outlast a one-second limit many times over.
constexpr const char* kLongCount =
    "WITH c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < @p1) SELECT COUNT(*) AS n FROM c";

// Opens a second handle on the test database's file, with a limit of one second. ASSERT macros
// cannot be used in a function that returns a value, so a failure is recorded and null returned
// for the caller to check.
std::shared_ptr<Database> withOneSecondLimit(const testing::TestDatabase& test) {
    auto db = Database::open(ConnectionSettings{.dataSource = "sqlite:" + test.path(), .catalog = "Vakor",
                                                .userId = "test", .statementTimeout = std::chrono::seconds(1)});
    if (!db) ADD_FAILURE() << db.error().message;
    return db ? *db : nullptr;
}

TEST(SqliteStatementTimeout, AStatementPastItsLimitStopsWithAClearError) {
    testing::TestDatabase test;
    auto db = withOneSecondLimit(test);
    ASSERT_TRUE(db);
    auto started = std::chrono::steady_clock::now();
    // The recursion makes one row per number up to four billion, far more than a second's work, so
    // only the limit can end it.
    auto rows = db->query(kLongCount, {std::int64_t{4000000000}});
    auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error().message, "statement timed out after 1 s");
    // Loose enough for a slow machine, yet it shows that the statement was cut off and did not run
    // to its end.
    EXPECT_LT(took, std::chrono::seconds(5));
    // The connection goes on serving, within its limit.
    auto quick = db->query(kLongCount, {std::int64_t{10}});
    ASSERT_TRUE(quick) << quick.error().message;
    EXPECT_EQ(toInt(quick->rows.at(0).at(0)), 10);
}

TEST(SqliteStatementTimeout, NoLimitLetsALongStatementFinish) {
    testing::TestDatabase test;
    auto db = withOneSecondLimit(test);
    ASSERT_TRUE(db);
    // The count grows until one run outlasts the limit, whatever this machine's speed.
    std::chrono::steady_clock::duration took{};
    // Doubles n until one run takes over 1.5 seconds, clearly past the limit. The bound of 2^34
    // stops the growth on a very fast machine: the last size tried is 10,240,000,000.
    for (std::int64_t n = 2500000; took <= std::chrono::milliseconds(1500) && n < (std::int64_t{1} << 34); n *= 2) {
        auto started = std::chrono::steady_clock::now();
        auto rows = db->query(kLongCount, {n}, TimeLimit::None);
        took = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(rows) << rows.error().message;
        // A full count shows that the statement ran to its end and was not cut short with a
        // partial result.
        EXPECT_EQ(toInt(rows->rows.at(0).at(0)), n);
    }
    EXPECT_GT(took, std::chrono::seconds(1)) << "too quick to show the limit was lifted";
    auto tx = db->begin();
    ASSERT_TRUE(tx);
    // No TimeLimit is passed here, so the handle's one second applies again, also inside a
    // transaction: lifting the limit held only for the calls that asked for it.
    auto inside = (*tx)->query(kLongCount, {std::int64_t{4000000000}});
    ASSERT_FALSE(inside);
    EXPECT_EQ(inside.error().message, "statement timed out after 1 s");
}

}  // namespace
}  // namespace vakor::db
