/*
 * Exercises the shared setting functions against a test database in which two keys are defined in
 * VakorFrameWork and a third is not. The tests put rows in with plain SQL, call the function, and
 * read back through the getters or rowCount. They cover the difference between a missing row, a
 * NULL and a value, the three outcomes of an upsert, and its behaviour inside a transaction. One
 * test needs no database and checks how guidParam normalises text.
 */
#include "server/recorder_settings/setting_primitives.h"

#include <gtest/gtest.h>

#include "server/db/testing/test_database.h"
#include "server/db/value_helpers.h"

namespace vakor::recorder_settings {
namespace {

constexpr const char* kDefined = "5c8c059c-b815-4c0b-9fc2-8f2d67289dbb";
// Must stay out of the inserts in SetUp: the tests rely on this key having no definition.
constexpr const char* kUndefined = "00000000-1111-4222-8333-444444444444";
constexpr const char* kFlag = "cec5f7b1-ea42-4368-8be4-f04c6c2f1edb";

// GoogleTest builds a new fixture object for each test, so every test gets its own TestDatabase
// object and runs SetUp before its body.
class SettingPrimitives : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the definitions are added here; each test adds the VF_GeneralSetting rows it needs.
        ASSERT_TRUE(test.run(std::string("INSERT INTO VakorFrameWork (VF_Id, Data) VALUES ('") + kDefined +
                             "', 'label'), ('" + kFlag + "', 'flag');"));
    }
    std::int64_t rowCount(const char* pointer) {
        auto row = test.db().queryRow("SELECT COUNT(*) FROM VF_GeneralSetting WHERE VFPointer = @p1", {std::string(pointer)});
        // A failed query gives -1, which can't be mistaken for a real count, so a check for 0 rows
        // does not pass because of an error.
        return row ? db::toInt(row->values[0]) : -1;
    }
    db::testing::TestDatabase test;
};

TEST_F(SettingPrimitives, TableExistsOnlyWhenItDoes) {
    EXPECT_TRUE(generalSettingTableExists(test.db()));
    ASSERT_TRUE(test.run("DROP TABLE VF_GeneralSetting;"));
    EXPECT_FALSE(generalSettingTableExists(test.db()));
}

TEST_F(SettingPrimitives, StringSettingIsTrimmedAndMissingOnesAreErrors) {
    // The stored text has blanks in front and a blank and a tab behind, so trimming has to deal
    // with both ends and with more than spaces.
    ASSERT_TRUE(test.run(std::string("INSERT INTO VF_GeneralSetting (VFPointer, Sequence, strValue) VALUES ('") +
                         kDefined + "', 1, '  ARCH \t');"));
    auto value = getSettingStr(test.db(), kDefined);
    ASSERT_TRUE(value) << value.error().message;
    EXPECT_EQ(*value, "ARCH");
    // The same key in capitals must reach the same row.
    auto upper = getSettingStr(test.db(), "5C8C059C-B815-4C0B-9FC2-8F2D67289DBB");
    ASSERT_TRUE(upper);
    EXPECT_EQ(*upper, "ARCH");
    EXPECT_FALSE(getSettingStr(test.db(), kUndefined));
    // Leaves strValue out of the insert, so the row exists but its text is NULL.
    ASSERT_TRUE(test.run(std::string("INSERT INTO VF_GeneralSetting (VFPointer, Sequence) VALUES ('") + kFlag + "', 1);"));
    EXPECT_FALSE(getSettingStr(test.db(), kFlag));  // NULL strValue
}

TEST_F(SettingPrimitives, IntSettingNullIsZeroMissingIsAnError) {
    // kDefined gets two rows, 7 under Sequence 1 and 9 under Sequence 2, to show that the getter
    // picks by sequence.
    ASSERT_TRUE(test.run(std::string("INSERT INTO VF_GeneralSetting (VFPointer, Sequence, intValue) VALUES ('") + kFlag +
                         "', 1, NULL), ('" + kDefined + "', 1, 7), ('" + kDefined + "', 2, 9);"));
    // The row is there with a NULL number: a success with 0, unlike the absent key below, which is
    // an error.
    auto flag = getSettingInt(test.db(), kFlag);
    ASSERT_TRUE(flag) << flag.error().message;
    EXPECT_EQ(*flag, 0);
    EXPECT_EQ(*getSettingInt(test.db(), kDefined), 7);  // Sequence 1 only
    EXPECT_FALSE(getSettingInt(test.db(), kUndefined));
}

TEST(GuidParam, DecodesHexIntoSixteenBytes) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Case, blanks at the ends and missing dashes make no difference to the result. Short input is
    // filled up with zeros, so "abcd" becomes the bytes ab and cd followed by fourteen zero bytes,
    // and digits beyond the first 32 are dropped, as with the trailing "-ffff".
    const std::vector<Case> cases = {
        {"5c8c059c-b815-4c0b-9fc2-8f2d67289dbb", "5c8c059c-b815-4c0b-9fc2-8f2d67289dbb"},
        {"  5C8C059C-B815-4C0B-9FC2-8F2D67289DBB \n", "5c8c059c-b815-4c0b-9fc2-8f2d67289dbb"},
        {"5c8c059cb8154c0b9fc28f2d67289dbb", "5c8c059c-b815-4c0b-9fc2-8f2d67289dbb"},
        {"abcd", "abcd0000-0000-0000-0000-000000000000"},
        {"5c8c059c-b815-4c0b-9fc2-8f2d67289dbb-ffff", "5c8c059c-b815-4c0b-9fc2-8f2d67289dbb"},
        {"not hex at all", "00000000-0000-0000-0000-000000000000"},
        {"abc", "00000000-0000-0000-0000-000000000000"},
        {"", "00000000-0000-0000-0000-000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(db::guidParam(c.text).text, c.expected) << c.text;
}

TEST_F(SettingPrimitives, MasterExistsForDefinedKeysOnly) {
    EXPECT_TRUE(masterExists(test.db(), kDefined));
    EXPECT_TRUE(masterExists(test.db(), " 5C8C059C-B815-4C0B-9FC2-8F2D67289DBB "));
    EXPECT_FALSE(masterExists(test.db(), kUndefined));
    EXPECT_FALSE(masterExists(test.db(), "garbage"));
}

TEST_F(SettingPrimitives, UpsertUpdatesInsertsOrSkips) {
    ASSERT_TRUE(test.run(std::string("INSERT INTO VF_GeneralSetting (VFPointer, Sequence, strValue) VALUES ('") +
                         kDefined + "', 1, 'OLD');"));
    // The key already has a row, so this takes the UPDATE path; the count of 1 further down proves
    // that no second row was added.
    auto updated = upsertRow(test.db(), kDefined, 1, SettingColumn::StrValue, std::string("NEW"));
    ASSERT_TRUE(updated) << updated.error().message;
    EXPECT_TRUE(*updated);
    EXPECT_EQ(*getSettingStr(test.db(), kDefined), "NEW");
    EXPECT_EQ(rowCount(kDefined), 1);

    // kFlag is defined but has no row yet, which takes the path through masterExists to the
    // INSERT.
    auto inserted = upsertRow(test.db(), kFlag, 1, SettingColumn::IntValue, std::int64_t{1});
    ASSERT_TRUE(inserted) << inserted.error().message;
    EXPECT_TRUE(*inserted);
    EXPECT_EQ(*getSettingInt(test.db(), kFlag), 1);
    // The insert names only key, value column and sequence, so the other value column and the
    // record must be left NULL.
    auto row = test.db().queryRow("SELECT Sequence, strValue, RecordIdPointer FROM VF_GeneralSetting WHERE VFPointer = @p1",
                                  {db::guidParam(kFlag)});
    ASSERT_TRUE(row);
    EXPECT_EQ(db::toInt(row->get("Sequence")), 1);
    EXPECT_TRUE(db::isNull(row->get("strValue")));
    EXPECT_TRUE(db::isNull(row->get("RecordIdPointer")));

    // An undefined key is a successful call whose value is false, hence the two separate checks.
    auto skipped = upsertRow(test.db(), kUndefined, 1, SettingColumn::StrValue, std::string("x"));
    ASSERT_TRUE(skipped);
    EXPECT_FALSE(*skipped);
    EXPECT_EQ(rowCount(kUndefined), 0);
}

TEST_F(SettingPrimitives, UpsertJoinsTheCallersTransaction) {
    {
        // The inner block ends the transaction's life before the count is taken. Nothing commits
        // it, so the row is visible through the transaction but gone afterwards.
        auto tx = test.db().begin();
        ASSERT_TRUE(tx);
        ASSERT_TRUE(upsertRow(**tx, kFlag, 1, SettingColumn::IntValue, std::int64_t{1}));
        EXPECT_EQ(*getSettingInt(**tx, kFlag), 1);
    }
    EXPECT_EQ(rowCount(kFlag), 0);
}

TEST_F(SettingPrimitives, UpsertReportsAMissingTable) {
    ASSERT_TRUE(test.run("DROP TABLE VF_GeneralSetting;"));
    // The UPDATE itself fails here, so the error comes back before the definition is looked up.
    EXPECT_FALSE(upsertRow(test.db(), kDefined, 1, SettingColumn::StrValue, std::string("x")));
}

}  // namespace
}  // namespace vakor::recorder_settings
