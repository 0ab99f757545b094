#include "server/recorder_settings/record_settings.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/db/testing/test_database.h"
#include "server/db/transaction_scope.h"
#include "server/db/value_helpers.h"

namespace vakor::recorder_settings {
namespace {

constexpr const char* kPortKey = "8550bf24-628a-424e-b763-570ff662b617";
constexpr const char* kLayer = "d0000000-0000-4000-8000-000000000001";
constexpr const char* kOtherLayer = "d0000000-0000-4000-8000-000000000002";
constexpr const char* kNullLayer = "d0000000-0000-4000-8000-000000000003";

TEST(RecordSettings, IntValueIsReadPerRecord) {
    db::testing::TestDatabase test;
    ASSERT_TRUE(test.run(std::string("INSERT INTO VF_GeneralSetting (VFPointer, RecordIdPointer, Sequence, intValue) "
                                     "VALUES ('") + kPortKey + "', '" + kLayer + "', 1, 4100), ('" + kPortKey + "', '" +
                         kOtherLayer + "', 1, 2301), ('" + kPortKey + "', '" + kNullLayer + "', 1, NULL);"));
    struct Case {
        const char* record;
        std::int64_t expected;
    };
    const std::vector<Case> cases = {
        {kLayer, 4100},
        {"  D0000000-0000-4000-8000-000000000001 ", 4100},
        {kOtherLayer, 2301},
        {kNullLayer, 0},
    };
    for (const auto& c : cases) {
        auto value = getSettingIntByRecord(test.db(), kPortKey, c.record);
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


constexpr const char* kPasswordKey = "5a0e9f5c-7d7c-4d0b-8c1f-2f3b6e1d9a01";
constexpr const char* kUndefinedKey = "5a0e9f5c-7d7c-4d0b-8c1f-2f3b6e1d9aff";

// A database where the port and password keys are defined in VakorFrameWork.
class RecordWrites : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test.run(std::string("INSERT INTO VakorFrameWork (VF_Id, Data) VALUES ('") + kPortKey + "', 'port'), ('" +
                             kPasswordKey + "', 'password');"));
    }
    struct Stored {
        db::Value str, num, sequence;
    };
    // Every row of the key for the record.
    std::vector<Stored> rows(const char* key, const char* record) {
        auto found = test.db().query(
            "SELECT strValue, intValue, Sequence FROM VF_GeneralSetting WHERE VFPointer = @p1 AND RecordIdPointer = @p2",
            {db::guidParam(key), db::guidParam(record)});
        EXPECT_TRUE(found) << found.error().message;
        std::vector<Stored> out;
        if (found) {
            for (const auto& row : found->rows) out.push_back({row.at(0), row.at(1), row.at(2)});
        }
        return out;
    }
    db::testing::TestDatabase test;
};

TEST_F(RecordWrites, TheFirstWriteInsertsOneRowAndLaterWritesChangeIt) {
    struct Case {
        const char* name;
        SettingColumn column;
        db::Param first, second;
        db::Value expectedStr, expectedInt;
    };
    const std::vector<Case> cases = {
        {"integer", SettingColumn::IntValue, std::int64_t{4100}, std::int64_t{0}, db::Null{}, std::int64_t{0}},
        {"text", SettingColumn::StrValue, std::string("first"), std::string(""), std::string(""), db::Null{}},
    };
    for (const auto& c : cases) {
        const char* key = c.column == SettingColumn::IntValue ? kPortKey : kPasswordKey;
        auto first = upsertByRecord(test.db(), key, kLayer, c.column, c.first);
        ASSERT_TRUE(first) << c.name << ": " << first.error().message;
        EXPECT_TRUE(*first) << c.name;
        auto second = upsertByRecord(test.db(), key, "  D0000000-0000-4000-8000-000000000001", c.column, c.second);
        ASSERT_TRUE(second) << c.name << ": " << second.error().message;
        EXPECT_TRUE(*second) << c.name;
        auto stored = rows(key, kLayer);
        ASSERT_EQ(stored.size(), 1u) << c.name;
        EXPECT_EQ(stored[0].str, c.expectedStr) << c.name;
        EXPECT_EQ(stored[0].num, c.expectedInt) << c.name;
        EXPECT_EQ(stored[0].sequence, db::Value(std::int64_t{1})) << c.name;
    }
    // The other record of the same key is untouched.
    EXPECT_TRUE(rows(kPortKey, kOtherLayer).empty());
}

TEST_F(RecordWrites, AnUndefinedKeyWritesNothingUnlessItsRowIsThere) {
    auto skipped = upsertByRecord(test.db(), kUndefinedKey, kLayer, SettingColumn::IntValue, std::int64_t{7});
    ASSERT_TRUE(skipped) << skipped.error().message;
    EXPECT_FALSE(*skipped);
    EXPECT_TRUE(rows(kUndefinedKey, kLayer).empty());

    // A row whose key has since left VakorFrameWork is still updated.
    ASSERT_TRUE(test.run(std::string("INSERT INTO VF_GeneralSetting (VFPointer, RecordIdPointer, Sequence, intValue) VALUES ('") +
                         kUndefinedKey + "', '" + kLayer + "', 1, 1);"));
    auto updated = upsertByRecord(test.db(), kUndefinedKey, kLayer, SettingColumn::IntValue, std::int64_t{8});
    ASSERT_TRUE(updated) << updated.error().message;
    EXPECT_TRUE(*updated);
    ASSERT_EQ(rows(kUndefinedKey, kLayer).size(), 1u);
    EXPECT_EQ(rows(kUndefinedKey, kLayer)[0].num, db::Value(std::int64_t{8}));
}

TEST_F(RecordWrites, ABlankRecordIsRefused) {
    for (const char* record : {"", "   "}) {
        auto refused = upsertByRecord(test.db(), kPortKey, record, SettingColumn::IntValue, std::int64_t{1});
        ASSERT_FALSE(refused) << "[" << record << "]";
        EXPECT_EQ(refused.error().message, "record-scoped upsert without RecordIdPointer");
    }
    auto count = test.db().queryRow("SELECT COUNT(*) FROM VF_GeneralSetting");
    ASSERT_TRUE(count);
    EXPECT_EQ(db::toInt(count->values.at(0)), 0);
}

TEST_F(RecordWrites, AWriteInARolledBackTransactionLeavesNothing) {
    Status failed = db::inTransaction(test.db(), [&](db::Execer& tx) -> Status {
        auto written = upsertByRecord(tx, kPortKey, kLayer, SettingColumn::IntValue, std::int64_t{4100});
        if (!written) return written.error();
        return Error{"a later step failed"};
    });
    EXPECT_FALSE(failed);
    EXPECT_TRUE(rows(kPortKey, kLayer).empty());
}

TEST_F(RecordWrites, SimultaneousFirstWritesMakeOneRow) {
    constexpr int kWriters = 6;
    constexpr int kRecords = 24;
    for (int r = 0; r < kRecords; ++r) {
        std::string record = "e0000000-0000-4000-8000-0000000000" + std::to_string(10 + r);
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w) {
            writers.emplace_back([&, w] {
                auto written = upsertByRecord(test.db(), kPortKey, record, SettingColumn::IntValue, std::int64_t{w});
                EXPECT_TRUE(written) << written.error().message;
            });
        }
        for (auto& writer : writers) writer.join();
        EXPECT_EQ(rows(kPortKey, record.c_str()).size(), 1u) << record;
    }
}

TEST_F(RecordWrites, TextIsReadTrimmedAndDeletesCountTheirRows) {
    ASSERT_TRUE(test.run(std::string("INSERT INTO VF_GeneralSetting (VFPointer, RecordIdPointer, Sequence, strValue) VALUES ('") +
                         kPasswordKey + "', '" + kLayer + "', 1, '  s3cret  '), ('" + kPasswordKey + "', '" + kNullLayer +
                         "', 1, NULL);"));
    auto text = getSettingStrByRecord(test.db(), kPasswordKey, kLayer);
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text, "s3cret");
    auto empty = getSettingStrByRecord(test.db(), kPasswordKey, kNullLayer);
    ASSERT_TRUE(empty) << empty.error().message;
    EXPECT_EQ(*empty, "");
    EXPECT_FALSE(getSettingStrByRecord(test.db(), kPasswordKey, kOtherLayer));

    struct Case {
        const char* record;
        std::int64_t removed;
    };
    for (const auto& c : std::vector<Case>{{kLayer, 1}, {kLayer, 0}, {kOtherLayer, 0}, {kNullLayer, 1}}) {
        auto removed = deleteSettingByRecord(test.db(), kPasswordKey, c.record);
        ASSERT_TRUE(removed) << removed.error().message;
        EXPECT_EQ(*removed, c.removed) << c.record;
    }
}

}  // namespace
}  // namespace vakor::recorder_settings
