// Reading the general settings through the handler: labels, values, passwords that never leave
// the server, settings without a row, and a database without the settings table.
#include <string>

#include <gtest/gtest.h>

#include "settings/general/general_handlers.h"
#include "settings/general/general_store.h"
#include "settings/general/setting_fields.h"
#include "settings/general/testing/settings_test_support.h"

namespace vakor::general_settings {
namespace {

using nlohmann::json;
using namespace testing;

// Calls the handler directly on a test database, without a running server. Inside this unnamed
// namespace the name means the fixture and hides the store's struct of the same name.
class SettingsRead : public ::testing::Test {
protected:
    // Every setting stored, so that a read meets no missing row unless a test removes one.
    void SetUp() override {
        std::string rows;
        for (const SettingField& field : settingFields()) {
            // Fills strValue and intValue in that order: archivePath gives 'archivePath-value',
            // NULL and pmRecycle gives NULL, 1.
            std::string value = field.kind == FieldKind::Bool ? "NULL, 1" : "'" + std::string(field.key) + "-value', NULL";
            rows += "INSERT INTO VF_GeneralSetting (VFPointer, Sequence, strValue, intValue) VALUES ('" +
                    std::string(field.pointer) + "', 1, " + value + ");";
        }
        settings.run(rows);
    }
    testing::Answer read() { return settings.call(settingsGetHandler, "GET", ""); }

    // GoogleTest builds a new fixture for each test, so each has its own object here and may drop
    // tables without putting them back.
    SettingsDatabase settings;
};

TEST_F(SettingsRead, EveryFieldComesWithItsLabelKindAndValueInOrder) {
    // An empty stored password is the case where has_value must be false; the other passwords keep
    // the text from SetUp.
    settings.storeText(kVakorPass, "");
    auto answer = read();
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body["ok"], true);
    EXPECT_EQ(answer.body["available"], true);
    EXPECT_FALSE(answer.body.contains("error"));
    const json& fields = answer.body["fields"];
    ASSERT_EQ(fields.size(), settingFields().size());
    EXPECT_EQ(fields["archiveServerName"],
              json::parse(R"({"label": "label of archiveServerName", "value": "archiveServerName-value",
                              "type": "string", "has_value": true})"));
    EXPECT_EQ(fields["archiveServerPass"],
              json::parse(R"({"label": "label of archiveServerPass", "value": "", "type": "password",
                              "has_value": true})"));
    EXPECT_EQ(fields["vakorServerPass"]["has_value"], false);
    EXPECT_EQ(fields["pmRecycle"],
              json::parse(R"({"label": "label of pmRecycle", "value": true, "type": "bool", "has_value": true})"));
    // Searches the whole answer rather than one field, so the password would be found under any
    // other member too.
    EXPECT_EQ(answer.body.dump().find("archiveServerPass-value"), std::string::npos) << "a stored password was sent";
}

// Covers the ways a label can be missing. The blank one is trimmed to "" and kept in the map,
// while the NULL one and the deleted one never get there; all three end at the built-in label. The
// fourth shows that a real label is trimmed.
TEST_F(SettingsRead, MissingOrEmptyLabelsFallBackToTheBuiltInOnes) {
    settings.run(std::string("UPDATE VakorFrameWork SET Data = '   ' WHERE VF_Id = '") + kArchiveName + "';" +
                 "UPDATE VakorFrameWork SET Data = NULL WHERE VF_Id = '" + kArchivePass + "';" +
                 "DELETE FROM VakorFrameWork WHERE VF_Id = '" + kRecycle + "';" +
                 "UPDATE VakorFrameWork SET Data = '  برچسب تازه ' WHERE VF_Id = '" + kVakorPass + "';");
    auto fields = read().body["fields"];
    EXPECT_EQ(fields["archiveServerName"]["label"], "نام سرور آرشیو");
    EXPECT_EQ(fields["archiveServerPass"]["label"], "رمز آرشیو");
    EXPECT_EQ(fields["pmRecycle"]["label"], "بازیافت (Recycle)");
    EXPECT_EQ(fields["vakorServerPass"]["label"], "برچسب تازه");

    // Now the label query itself fails. settingLabels turns that into an empty map and reports no
    // error, so ok stays true.
    settings.run("DROP TABLE VakorFrameWork;");
    auto unlabelled = read();
    EXPECT_EQ(unlabelled.body["ok"], true) << "labels are not settings";
    EXPECT_EQ(unlabelled.body["fields"]["sqlServerPass"]["label"], "رمز SQL");
}

// Removes one text and one flag, because the two differ without a row: the text has no value,
// while the flag reads as false and still counts as having one. Both reads fail, and the answer
// carries the error of the first in field order.
TEST_F(SettingsRead, ASettingWithoutARowReadsEmptyAndTheAnswerCarriesTheError) {
    settings.run(std::string("DELETE FROM VF_GeneralSetting WHERE VFPointer IN ('") + kRecycle + "', '" + kArchiveName +
                 "');");
    auto answer = read();
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body["ok"], false);
    EXPECT_EQ(answer.body["available"], true);
    EXPECT_FALSE(answer.body.value("error", "").empty());
    EXPECT_EQ(answer.body["fields"]["archiveServerName"]["value"], "");
    EXPECT_EQ(answer.body["fields"]["archiveServerName"]["has_value"], false);
    EXPECT_EQ(answer.body["fields"]["pmRecycle"]["value"], false);
    EXPECT_EQ(answer.body["fields"]["pmRecycle"]["has_value"], true);
    EXPECT_EQ(answer.body["fields"]["archivePath"]["value"], "archivePath-value") << "the others are still read";
}

// The handler stops at the table check, before any label or value is read, so fields is empty
// although VakorFrameWork still has its labels.
TEST_F(SettingsRead, ADatabaseWithoutTheSettingsTableIsNotAvailable) {
    settings.run("DROP TABLE VF_GeneralSetting;");
    auto answer = read();
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, json::parse(R"({"ok": false, "available": false,
                                            "error": "جدول تنظیمات در این دیتابیس یافت نشد", "fields": {}})"));
}

// Uses the database without the fixture, since labels do not depend on stored values.
TEST(SettingLabels, OneQueryForThePointersGiven) {
    SettingsDatabase settings;
    std::vector<std::string_view> none;
    EXPECT_TRUE(settingLabels(settings.db(), none).empty());
    // The first pointer is in upper case but must come back under its lower-case form; the second
    // is defined nowhere and must be absent rather than map to an empty label.
    std::vector<std::string_view> two = {"5C8C059C-B815-4C0B-9FC2-8F2D67289DBB", "00000000-0000-4000-8000-000000000000"};
    auto labels = settingLabels(settings.db(), two);
    EXPECT_EQ(labels, (std::map<std::string, std::string>{{kArchiveName, "label of archiveServerName"}}));
    settings.run("DROP TABLE VakorFrameWork;");
    // A failed query looks the same to the caller as one that found nothing.
    EXPECT_TRUE(settingLabels(settings.db(), two).empty());
}

}  // namespace
}  // namespace vakor::general_settings
