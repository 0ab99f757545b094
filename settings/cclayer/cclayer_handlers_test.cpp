// The call-center inputs' handlers over a real schema database: what making, changing and
// removing a layer stores, what the listing answers (0 included where it is a real choice), the
// TCP password's mask, refusals, all-or-nothing creation, and a listing whose number of
// statements does not grow with the number of layers.
#include "settings/cclayer/cclayer_handlers.h"

#include <gtest/gtest.h>

#include "server/core/strings.h"
#include "server/db/testing/counting_execer.h"
#include "settings/cclayer/cclayer_store.h"
#include "settings/cclayer/testing/layer_test_support.h"

namespace vakor::cclayer {
namespace {

using nlohmann::json;
using testing::Answer;
using testing::LayerDatabase;

// Spelled out instead of taken from kPasswordMask, so a change of that constant makes these tests
// fail.
constexpr const char* kMask = "••••••";
// A well-formed key that no test gives to a layer, for the not-found paths.
constexpr const char* kUnknown = "f0000000-0000-4000-8000-0000000000ff";

// Drives the handlers against a LayerDatabase. GoogleTest builds a new fixture object for each
// test, so rows, triggers and dropped tables do not carry over between tests, but they do carry
// over between the cases of one test's loop.
class LayerHandlers : public ::testing::Test {
protected:
    // Adds a layer and gives its key; fails the test when the add is refused.
    std::string add(const json& body) {
        // The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
        // After a refused add the test therefore runs on with an empty key.
        Answer added = t_.call(cclayerSaveHandler, body.dump());
        EXPECT_EQ(added.status, 200) << added.body;
        EXPECT_EQ(added.body.value("ok", false), true) << added.body;
        return added.body.value("id", std::string());
    }

    // Unlike add, checks nothing, so refusals can be examined by the caller.
    Answer save(const json& body) { return t_.call(cclayerSaveHandler, body.dump()); }

    // The listed layer with the key; null when it is not listed.
    json listed(const std::string& id) {
        // Goes through the GET handler, so what is compared is the JSON a client would get, not
        // the store's records.
        Answer answer = t_.call(cclayerGetHandler, "");
        EXPECT_EQ(answer.status, 200);
        for (const auto& layer : answer.body["layers"]) {
            if (layer["id"] == id) return layer;
        }
        return nullptr;
    }

    // Packs three counts into one number: layers times 10000, settings times 100, patterns times
    // 1. 10904 reads as one layer, nine settings and four patterns. The digits stay apart only
    // while settings and patterns each number below 100.
    std::int64_t rowsOf(const std::string& id) {
        return t_.count("SELECT (SELECT COUNT(*) FROM CallCenterPhysicalLayer WHERE VF_Id = '" + id + "') * 10000 + " +
                        "(SELECT COUNT(*) FROM VF_GeneralSetting WHERE RecordIdPointer = '" + id + "') * 100 + " +
                        "(SELECT COUNT(*) FROM CallCenterFormat WHERE PhysicalLayerId = '" + id + "')");
    }

    // The same packing over the whole tables. It is compared before and after a refused request,
    // where an equal number means that no row was added or lost.
    std::int64_t allRows() {
        return t_.count("SELECT (SELECT COUNT(*) FROM CallCenterPhysicalLayer) * 10000 + "
                        "(SELECT COUNT(*) FROM VF_GeneralSetting) * 100 + (SELECT COUNT(*) FROM CallCenterFormat)");
    }

    LayerDatabase t_;
};

// Each case adds a layer, then checks both the stored rows and the listed params, as the two
// differ for the password: stored as text, answered as the mask.
TEST_F(LayerHandlers, ANewLayerTakesTheDefaultsOfWhatWasNotGiven) {
    struct Case {
        const char* name;
        json body;
        std::map<std::string, json> stored;
        json answered;  // the listing's params
    };
    // The zero case shows the split: baud_rate 0 becomes 19200 and data_bit 0 becomes 8, while
    // parity, stop_bit, handshake, rts and dtr keep their 0. A null counts as not given, so parity
    // null ends as 2. The mask sent for a new layer has no stored password to keep, so none is
    // stored and none is answered.
    const std::vector<Case> cases = {
        {"serial without params",
         {{"port_type", "SerialPort"}, {"port", " COM3 "}, {"computer_name", " PC-7 "}},
         {{"is_active", 1}, {"baud_rate", 19200}, {"data_bit", 8}, {"parity", 2}, {"stop_bit", 1}, {"handshake", 2},
          {"rts", 1}, {"dtr", 1}},
         {{"is_active", true}, {"baud_rate", 19200}, {"data_bit", 8}, {"parity", 2}, {"stop_bit", 1}, {"handshake", 2},
          {"rts", 1}, {"dtr", 1}}},
        {"serial with zeros",
         {{"port_type", "SerialPort"},
          {"port", "COM4"},
          {"params",
           {{"is_active", false}, {"baud_rate", 0}, {"data_bit", 0}, {"parity", 0}, {"stop_bit", 0}, {"handshake", 0},
            {"rts", 0}, {"dtr", 0}}}},
         {{"is_active", 0}, {"baud_rate", 19200}, {"data_bit", 8}, {"parity", 0}, {"stop_bit", 0}, {"handshake", 0},
          {"rts", 0}, {"dtr", 0}},
         {{"is_active", false}, {"baud_rate", 19200}, {"data_bit", 8}, {"parity", 0}, {"stop_bit", 0}, {"handshake", 0},
          {"rts", 0}, {"dtr", 0}}},
        {"serial with nulls",
         {{"port_type", "SerialPort"}, {"port", "COM5"}, {"params", {{"parity", nullptr}, {"baud_rate", 9600}}}},
         {{"is_active", 1}, {"baud_rate", 9600}, {"data_bit", 8}, {"parity", 2}, {"stop_bit", 1}, {"handshake", 2},
          {"rts", 1}, {"dtr", 1}},
         {{"is_active", true}, {"baud_rate", 9600}, {"data_bit", 8}, {"parity", 2}, {"stop_bit", 1}, {"handshake", 2},
          {"rts", 1}, {"dtr", 1}}},
        {"tcp without params",
         {{"port_type", "TcpIp"}, {"port", "10.0.0.9"}},
         {{"is_active", 1}, {"tcp_port", 2300}},
         {{"is_active", true}, {"tcp_port", 2300}}},
        {"tcp with port and password",
         {{"port_type", "TcpIp"}, {"port", "10.0.0.10"}, {"params", {{"tcp_port", 2401}, {"tcp_password", " p w "}}}},
         {{"is_active", 1}, {"tcp_port", 2401}, {"tcp_password", " p w "}},
         {{"is_active", true}, {"tcp_port", 2401}, {"tcp_password", kMask}}},
        {"tcp with the mask as password",
         {{"port_type", "TcpIp"}, {"port", "10.0.0.11"}, {"params", {{"tcp_port", 0}, {"tcp_password", kMask}}}},
         {{"is_active", 1}, {"tcp_port", 2300}},
         {{"is_active", true}, {"tcp_port", 2300}}},
    };
    for (const auto& c : cases) {
        std::string id = add(c.body);
        // Tells storedParams which type's settings to read.
        bool tcp = c.body["port_type"] == "TcpIp";
        // Whole maps are compared, so a parameter too many fails as well as a missing or wrong
        // one.
        EXPECT_EQ(t_.storedParams(id, tcp), c.stored) << c.name;
        json layer = listed(id);
        // listed gives null for a layer it does not find; stopping here keeps the lookups below
        // from running on null.
        ASSERT_TRUE(layer.is_object()) << c.name;
        EXPECT_EQ(layer["params"], c.answered) << c.name;
        // The request names no patterns; the four come with the creation of the layer.
        EXPECT_EQ(layer["format_count"], 4) << c.name;
        // The port is stored without its outer blanks: " COM3 " is listed as "COM3".
        EXPECT_EQ(layer["port"], trimCopy(c.body["port"].get<std::string>())) << c.name;
    }
    // The computer name is trimmed like the port.
    EXPECT_EQ(listed(add({{"port_type", "SerialPort"}, {"port", "COM9"}, {"computer_name", " PC-7 "}}))["computer_name"],
              "PC-7");
}

// The cases change one layer in turn, each sending a single parameter. Zero is kept for the codes,
// but for baud_rate and data_bit it brings the default back.
TEST_F(LayerHandlers, ZeroIsStoredAndAnsweredWhereItIsARealChoice) {
    std::string id = add({{"port_type", "SerialPort"}, {"port", "COM1"}});
    struct Case {
        const char* param;
        json sent;
        json stored;    // null: no change from before
        json answered;  // null: left out of the answer
    };
    // Some parameters come twice so that the second value must replace the first: parity goes from
    // 0 to 4, rts from 0 to 1, baud_rate from 19200 to 115200. The stop_bit 0 set here is still
    // needed by the last check of the test.
    const std::vector<Case> cases = {
        {"parity", 0, 0, 0},      {"stop_bit", 0, 0, 0},   {"handshake", 0, 0, 0}, {"rts", 0, 0, 0},
        {"dtr", 0, 0, 0},         {"parity", 4, 4, 4},     {"rts", 1, 1, 1},       {"baud_rate", 0, 19200, 19200},
        {"baud_rate", 115200, 115200, 115200},             {"data_bit", 0, 8, 8},  {"data_bit", 7, 7, 7},
    };
    for (const auto& c : cases) {
        Answer saved = save({{"id", id}, {"params", {{c.param, c.sent}}}});
        ASSERT_EQ(saved.status, 200) << c.param << ": " << saved.body;
        // at throws when the parameter has no row, so a lost setting cannot pass as a zero.
        EXPECT_EQ(t_.storedParams(id, false).at(c.param), c.stored) << c.param << " " << c.sent;
        EXPECT_EQ(listed(id)["params"][c.param], c.answered) << c.param << " " << c.sent;
    }
    // A baud rate stored as 0, and a parity without a row, are left out; 0 for the stop bits stays.
    t_.run(std::string("UPDATE VF_GeneralSetting SET intValue = 0 WHERE VFPointer = '") +
           testing::kSerialKeys.at("baud_rate") + "';" + "DELETE FROM VF_GeneralSetting WHERE VFPointer = '" +
           testing::kSerialKeys.at("parity") + "';");
    // The rows were changed by SQL because a save cannot produce this state: it turns a baud rate
    // of 0 into 19200.
    json params = listed(id)["params"];
    EXPECT_FALSE(params.contains("baud_rate")) << params;
    EXPECT_FALSE(params.contains("parity")) << params;
    // Still the 0 saved by the second case above, now next to a baud_rate of 0 that is left out.
    EXPECT_EQ(params["stop_bit"], 0) << params;
}

// The mask, an absent password and an empty one each leave the stored text alone. Only a different
// text replaces it, and it is stored with its blanks.
TEST_F(LayerHandlers, AStoredTcpPasswordIsMaskedAndKeptUnlessANewOneIsSent) {
    std::string id = add({{"port_type", "TcpIp"}, {"port", "10.0.0.5"}, {"params", {{"tcp_password", "Pbx 1234"}}}});
    struct Case {
        const char* name;
        json params;
        const char* stored;
    };
    // The new password has to come last, since the cases before it expect "Pbx 1234" to be still
    // stored.
    const std::vector<Case> cases = {
        {"the mask", {{"is_active", true}, {"tcp_password", kMask}}, "Pbx 1234"},
        {"no password", {{"is_active", true}, {"tcp_port", 2300}}, "Pbx 1234"},
        {"an empty password", {{"tcp_password", ""}}, "Pbx 1234"},
        {"a new password, kept as sent", {{"tcp_password", " new pw "}}, " new pw "},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(save({{"id", id}, {"params", c.params}}).status, 200) << c.name;
        EXPECT_EQ(t_.storedParams(id, true).at("tcp_password"), c.stored) << c.name;
        Answer all = t_.call(cclayerGetHandler, "");
        EXPECT_EQ(listed(id)["params"]["tcp_password"], kMask) << c.name;
        // Searches the whole answer, not just the one member, for pieces of both passwords. The
        // member name tcp_password does not contain "pw", so it cannot set off the search.
        EXPECT_EQ(all.body.dump().find("pw"), std::string::npos) << c.name;
        EXPECT_EQ(all.body.dump().find("Pbx"), std::string::npos) << c.name;
    }
    // A password of blanks only reads as none.
    t_.run(std::string("UPDATE VF_GeneralSetting SET strValue = '   ' WHERE VFPointer = '") +
           testing::kTcpKeys.at("tcp_password") + "';");
    // With only blanks stored, even the mask is left out, so a client sees the layer as having no
    // password.
    EXPECT_FALSE(listed(id)["params"].contains("tcp_password"));
}

// A trigger makes one insert of the creation fail, and the row counts must then be as before,
// whichever step it was.
TEST_F(LayerHandlers, AFailedCreationLeavesNothingBehind) {
    struct Case {
        const char* name;
        const char* trigger;  // makes one step fail
        const char* prefix;
    };
    // The triggers are aimed at single rows. A serial layer sent without params gets 2 for parity
    // and handshake, which sets off the first one; the second waits for the pattern named
    // OutgoingCall, so other patterns may already have been inserted by then.
    const std::vector<Case> cases = {
        {"parameters", "CREATE TRIGGER refuse BEFORE INSERT ON VF_GeneralSetting WHEN NEW.intValue = 2 "
                       "BEGIN SELECT RAISE(ABORT, 'no parameters today'); END;",
         "ذخیره پارامترهای لایه ناموفق: "},
        {"patterns", "CREATE TRIGGER refuse BEFORE INSERT ON CallCenterFormat WHEN NEW.chPatternName = 'OutgoingCall' "
                     "BEGIN SELECT RAISE(ABORT, 'no patterns today'); END;",
         "ایجاد الگوهای پیشفرض ناموفق: "},
        {"layer", "CREATE TRIGGER refuse BEFORE INSERT ON CallCenterPhysicalLayer "
                  "BEGIN SELECT RAISE(ABORT, 'no layers today'); END;",
         "افزودن لایه ناموفق: "},
    };
    for (const auto& c : cases) {
        std::int64_t before = allRows();
        t_.run(c.trigger);
        Answer refused = save({{"port_type", "SerialPort"}, {"port", "COM2"}});
        EXPECT_EQ(refused.status, 500) << c.name;
        std::string error = refused.body.value("error", "");
        // rfind with position 0 matches only at the start, so this asks whether the error begins
        // with the prefix.
        EXPECT_EQ(error.rfind(c.prefix, 0), 0u) << c.name << ": " << error;
        // The word comes from the trigger's own message, which shows that the database's cause
        // follows the prefix.
        EXPECT_NE(error.find("today"), std::string::npos) << c.name << ": " << error;
        EXPECT_FALSE(refused.body.contains("ok")) << c.name;
        // Rows written before the failing step must be gone too.
        EXPECT_EQ(allRows(), before) << c.name;
        // The three triggers share one name, so the next CREATE would fail if this one stayed; it
        // would also go on refusing inserts.
        t_.run("DROP TRIGGER refuse;");
    }
}

// Runs a chain of partial changes on one layer and checks after each that nothing else moved.
TEST_F(LayerHandlers, AChangeWritesOnlyWhatWasSent) {
    // Parity 3 and rts 0 differ from the defaults 2 and 1, so a change that wrongly put defaults
    // back would show.
    std::string id = add({{"port_type", "SerialPort"}, {"port", "COM1"}, {"computer_name", "PC-1"},
                          {"params", {{"parity", 3}, {"rts", 0}}}});
    // Joins the three columns into one text, so a case can state the whole expected row, such as
    // "SerialPort|COM2|PC-1".
    auto layerRow = [&] {
        return t_.scalar("SELECT CONCAT(PortType, '|', Port, '|', ComputerName) FROM CallCenterPhysicalLayer WHERE VF_Id = '" +
                         id + "'");
    };
    struct Case {
        const char* name;
        json body;
        const char* row;
        std::map<std::string, json> changedParams;
    };
    // The cases build on each other: COM2 from the first is expected in the second, PC-2 from the
    // second in the third. Reordering them means rewriting the expected rows. The third sends
    // another type along with a port; the port is taken and the type is not.
    const std::vector<Case> cases = {
        {"only the port", {{"port", " COM2 "}}, "SerialPort|COM2|PC-1", {}},
        {"only the computer name", {{"computer_name", "PC-2"}}, "SerialPort|COM2|PC-2", {}},
        {"the type is kept", {{"port_type", "TcpIp"}, {"port", "10.0.0.1"}}, "SerialPort|10.0.0.1|PC-2", {}},
        {"one parameter", {{"params", {{"handshake", 0}}}}, "SerialPort|10.0.0.1|PC-2", {{"handshake", 0}}},
        {"params without is_active", {{"params", {{"dtr", 0}}}}, "SerialPort|10.0.0.1|PC-2", {{"dtr", 0}}},
        {"deactivated", {{"params", {{"is_active", false}}}}, "SerialPort|10.0.0.1|PC-2", {{"is_active", 0}}},
        {"parameters of the other type", {{"params", {{"tcp_port", 2400}, {"tcp_password", "x"}}}},
         "SerialPort|10.0.0.1|PC-2", {}},
    };
    for (const auto& c : cases) {
        // Read anew for each case, as earlier cases have already changed parameters.
        auto before = t_.storedParams(id, false);
        json body = c.body;
        // The blanks around the key must be ignored; the answer checked below carries the key
        // without them.
        body["id"] = std::string(" ") + id + " ";
        Answer saved = save(body);
        ASSERT_EQ(saved.status, 200) << c.name << ": " << saved.body;
        EXPECT_EQ(saved.body, json({{"ok", true}, {"id", id}})) << c.name;
        EXPECT_EQ(layerRow(), json(c.row)) << c.name;
        auto expected = before;
        // Only the listed parameters may differ from before. For the case with handshake 0, the
        // other seven must keep their values.
        for (const auto& [name, value] : c.changedParams) expected[name] = value;
        EXPECT_EQ(t_.storedParams(id, false), expected) << c.name;
        // Eight is the number of serial parameters. Counting the rows directly also catches
        // tcp_port or tcp_password rows written by the last case, and a change that inserts a
        // second row instead of updating.
        EXPECT_EQ(t_.count("SELECT COUNT(*) FROM VF_GeneralSetting WHERE RecordIdPointer = '" + id + "'"), 8) << c.name;
    }
}

// Each refusal must give its status and its exact text and leave the row counts unchanged.
TEST_F(LayerHandlers, RefusalsAnswerTheirTextAndWriteNothing) {
    // A real layer, so the change to a blank port is refused for the port and not for an unknown
    // key.
    std::string id = add({{"port_type", "TcpIp"}, {"port", "10.0.0.1"}});
    struct Case {
        const char* name;
        std::string body;
        int status;
        const char* error;
    };
    // Bodies are raw text because "{port" and the bare null could not go through save as objects.
    // The last two cases tell an unknown layer apart whether the change touches the layer's own
    // row or just its params, so no settings are written for a layer that is not there.
    const std::vector<Case> cases = {
        {"not JSON", "{port", 400, "بدشکل داده ورودی"},
        {"null", "null", 400, "بدشکل داده ورودی"},
        {"a number for the port", R"({"port_type": "SerialPort", "port": 1})", 400, "بدشکل داده ورودی"},
        {"params not an object", R"({"port_type": "SerialPort", "port": "COM1", "params": [1]})", 400, "بدشکل داده ورودی"},
        {"RTS as a boolean", R"({"port_type": "SerialPort", "port": "COM1", "params": {"rts": true}})", 400,
         "بدشکل داده ورودی"},
        {"a type in other letter case", R"({"port_type": "serialport", "port": "COM1"})", 400, "نوع لایه معتبر نیست"},
        {"no type", R"({"port": "COM1"})", 400, "نوع لایه معتبر نیست"},
        {"a port of blanks", R"({"port_type": "TcpIp", "port": "   "})", 400, "پورت/IP خالی است"},
        {"no port", R"({"port_type": "TcpIp"})", 400, "پورت/IP خالی است"},
        {"a change to a blank port", json({{"id", id}, {"port", " "}}).dump(), 400, "پورت/IP خالی است"},
        {"a change of an unknown layer", json({{"id", kUnknown}, {"port", "COM1"}}).dump(), 404, "لایه یافت نشد"},
        {"params of an unknown layer", json({{"id", kUnknown}, {"params", {{"rts", 1}}}}).dump(), 404, "لایه یافت نشد"},
    };
    for (const auto& c : cases) {
        std::int64_t before = allRows();
        Answer refused = t_.call(cclayerSaveHandler, c.body);
        EXPECT_EQ(refused.status, c.status) << c.name;
        // The whole body is compared, so an extra member such as ok would fail.
        EXPECT_EQ(refused.body, json({{"error", c.error}})) << c.name;
        EXPECT_EQ(allRows(), before) << c.name;
    }
    // The delete handler takes the key from the path, not from the body; one made of blanks is
    // refused with 400.
    Answer blank = t_.call(cclayerDeleteHandler, "", {}, {{"id", "  "}});
    EXPECT_EQ(blank.status, 400);
    EXPECT_EQ(blank.body, json({{"error", "شناسه لایه نامعتبر است"}}));
}

// Removes one of two layers and checks by rowsOf what is left of both.
TEST_F(LayerHandlers, DeletingALayerRemovesItsParametersAndPatternsOnly) {
    std::string gone = add({{"port_type", "SerialPort"}, {"port", "COM1"}});
    std::string kept = add({{"port_type", "TcpIp"}, {"port", "10.0.0.1"}, {"params", {{"tcp_password", "pw"}}}});
    // A setting of another kind that names the layer is not one of its parameters.
    t_.run("INSERT INTO VakorFrameWork (VF_Id, Data) VALUES ('d0000000-0000-4000-8000-000000000001', 'other');"
           "INSERT INTO VF_GeneralSetting (VFPointer, RecordIdPointer, Sequence, intValue) VALUES "
           "('d0000000-0000-4000-8000-000000000001', '" + gone + "', 1, 5);");
    // One layer, nine settings and four patterns: the eight serial parameters plus the foreign
    // setting added above.
    EXPECT_EQ(rowsOf(gone), 10904);
    // One layer, three settings and four patterns: is_active, tcp_port and tcp_password.
    EXPECT_EQ(rowsOf(kept), 10304);
    // The first round removes the layer although its key has a leading blank. The second repeats
    // the same key and the third uses an unknown one; both find nothing and are still answered as
    // ok.
    for (const std::string& id : {std::string(" ") + gone, gone, std::string(kUnknown)}) {
        Answer removed = t_.call(cclayerDeleteHandler, "", {}, {{"id", id}});
        EXPECT_EQ(removed.status, 200) << id;
        EXPECT_EQ(removed.body, json({{"ok", true}})) << id;
    }
    // 100 is one setting and nothing else: the foreign row outlives the layer it names.
    EXPECT_EQ(rowsOf(gone), 100);
    EXPECT_EQ(rowsOf(kept), 10304);
}

// Guards against a query per layer: the count for two layers must equal the count for thirteen.
TEST_F(LayerHandlers, TheListingRunsAFixedNumberOfStatements) {
    auto statementsFor = [&](int serial, int tcp) {
        // Cleared on each call, because the size check below expects exactly serial + tcp layers.
        t_.run("DELETE FROM CallCenterPhysicalLayer; DELETE FROM VF_GeneralSetting; DELETE FROM CallCenterFormat;");
        for (int i = 0; i < serial; ++i) add({{"port_type", "SerialPort"}, {"port", "COM" + std::to_string(i)}});
        for (int i = 0; i < tcp; ++i) {
            add({{"port_type", "TcpIp"}, {"port", "10.0.0." + std::to_string(i)}, {"params", {{"tcp_password", "pw"}}}});
        }
        // The store is called directly, so the table check made by the GET handler is not counted.
        db::testing::CountingExecer counted(t_.db());
        auto layers = listCCLayers(counted);
        EXPECT_TRUE(layers) << layers.error().message;
        EXPECT_EQ(layers ? layers->size() : 0u, static_cast<std::size_t>(serial + tcp));
        if (layers) {
            for (const auto& layer : *layers) {
                EXPECT_EQ(layer.formatCount, 4);
                // Each TCP layer above was added with a password and no serial layer was, so the
                // flag must follow the type.
                EXPECT_EQ(layer.params.hasPassword, layer.isTcp());
            }
        }
        return counted.statements().size();
    };
    std::size_t few = statementsFor(1, 1);
    EXPECT_EQ(few, 3u);
    // Thirteen layers of both types, and still three statements.
    EXPECT_EQ(statementsFor(6, 7), few);
}

// Drops the tables one after the other: without the settings the listing still works, without the
// layers it is reported as unavailable.
TEST_F(LayerHandlers, MissingTablesAreReportedInTheAnswer) {
    std::string id = add({{"port_type", "SerialPort"}, {"port", "COM1"}});
    // Without the settings table the layers are listed inactive and without parameters.
    t_.run("DROP TABLE VF_GeneralSetting;");
    Answer bare = t_.call(cclayerGetHandler, "");
    ASSERT_EQ(bare.status, 200);
    EXPECT_EQ(bare.body["ok"], true);
    ASSERT_EQ(bare.body["layers"].size(), 1u);
    // Exactly this one member: is_active is written even without a stored setting, and its
    // starting value is false.
    EXPECT_EQ(bare.body["layers"][0]["params"], json({{"is_active", false}}));
    EXPECT_EQ(bare.body["layers"][0]["format_count"], 4);

    t_.run("DROP TABLE CallCenterPhysicalLayer;");
    Answer missing = t_.call(cclayerGetHandler, "");
    // Still 200; the missing table shows only in the body.
    EXPECT_EQ(missing.status, 200);
    EXPECT_EQ(missing.body, json({{"ok", false},
                                  {"available", false},
                                  {"error", "جدول لایه فیزیکی مرکز تماس در این دیتابیس یافت نشد"},
                                  {"layers", json::array()}}));
}

}  // namespace
}  // namespace vakor::cclayer
