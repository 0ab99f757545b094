/*
 * Checks both forms of inTransaction against a test database by counting the rows that remain, and
 * checks how RowScanner binds columns. The fixture creates an empty Notes table before each test,
 * so the counts start from zero.
 */
#include "server/db/transaction_scope.h"

#include <gtest/gtest.h>

#include "server/db/column_scan.h"
#include "server/db/testing/test_database.h"
#include "server/db/value_helpers.h"

namespace vakor::db {
namespace {

class TransactionScope : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test.run("CREATE TABLE Notes (Id INTEGER, Body TEXT);")); }
    std::int64_t notes() { return toInt(test.db().queryRow("SELECT COUNT(*) FROM Notes")->values[0]); }
    testing::TestDatabase test;
};

TEST_F(TransactionScope, WorkThatSucceedsIsCommitted) {
    auto done = inTransaction(test.db(), [](Execer& tx) -> Status {
        for (std::int64_t id : {1, 2}) {
            if (auto added = tx.exec("INSERT INTO Notes (Id, Body) VALUES (@p1, 'x')", {id}); !added) return added.error();
        }
        return {};
    });
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_EQ(notes(), 2);
}

TEST_F(TransactionScope, AFailureMidwayLeavesNothingAndComesBack) {
    // The value type is spelled out because it cannot be deduced from a lambda passed as a
    // std::function.
    auto done = inTransaction<std::int64_t>(test.db(), [](Execer& tx) -> Result<std::int64_t> {
        if (auto added = tx.exec("INSERT INTO Notes (Id, Body) VALUES (1, 'first')"); !added) return added.error();
        // The first insert has already succeeded here, so the count of 0 below proves that it was
        // rolled back.
        auto failed = tx.exec("INSERT INTO NoSuchTable (Id) VALUES (2)");
        if (!failed) return failed.error();
        return std::int64_t{2};
    });
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().message.find("NoSuchTable"), std::string::npos) << done.error().message;
    EXPECT_EQ(notes(), 0);
}

TEST_F(TransactionScope, RowScannerBindsByExactColumnNameAndNamesTheColumnThatFails) {
    ASSERT_TRUE(test.run("INSERT INTO Notes (Id, Body) VALUES (7, 'seven'), (NULL, NULL);"));
    // Descending order puts Id 7 in row 0 and the NULL row in row 1. Extra is selected but left
    // unbound.
    auto rows = test.db().query("SELECT Id, Body, 1 AS Extra FROM Notes ORDER BY Id DESC");
    ASSERT_TRUE(rows);
    std::optional<std::int64_t> id;
    std::string body;
    RowScanner scanner;
    scanner.nullableInt("Id", id).text("Body", body);
    ASSERT_TRUE(scanner.scan(*rows, 0));
    EXPECT_EQ(id, 7);
    EXPECT_EQ(body, "seven");
    Status nullBody = scanner.scan(*rows, 1);
    ASSERT_FALSE(nullBody);
    // rfind from position 0 gives 0 only when the message starts with this text.
    EXPECT_EQ(nullBody.error().message.rfind("scan column Body: ", 0), 0u) << nullBody.error().message;
}

}  // namespace
}  // namespace vakor::db
