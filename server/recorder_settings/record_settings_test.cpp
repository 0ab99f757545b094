/*
 * Checks the per-record lookup against a test database. One key is stored for three records with
 * different values, and the lookup must return the value of the record asked for. It is then tried
 * with records that have no row, and last with a row that names no record.
 */
#include "server/recorder_settings/record_settings.h"

#include <gtest/gtest.h>

#include "server/db/testing/test_database.h"

namespace vakor::recorder_settings {
namespace {

constexpr const char* kPortKey = "8550bf24-628a-424e-b763-570ff662b617";
constexpr const char* kLayer = "d0000000-0000-4000-8000-000000000001";
constexpr const char* kOtherLayer = "d0000000-0000-4000-8000-000000000002";
constexpr const char* kNullLayer = "d0000000-0000-4000-8000-000000000003";

TEST(RecordSettings, IntValueIsReadPerRecord) {
    db::testing::TestDatabase test;
    // Key and Sequence are the same in all three rows, so only RecordIdPointer can tell them
    // apart.
    ASSERT_TRUE(test.run(std::string("INSERT INTO VF_GeneralSetting (VFPointer, RecordIdPointer, Sequence, intValue) "
                                     "VALUES ('") + kPortKey + "', '" + kLayer + "', 1, 4100), ('" + kPortKey + "', '" +
                         kOtherLayer + "', 1, 2301), ('" + kPortKey + "', '" + kNullLayer + "', 1, NULL);"));
    struct Case {
        const char* record;
        std::int64_t expected;
    };
    // The second record is kLayer with blanks around it and a capital D; it must still find the
    // row that holds 4100.
    const std::vector<Case> cases = {
        {kLayer, 4100},
        {"  D0000000-0000-4000-8000-000000000001 ", 4100},
        {kOtherLayer, 2301},
        {kNullLayer, 0},
    };
    for (const auto& c : cases) {
        auto value = getSettingIntByRecord(test.db(), kPortKey, c.record);
        // Stops the test before a failed lookup is dereferenced, and names the record concerned.
        ASSERT_TRUE(value) << c.record << ": " << value.error().message;
        EXPECT_EQ(*value, c.expected) << c.record;
    }
    EXPECT_FALSE(getSettingIntByRecord(test.db(), kPortKey, "d0000000-0000-4000-8000-0000000000ff"));
    EXPECT_FALSE(getSettingIntByRecord(test.db(), kPortKey, "not a guid"));
    // Installation-wide rows (no record) are not the record's.
    ASSERT_TRUE(test.run(std::string("INSERT INTO VF_GeneralSetting (VFPointer, Sequence, intValue) VALUES ('") +
                         kPortKey + "', 1, 9);"));
    EXPECT_FALSE(getSettingIntByRecord(test.db(), kPortKey, ""));
}

}  // namespace
}  // namespace vakor::recorder_settings
