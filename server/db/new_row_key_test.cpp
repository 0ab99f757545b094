/*
 * Checks the keys that newRowKey makes and the inserts that insertWithNewKey runs with them. The
 * first test looks at the text of many keys; the other two run against a TestDatabase of their
 * own, one following a key into its row and back, the other making the insert fail.
 */
#include "server/db/new_row_key.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "server/db/testing/test_database.h"
#include "server/db/value_helpers.h"

namespace vakor::db {
namespace {

TEST(NewRowKey, IsARandomVersion4GuidInLowerCaseText) {
    const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    std::set<char> variants;
    for (int i = 0; i < 2000; ++i) {
        // A fresh key each round; the set catches a repeat, because insert reports false for a
        // text it already holds.
        auto key = newRowKey();
        ASSERT_TRUE(key) << key.error().message;
        ASSERT_TRUE(std::regex_match(*key, form)) << *key;
        // Index 19 is the first digit of the fourth group: 8 + 4 + 4 digits and three hyphens come
        // before it. Two of its bits are fixed, which leaves 8, 9, a and b, and over 2000 keys all
        // four should turn up.
        variants.insert((*key)[19]);
        EXPECT_TRUE(seen.insert(*key).second) << "repeated " << *key;
    }
    // The variant's free bits are random too, not fixed.
    EXPECT_EQ(variants.size(), 4u);
}

TEST(NewRowKey, TheInsertedKeyFindsItsRowAgain) {
    testing::TestDatabase test;
    // OfflineRecordServers keeps a trigger, as the recorder's tables may.
    auto key = insertWithNewKey(test.db(), "INSERT INTO OfflineRecordServers (VF_Id, ServerName) VALUES (@p1, @p2)",
                                {std::string("SRV-A")});
    ASSERT_TRUE(key) << key.error().message;
    auto stored = test.db().queryRow("SELECT VF_Id, ServerName, ServerID FROM OfflineRecordServers");
    ASSERT_TRUE(stored) << stored.error().message;
    EXPECT_EQ(guidFromValue(stored->values.at(0)), *key);
    EXPECT_EQ(toString(stored->values.at(1)), "SRV-A");
    // The insert does not name ServerID, so the 1 of this first row comes from the database side.
    EXPECT_EQ(toInt(stored->values.at(2)), 1);

    // The key as the API answers it, and as a browser may send it back.
    std::string upper = *key;
    // The unsigned char parameter matters, as toupper is undefined for negative char values.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    // Upper case and surrounding spaces must reach the same row, so guidParam has to even them
    // out.
    for (std::string sent : {*key, upper, "  " + *key + " "}) {
        auto found = test.db().queryRow("SELECT ServerName FROM OfflineRecordServers WHERE VF_Id = @p1", {guidParam(sent)});
        ASSERT_TRUE(found) << sent << ": " << found.error().message;
        EXPECT_EQ(toString(found->values.at(0)), "SRV-A");
    }
}

TEST(NewRowKey, AFailedInsertGivesTheDatabaseError) {
    testing::TestDatabase test;
    auto failed = insertWithNewKey(test.db(), "INSERT INTO NoSuchTable (VF_Id, Name) VALUES (@p1, @p2)", {std::string("x")});
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().message.find("NoSuchTable"), std::string::npos) << failed.error().message;
}

}  // namespace
}  // namespace vakor::db
