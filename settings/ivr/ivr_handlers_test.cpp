// The IVR area's handlers over a real schema database: the nine settings written and read back,
// the rules of the last number, the calling order and has_settings, a failure midway that leaves
// nothing of its request, keys without a definition reported, and a listing whose number of
// queries does not grow with the number of channels.
#include "settings/ivr/ivr_handlers.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/db/testing/counting_execer.h"
#include "server/db/testing/test_database.h"
#include "server/db/value_helpers.h"
#include "server/recorder_settings/record_settings.h"
#include "server/recorder_settings/setting_primitives.h"
#include "settings/ivr/ivr_records.h"
#include "settings/ivr/ivr_store.h"

namespace vakor::ivr {
namespace {

using nlohmann::json;

// The ids are in lower case because rowsOf and the triggers compare them with lower(...) of the
// stored column; an upper-case letter here would match no row.
constexpr const char* kChannel = "c1000000-0000-4000-8000-000000000001";
constexpr const char* kOtherChannel = "c1000000-0000-4000-8000-000000000002";
// Well formed as a GUID but seeded in no table, so it reaches the lookup and is not found there.
constexpr const char* kUnknown = "f0000000-0000-4000-8000-0000000000ff";
// Pointers of the settings `active` and `call_numbers`, written out so that scripts and triggers
// can aim at one row. They have to agree with the entries of kIvrKeys.
constexpr const char* kActiveKey = "24be2e02-747f-4671-b9cc-330105ccdec6";
constexpr const char* kCallNumbersKey = "1426d358-7faf-470a-8652-6bf143c9ff36";

struct Answer {
    int status = 0;
    json body;
};

// Looks a key up by its JSON name and returns a reference into kIvrKeys. An unknown name throws,
// so a misspelled name stops the test instead of querying a wrong pointer.
const IvrKey& key(const std::string& name) {
    for (const IvrKey& k : kIvrKeys) {
        if (name == k.name) return k;
    }
    throw std::logic_error("no key " + name);
}

// Calls the handlers directly as functions, without a server or routing, on a database filled by
// SetUp. GoogleTest builds a new fixture object for each test, so rows and triggers do not pass
// from one test to the next; cases looped inside one test do share the database.
class IvrHandlers : public ::testing::Test {
protected:
    void SetUp() override {
        app_.db = test_.handle();
        std::string script;
        // Gives each setting key its definition row. A save skips a key without one and reports it
        // in not_saved, so the tests of complete saves depend on these rows.
        for (const IvrKey& k : kIvrKeys) script += std::string("INSERT INTO VakorFrameWork (VF_Id, Data) VALUES ('") + k.pointer + "', '" + k.name + "');";
        for (const char* k : {kDialLineAccessKey, kDialCardNumKey}) {
            script += std::string("INSERT INTO VakorFrameWork (VF_Id, Data) VALUES ('") + k + "', 'dial');";
        }
        // The rows carry the edge cases of the listing: names padded with blanks, a card on server
        // 9, which has no server row, and a channel with a NULL ChannelID. The channels are
        // inserted against their listing order, so an unsorted listing would show.
        script += std::string("INSERT INTO OfflineRecordServers (VF_Id, ServerID, ServerName) VALUES ('a1000000-0000-4000-8000-000000000001', 7, ' SRV-A ');") +
                  "INSERT INTO OfflineCard (VF_Id, CardID, CardNum, RecordServerID) VALUES ('b1000000-0000-4000-8000-000000000001', 2, ' 0x03 ', 7);" +
                  "INSERT INTO OfflineCard (VF_Id, CardID, CardNum, RecordServerID) VALUES ('b1000000-0000-4000-8000-000000000002', 1, '0x01', 9);" +
                  "INSERT INTO OfflineChannel (VF_Id, ChannelID, ChannelNum, Name, RecordServerID, CardID) VALUES ('" + kChannel +
                  "', 3, 2, ' Line 2 ', 7, 2);" +
                  "INSERT INTO OfflineChannel (VF_Id, ChannelID, ChannelNum, Name, RecordServerID, CardID) VALUES ('" + kOtherChannel +
                  "', NULL, 1, 'Line 1', 7, 2);";
        run(script);
    }

    // Builds the request by hand, runs one handler and returns its status and parsed body. Path
    // parameters matter only to the delete handler, which takes its channel from "id".
    Answer call(Handler handler, const std::string& body, std::map<std::string, std::string> pathParams = {}) {
        web::Request req;
        req.method = "POST";
        req.body = body;
        req.pathParams = std::move(pathParams);
        // The save and delete handlers read the acting user from the session for their log lines.
        req.session.set("user_nickname", "admin");
        web::Response res;
        handler(app_, req, res);
        // With exceptions turned off, a body that is not JSON becomes a discarded value, so the
        // caller's comparison fails instead of the parse throwing.
        return Answer{res.status, json::parse(res.body, nullptr, false)};
    }

    // Sends the settings exactly as given, without filling in missing keys, so a test controls
    // which ones are absent.
    Answer save(const json& settings, const std::string& channel = kChannel) {
        return call(ivrChannelSaveHandler, json{{"channel_vf_id", channel}, {"settings", settings}}.dump());
    }

    // The channel's settings as the listing answers them.
    json listed(const std::string& channel = kChannel) {
        Answer answer = call(ivrGetHandler, "");
        EXPECT_EQ(answer.status, 200);
        for (const auto& c : answer.body["channels"]) {
            if (c["id"] == channel) return c["settings"];
        }
        // ADD_FAILURE does not stop the test. The null returned after it turns into an empty
        // object when indexed, so the caller's comparisons fail rather than throw.
        ADD_FAILURE() << "channel not listed: " << channel;
        return json();
    }

    // ASSERT_TRUE leaves only this helper: the test is marked as failed but goes on after the
    // call. The script is printed to show which statement was refused.
    void run(const std::string& script) {
        Status done = test_.run(script);
        ASSERT_TRUE(done) << done.error().message << "\n" << script;
    }

    // Gives -1 when the query fails, a value that COUNT(*) cannot return, so a broken query is not
    // mistaken for an empty table.
    std::int64_t count(const std::string& sql) {
        auto found = test_.db().queryRow(sql);
        EXPECT_TRUE(found) << found.error().message;
        return found ? db::toInt(found->values.front()) : -1;
    }

    // Lowers the stored pointer because GUID text may be kept in either case; `channel` itself
    // must already be in lower case.
    std::int64_t rowsOf(const std::string& channel) {
        return count(std::string("SELECT COUNT(*) FROM VF_GeneralSetting WHERE lower(RecordIdPointer) = '") + channel + "'");
    }

    // Declared before app_ because members are destroyed in reverse order: the context holding the
    // handle goes before the database.
    db::testing::TestDatabase test_;
    AppContext app_;
};

// A request with all nine settings. The two times differ, 30 and 45, and so do the texts, so
// values written under each other's keys would be noticed.
const json kFull = {
    {"scheduling_to_call", "08:00-12:00;14:00-18:00"},
    {"time_between_2_calls", 30},
    {"time_before_onhook", 45},
    {"loop", true},
    {"active", true},
    {"last_number", "09120000001"},
    {"pre_call_numbers", "0;9"},
    {"call_numbers", "100;200;300"},
    {"order_for_call_number", 1},
};

// Checks each setting twice, as the raw column in the table and as the listing shows it, so two
// matching mistakes in writing and reading cannot hide each other.
TEST_F(IvrHandlers, TheNineKeysAreWrittenAndReadBack) {
    Answer saved = save(kFull);
    ASSERT_EQ(saved.status, 200) << saved.body;
    // Comparing the whole body also proves that not_saved is absent.
    EXPECT_EQ(saved.body, json({{"ok", true}}));

    // `stored` is the database value and `listed` the JSON one. They differ for the flags: loop is
    // kept as the integer 1 and listed as true.
    struct Case {
        const char* name;
        db::Value stored;
        json listed;
    };
    const std::vector<Case> cases = {
        {"scheduling_to_call", std::string("08:00-12:00;14:00-18:00"), "08:00-12:00;14:00-18:00"},
        {"time_between_2_calls", std::int64_t{30}, 30},
        {"time_before_onhook", std::int64_t{45}, 45},
        {"loop", std::int64_t{1}, true},
        {"active", std::int64_t{1}, true},
        {"last_number", std::string("09120000001"), "09120000001"},
        {"pre_call_numbers", std::string("0;9"), "0;9"},
        {"call_numbers", std::string("100;200;300"), "100;200;300"},
        {"order_for_call_number", std::int64_t{1}, 1},
    };
    json settings = listed();
    for (const auto& c : cases) {
        const IvrKey& k = key(c.name);
        // A column name cannot be bound as a parameter, so it is joined into the text; the pointer
        // and the channel are bound.
        const char* column = k.column == recorder_settings::SettingColumn::StrValue ? "strValue" : "intValue";
        auto row = test_.db().queryRow(std::string("SELECT ") + column +
                                           ", Sequence FROM VF_GeneralSetting WHERE VFPointer = @p1 AND RecordIdPointer = @p2",
                                       {db::guidParam(k.pointer), db::guidParam(kChannel)});
        ASSERT_TRUE(row) << c.name << ": " << row.error().message;
        EXPECT_EQ(row->values[0], c.stored) << c.name;
        // Saved rows must carry Sequence 1: the listing skips rows whose Sequence is NULL, and an
        // active row with Sequence 0 does not count towards has_settings.
        EXPECT_EQ(db::toInt(row->values[1]), 1) << c.name;
        EXPECT_EQ(settings[c.name], c.listed) << c.name;
    }
    EXPECT_EQ(settings["has_settings"], true);
    EXPECT_EQ(rowsOf(kChannel), 9);
    // The second channel guards against a write that ignores the channel pointer.
    EXPECT_EQ(rowsOf(kOtherChannel), 0);

    // A second save rewrites the rows in place.
    json changed = kFull;
    changed["active"] = false;
    changed["call_numbers"] = "";
    ASSERT_EQ(save(changed).status, 200);
    // Nine again shows that no row was added, and that clearing call_numbers stores "" instead of
    // deleting its row.
    EXPECT_EQ(rowsOf(kChannel), 9);
    EXPECT_EQ(listed()["active"], false);
    EXPECT_EQ(listed()["call_numbers"], "");
}

// A last number that is missing or blank is replaced by "-". Any other text is stored as typed and
// trimmed only when listed: " 0912 " stays " 0912 " in the table and is shown as "0912".
TEST_F(IvrHandlers, ABlankLastNumberIsStoredAsADash) {
    struct Case {
        const char* name;
        json lastNumber;  // null: left out
        const char* stored;
        const char* listed;
    };
    const std::vector<Case> cases = {
        {"absent", nullptr, "-", "-"},
        {"empty", "", "-", "-"},
        {"blanks", "  ", "-", "-"},
        {"a number", "0912", "0912", "0912"},
        {"a number with blanks", " 0912 ", " 0912 ", "0912"},
    };
    // The cases run on one database, so each save overwrites the row of the case before it.
    for (const auto& c : cases) {
        json settings = json::object();
        if (!c.lastNumber.is_null()) settings["last_number"] = c.lastNumber;
        ASSERT_EQ(save(settings).status, 200) << c.name;
        auto raw = test_.db().queryRow("SELECT strValue FROM VF_GeneralSetting WHERE VFPointer = @p1 AND RecordIdPointer = @p2",
                                       {db::guidParam(key("last_number").pointer), db::guidParam(kChannel)});
        ASSERT_TRUE(raw) << c.name;
        EXPECT_EQ(db::toString(raw->values[0]), c.stored) << c.name;
        json shown = listed();
        EXPECT_EQ(shown["last_number"], c.listed) << c.name;
        // Once saved, a channel counts as having settings, even when the request sent none of
        // them.
        EXPECT_EQ(shown["has_settings"], true) << c.name;
    }
}

// The order acts as a flag: 0 stays 0, anything else becomes 1, so 5 and -3 are both stored as 1.
// The null case leaves the setting out and expects 0.
TEST_F(IvrHandlers, AnyOrderOtherThanZeroIsStoredAsOne) {
    const std::vector<std::pair<json, std::int64_t>> cases = {{0, 0}, {1, 1}, {5, 1}, {-3, 1}, {nullptr, 0}};
    for (const auto& [sent, stored] : cases) {
        json settings = json::object();
        if (!sent.is_null()) settings["order_for_call_number"] = sent;
        ASSERT_EQ(save(settings).status, 200) << sent;
        // Read past the listing, so a value of 5 left in the table could not be hidden by the
        // listing turning it into 1.
        auto value = recorder_settings::getSettingIntByRecord(test_.db(), key("order_for_call_number").pointer, kChannel);
        ASSERT_TRUE(value) << sent;
        EXPECT_EQ(*value, stored) << sent;
        EXPECT_EQ(listed()["order_for_call_number"], stored) << sent;
    }
}

// Writes rows directly, since a save cannot produce most of these states. has_settings becomes
// true through an active row with Sequence 1, whatever its value, or through a text that is not
// blank. The value of `active` is read separately: a row with intValue 1 and Sequence 0 gives
// active true but has_settings false.
TEST_F(IvrHandlers, HasSettingsFollowsTheActiveRowAndTheTexts) {
    struct Case {
        const char* name;
        const char* rows;  // VALUES lists of (VFPointer, intValue, strValue, Sequence)
        bool hasSettings;
        bool active;
    };
    const std::string active = kActiveKey;
    const std::string numbers = kCallNumbersKey;
    const std::string last = key("last_number").pointer;
    const std::string loop = key("loop").pointer;
    const std::vector<std::pair<Case, std::string>> cases = {
        {{"no rows", "", false, false}, ""},
        {{"an active row with Sequence 0", "", false, true}, "('" + active + "', 1, NULL, 0)"},
        {{"an inactive active row with Sequence 1", "", true, false}, "('" + active + "', 0, NULL, 1)"},
        {{"only call numbers", "", true, false}, "('" + numbers + "', NULL, '100', 1)"},
        {{"a blank last number", "", false, false}, "('" + last + "', NULL, '   ', 1)"},
        {{"only loop", "", false, false}, "('" + loop + "', 1, NULL, 1)"},
        {{"an active row whose Sequence is NULL is not read", "", false, false}, "('" + active + "', 1, NULL, NULL)"},
    };
    for (const auto& [c, values] : cases) {
        // Rows left from the previous case would count towards this one.
        run("DELETE FROM VF_GeneralSetting;");
        if (!values.empty()) {
            run("INSERT INTO VF_GeneralSetting (VFPointer, intValue, strValue, Sequence) VALUES " + values + ";");
            // The channel is filled in for the whole table at once, which works because the table
            // holds only the rows of this case.
            run(std::string("UPDATE VF_GeneralSetting SET RecordIdPointer = '") + kChannel + "';");
        }
        json shown = listed();
        EXPECT_EQ(shown["has_settings"], c.hasSettings) << c.name;
        EXPECT_EQ(shown["active"], c.active) << c.name;
    }
}

// Breaks one write in the middle of each of the three changing requests with a trigger and checks
// that the earlier writes of that request are undone. Each part first saves a known state to
// compare with.
TEST_F(IvrHandlers, AFailureMidwayLeavesNothingOfTheRequest) {
    // A schedule stored before, so the failed save has an earlier update to undo.
    ASSERT_EQ(save({{"scheduling_to_call", "09:00-10:00"}, {"call_numbers", "1"}}).status, 200);
    // With its row gone, the next save has to insert `active` instead of updating it, which is
    // what makes the insert trigger fire at that key.
    run(std::string("DELETE FROM VF_GeneralSetting WHERE lower(VFPointer) = '") + kActiveKey + "';");
    // Counted after the delete, so it is the exact state the failed save has to leave behind.
    std::int64_t before = rowsOf(kChannel);

    // The insert of the eighth key, `active`, fails: the seven writes before it are undone.
    run(std::string("CREATE TRIGGER fail_active BEFORE INSERT ON VF_GeneralSetting WHEN lower(NEW.VFPointer) = '") + kActiveKey +
        "' BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    Answer failed = save(kFull);
    EXPECT_EQ(failed.status, 500);
    // The handler puts its own prefix before the database error, so only that part is searched
    // for.
    EXPECT_NE(failed.body["error"].get<std::string>().find("ذخیره تنظیمات IVR ناموفق: "), std::string::npos) << failed.body;
    EXPECT_EQ(rowsOf(kChannel), before);
    json shown = listed();
    // The row count alone would miss updates that were kept. These are the values of the first
    // save; kFull would have shown 08:00-12:00 and the number 09120000001.
    EXPECT_EQ(shown["scheduling_to_call"], "09:00-10:00");
    EXPECT_EQ(shown["call_numbers"], "1");
    EXPECT_EQ(shown["last_number"], "-");
    EXPECT_EQ(shown["loop"], false);
    // Has to go before the next save: the `active` row is still missing, so that save inserts it
    // and would be aborted again.
    run("DROP TRIGGER fail_active;");

    // The delete of the eighth key in list order fails: every row stays.
    ASSERT_EQ(save(kFull).status, 200);
    // Fires on the row being removed, hence OLD; there is no NEW row in a delete trigger.
    run(std::string("CREATE TRIGGER fail_delete BEFORE DELETE ON VF_GeneralSetting WHEN lower(OLD.VFPointer) = '") +
        kCallNumbersKey + "' BEGIN SELECT RAISE(ABORT, 'locked'); END;");
    Answer notDeleted = call(ivrChannelDeleteHandler, "", {{"id", kChannel}});
    EXPECT_EQ(notDeleted.status, 500);
    // The delete handler passes the database message on without a prefix.
    EXPECT_NE(notDeleted.body["error"].get<std::string>().find("locked"), std::string::npos) << notDeleted.body;
    // All nine rows are back, including those deleted before the trigger fired.
    EXPECT_EQ(rowsOf(kChannel), 9);
    EXPECT_EQ(listed()["scheduling_to_call"], "08:00-12:00;14:00-18:00");
    run("DROP TRIGGER fail_delete;");

    // The line access write fails after the card number's: the card number stays as it was.
    ASSERT_EQ(call(ivrDialInfoSaveHandler, R"({"line_access": "9", "card_num": "SRV 0x01"})").status, 200);
    run(std::string("CREATE TRIGGER fail_line BEFORE UPDATE ON VF_GeneralSetting WHEN lower(NEW.VFPointer) = '") +
        kDialLineAccessKey + "' BEGIN SELECT RAISE(ABORT, 'busy'); END;");
    Answer dialFailed = call(ivrDialInfoSaveHandler, R"({"line_access": "0", "card_num": "SRV 0x02"})");
    EXPECT_EQ(dialFailed.status, 500);
    Answer after = call(ivrGetHandler, "");
    EXPECT_EQ(after.body["dial_card_num"], "SRV 0x01");
    EXPECT_EQ(after.body["dial_line_access"], "9");
}

// A key whose definition is gone does not fail the save: the others are written, the status stays
// 200 and the missing key is named by its JSON name.
TEST_F(IvrHandlers, KeysWithoutADefinitionAreReportedAsNotSaved) {
    run(std::string("DELETE FROM VakorFrameWork WHERE lower(VF_Id) IN ('") + kActiveKey + "', '" + kDialLineAccessKey + "');");
    Answer saved = save(kFull);
    ASSERT_EQ(saved.status, 200) << saved.body;
    EXPECT_EQ(saved.body, json({{"ok", true}, {"not_saved", {"active"}}}));
    // Nine keys less the skipped `active`.
    EXPECT_EQ(rowsOf(kChannel), 8);
    // A setting without a row is listed as false although the request sent true.
    EXPECT_EQ(listed()["active"], false);

    // The card number still has its definition, so only line_access is named.
    Answer dial = call(ivrDialInfoSaveHandler, R"({"line_access": "9", "card_num": "SRV 0x01"})");
    ASSERT_EQ(dial.status, 200) << dial.body;
    EXPECT_EQ(dial.body, json({{"ok", true}, {"not_saved", {"line_access"}}}));
}

TEST_F(IvrHandlers, ChannelSaveRefusals) {
    struct Case {
        const char* name;
        std::string body;
        int status;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"not JSON", "{", 400, "کانال مشخص نشده است"},
        {"no channel", R"({"settings": {}})", 400, "کانال مشخص نشده است"},
        {"a blank channel", R"({"channel_vf_id": "   "})", 400, "کانال مشخص نشده است"},
        {"a setting of the wrong type", json{{"channel_vf_id", kChannel}, {"settings", {{"active", "yes"}}}}.dump(), 400,
         "کانال مشخص نشده است"},
        {"an unknown channel", json{{"channel_vf_id", kUnknown}, {"settings", kFull}}.dump(), 404, "کانال یافت نشد"},
        {"a key that is not a GUID", json{{"channel_vf_id", "Line 2"}, {"settings", kFull}}.dump(), 404, "کانال یافت نشد"},
    };
    for (const auto& c : cases) {
        Answer answer = call(ivrChannelSaveHandler, c.body);
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_EQ(answer.body, json({{"error", c.error}})) << c.name;
    }
    // Counted over the whole table, so a write under a wrong or unknown channel would show too.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VF_GeneralSetting"), 0);

    // The channel key is trimmed, and settings left out count as empty.
    Answer spaced = call(ivrChannelSaveHandler, json{{"channel_vf_id", std::string("  ") + kChannel + " "}}.dump());
    EXPECT_EQ(spaced.status, 200) << spaced.body;
    EXPECT_EQ(listed()["last_number"], "-");
}

// Fills two channels and deletes one, so a delete that ignored the channel would be caught by the
// other one's nine rows. The id is sent with blanks around it, which the handler trims.
TEST_F(IvrHandlers, DeletingRemovesEverySettingOfTheChannelOnly) {
    ASSERT_EQ(save(kFull).status, 200);
    ASSERT_EQ(save(kFull, kOtherChannel).status, 200);
    Answer deleted = call(ivrChannelDeleteHandler, "", {{"id", std::string(" ") + kChannel + " "}});
    ASSERT_EQ(deleted.status, 200) << deleted.body;
    EXPECT_EQ(deleted.body, json({{"ok", true}}));
    EXPECT_EQ(rowsOf(kChannel), 0);
    EXPECT_EQ(rowsOf(kOtherChannel), 9);
    json shown = listed();
    EXPECT_EQ(shown["active"], false);
    // A deleted channel is still listed, but as one that was never configured.
    EXPECT_EQ(shown["has_settings"], false);
    EXPECT_EQ(shown["scheduling_to_call"], "");

    EXPECT_EQ(call(ivrChannelDeleteHandler, "", {{"id", kChannel}}).status, 200);  // nothing left: still fine
    // An id made of blanks only is empty after trimming, and is refused before the store is
    // called.
    Answer blank = call(ivrChannelDeleteHandler, "", {{"id", "  "}});
    EXPECT_EQ(blank.status, 400);
    EXPECT_EQ(blank.body, json({{"error", "شناسه کانال نامعتبر است"}}));
}

// A value is written only if its member was sent, and it is trimmed first: " 9 " is stored as "9".
// An empty text counts as sent and clears the value.
TEST_F(IvrHandlers, DialInfoWritesOnlyWhatIsSentTrimmed) {
    struct Case {
        const char* body;
        int status;
        const char* lineAccess;
        const char* cardNum;
    };
    // The order matters, because each case starts from what the one before left. The second sends
    // only a card number, so line_access is still "9" from the first; the refused ones repeat the
    // values of the case before them.
    const std::vector<Case> cases = {
        {R"({"line_access": " 9 ", "card_num": " SRV-A 0x03 "})", 200, "9", "SRV-A 0x03"},
        {R"({"card_num": "SRV-B 0x01"})", 200, "9", "SRV-B 0x01"},
        {R"({"line_access": "0"})", 200, "0", "SRV-B 0x01"},
        {R"({})", 200, "0", "SRV-B 0x01"},
        {R"({"line_access": 9})", 400, "0", "SRV-B 0x01"},
        {R"(nope)", 400, "0", "SRV-B 0x01"},
        {R"({"line_access": "", "card_num": ""})", 200, "", ""},
    };
    for (const auto& c : cases) {
        Answer answer = call(ivrDialInfoSaveHandler, c.body);
        EXPECT_EQ(answer.status, c.status) << c.body;
        // A number in place of a text and a body that is not JSON get the same answer.
        if (c.status == 400) {
            EXPECT_EQ(answer.body, json({{"error", "بدشکل داده ورودی"}})) << c.body;
        }
        auto stored = [&](const char* pointer) {
            auto row = test_.db().queryRow("SELECT strValue FROM VF_GeneralSetting WHERE VFPointer = @p1 AND Sequence = 1",
                                           {db::guidParam(pointer)});
            return row ? db::toString(row->values[0]) : std::string("<none>");
        };
        EXPECT_EQ(stored(kDialLineAccessKey), c.lineAccess) << c.body;
        EXPECT_EQ(stored(kDialCardNumKey), c.cardNum) << c.body;
    }
}

// Checks the full answer first, then drops tables one by one: without the cards the listing still
// works, without the channels it is unavailable.
TEST_F(IvrHandlers, TheListingAnswersChannelsCardsAndDialSettings) {
    ASSERT_EQ(call(ivrDialInfoSaveHandler, R"({"line_access": "9", "card_num": "SRV-A 0x03"})").status, 200);
    Answer answer = call(ivrGetHandler, "");
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body["ok"], true);
    EXPECT_EQ(answer.body["available"], true);
    EXPECT_FALSE(answer.body.contains("error"));
    ASSERT_EQ(answer.body["channels"].size(), 2u);
    // Ordered by server, card and number (cards by server and card); names trimmed; a NULL
    // ChannelID as null; a card whose server is missing has server "".
    EXPECT_EQ(answer.body["channels"][0]["id"], kOtherChannel);
    EXPECT_EQ(answer.body["channels"][0]["channel_id"], nullptr);
    EXPECT_EQ(answer.body["channels"][1]["name"], "Line 2");
    EXPECT_EQ(answer.body["channels"][1]["channel_id"], 3);
    // Card 2 of server 7 comes before card 1 of server 9, so the server outranks the card. It
    // sorts by number, not by name, as "" would otherwise come first.
    EXPECT_EQ(answer.body["cards"], json::parse(R"([
        {"id": "b1000000-0000-4000-8000-000000000001", "card_id": 2, "card_num": "0x03", "server": "SRV-A"},
        {"id": "b1000000-0000-4000-8000-000000000002", "card_id": 1, "card_num": "0x01", "server": ""}])"));
    EXPECT_EQ(answer.body["dial_line_access"], "9");
    EXPECT_EQ(answer.body["dial_card_num"], "SRV-A 0x03");

    // The card table is optional: without it the list is empty and the answer still ok.
    run("DROP TABLE OfflineCard;");
    Answer noCards = call(ivrGetHandler, "");
    EXPECT_EQ(noCards.body["ok"], true);
    EXPECT_EQ(noCards.body["cards"], json::array());
    EXPECT_EQ(noCards.body["channels"].size(), 2u);

    run("DROP TABLE OfflineChannel;");
    Answer missing = call(ivrGetHandler, "");
    // The dial texts come back empty although "9" is still stored, because the handler answers
    // before it reads anything.
    EXPECT_EQ(missing.status, 200);
    EXPECT_EQ(missing.body, json::parse(R"({"ok": false, "available": false, "error": "جدول کانالها در این دیتابیس یافت نشد",
        "channels": [], "cards": [], "dial_line_access": "", "dial_card_num": ""})"));
}

// Counts the statements of one listing with 2 channels and again with 42. Equal counts show that
// the settings are fetched together and not channel by channel.
TEST_F(IvrHandlers, TheListingsQueriesDoNotGrowWithTheChannels) {
    auto queriesFor = [&]() {
        // Passes the statements on to the test database and records them, so the listing runs for
        // real.
        db::testing::CountingExecer counted(test_.db());
        auto listing = readIvrListing(counted);
        EXPECT_TRUE(listing);
        return std::pair{counted.statements().size(), listing ? listing->channels.size() : 0};
    };
    ASSERT_EQ(save(kFull).status, 200);
    auto [few, fewChannels] = queriesFor();
    std::string script;
    for (int i = 0; i < 40; ++i) {
        // An id takes 36 characters, 24 of prefix and 12 digits, plus the closing zero, so 40
        // bytes are enough.
        char id[40];
        std::snprintf(id, sizeof id, "d1000000-0000-4000-8000-%012d", i);
        script += std::string("INSERT INTO OfflineChannel (VF_Id, ChannelID, ChannelNum, Name, RecordServerID, CardID) VALUES ('") +
                  id + "', " + std::to_string(100 + i) + ", " + std::to_string(i) + ", 'L', 7, 2);";
        // Each added channel gets a setting of its own, so that a lookup per channel would have
        // something to find.
        script += std::string("INSERT INTO VF_GeneralSetting (VFPointer, RecordIdPointer, Sequence, intValue) VALUES ('") +
                  kActiveKey + "', '" + id + "', 1, 1);";
    }
    run(script);
    auto [many, manyChannels] = queriesFor();
    // Without these two checks the equal counts below would prove nothing, as the added channels
    // might not have been listed at all.
    EXPECT_EQ(fewChannels, 2u);
    EXPECT_EQ(manyChannels, 42u);
    EXPECT_EQ(many, few);
    // The settings read once, with the nine keys as parameters.
    db::testing::CountingExecer counted(test_.db());
    ASSERT_TRUE(readIvrListing(counted));
    // Exactly one statement may match; the nine parameters show that all keys are asked for at
    // once.
    EXPECT_EQ(counted.count([](const auto& s) { return s.sql.find("VFPointer IN") != std::string::npos && s.params == 9; }), 1u);
}

}  // namespace
}  // namespace vakor::ivr
