// The ODBC backend over a second real driver, Debian's SQLite ODBC driver: binding, reading,
// row counts and the driver's error texts, on a database built from the schema.
#include <gtest/gtest.h>

#include "server/db/odbc/odbc_database.h"
#include "server/db/testing/test_database.h"
#include "server/db/value_helpers.h"

namespace vakor::db {
namespace {

// Gives each test its own database file with an empty Sample table, opened through the driver by
// connection string. Sample has one column for each kind of value under test, so a test fills only
// Id and the column it needs.
class SqliteOdbc : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = odbc::openWithConnectionString("DRIVER={SQLite3};Database=" + files_.path() + ";", PoolLimits{},
                                             std::chrono::seconds(30));
        auto made = db_->exec("CREATE TABLE Sample (Id INTEGER, Big BIGINT, Flag BIT, At DATETIME, Txt NVARCHAR(4000))");
        ASSERT_TRUE(made) << made.error().message;
    }

    // Declared before db_ because members are destroyed in reverse order: the fixture lets go of
    // its database before the object that owns the file goes away.
    testing::TestDatabase files_;
    std::shared_ptr<Database> db_;
};

TEST_F(SqliteOdbc, ValuesGoInAndComeBackUnchanged) {
    // Each pass adds 22 bytes, so the loop stops at 9,020 bytes, or 4,920 UTF-16 units. That is
    // beyond 8 KB and also beyond the 4,000 units of a sized NVARCHAR.
    std::string longText;
    while (longText.size() <= 9000) longText += "پیام طولانی ";
    struct Case {
        const char* name;
        const char* column;
        Param given;
        Value expected;
    };
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; a trip through
    // floating point would bring back ...992. Empty text and NULL are separate cases because they
    // must not turn into each other.
    const std::vector<Case> cases = {
        {"Persian text", "Txt", std::string("سلام، دنیا"), std::string("سلام، دنیا")},
        {"text over 8 KB", "Txt", longText, longText},
        {"empty text", "Txt", std::string(), std::string()},
        {"NULL", "Txt", Null{}, Null{}},
        {"bigint past a double's precision", "Big", std::int64_t{9007199254740993}, std::int64_t{9007199254740993}},
        {"negative bigint", "Big", std::int64_t{-42}, std::int64_t{-42}},
        {"bit", "Flag", true, true},
        {"date-time", "At", DateTime{2024, 3, 20, 8, 30, 15, 0}, DateTime{2024, 3, 20, 8, 30, 15, 0}},
    };
    std::int64_t id = 0;
    for (const auto& c : cases) {
        // A new Id for each case means the SELECT below can find only the row just inserted.
        ++id;
        // A column name cannot be a parameter, so it is joined into the text; the value itself is
        // still bound.
        auto inserted = db_->exec("INSERT INTO Sample (Id, " + std::string(c.column) + ") VALUES (@p1, @p2)", {id, c.given});
        ASSERT_TRUE(inserted) << c.name << ": " << inserted.error().message;
        EXPECT_EQ(*inserted, 1) << c.name;
        auto row = db_->queryRow("SELECT " + std::string(c.column) + " FROM Sample WHERE Id = @p1", {id});
        ASSERT_TRUE(row) << c.name << ": " << row.error().message;
        EXPECT_EQ(row->values.at(0), c.expected) << c.name;
    }
}

TEST_F(SqliteOdbc, AParameterUsedTwiceAndRowCounts) {
    for (std::int64_t id : {1, 2, 3}) ASSERT_TRUE(db_->exec("INSERT INTO Sample (Id, Txt) VALUES (@p1, 'x')", {id}));
    // The one value 2 fills both markers, so the rows are 2 and 2 + 1 = 3; ORDER BY makes it
    // certain that the second row is 3.
    auto rows = db_->query("SELECT Id FROM Sample WHERE Id = @p1 OR Id = @p1 + 1 ORDER BY Id", {std::int64_t{2}});
    ASSERT_TRUE(rows) << rows.error().message;
    ASSERT_EQ(rows->rows.size(), 2u);
    EXPECT_EQ(toInt(rows->rows[1][0]), 3);
    // @p2 comes before @p1 in the text. Binding in list order would put 2 into Txt and compare Id
    // with "y"; bound rightly, rows 2 and 3 change.
    auto updated = db_->exec("UPDATE Sample SET Txt = @p2 WHERE Id >= @p1", {std::int64_t{2}, std::string("y")});
    ASSERT_TRUE(updated) << updated.error().message;
    EXPECT_EQ(*updated, 2);
    // Matching no row is a success with a count of 0, not an error.
    auto none = db_->exec("DELETE FROM Sample WHERE Id > @p1", {std::int64_t{100}});
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, 0);
}

// The driver's own words must reach the caller from query, with and without parameters, and from
// compile. The tests look for a part of the message, since other text may surround it.
TEST_F(SqliteOdbc, AFailingStatementCarriesTheDriversText) {
    auto plain = db_->query("SELECT * FROM NoSuchTable");
    ASSERT_FALSE(plain);
    EXPECT_NE(plain.error().message.find("no such table: NoSuchTable"), std::string::npos) << plain.error().message;
    auto withParameters = db_->query("SELECT * FROM NoSuchTable WHERE Id = @p1", {std::int64_t{1}});
    ASSERT_FALSE(withParameters);
    EXPECT_NE(withParameters.error().message.find("no such table: NoSuchTable"), std::string::npos)
        << withParameters.error().message;
    auto compiled = db_->compile("SELECT Missing FROM Sample WHERE Id = @p1", {std::int64_t{1}});
    ASSERT_FALSE(compiled);
    EXPECT_NE(compiled.error().message.find("Missing"), std::string::npos) << compiled.error().message;
    // A sound statement over the same table must pass, which shows that the failure above came
    // from the missing column.
    EXPECT_TRUE(db_->compile("SELECT Txt FROM Sample WHERE Id = @p1", {std::int64_t{1}}));
}

}  // namespace
}  // namespace vakor::db
