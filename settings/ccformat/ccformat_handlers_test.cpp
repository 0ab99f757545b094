// The message patterns' handlers over a real schema database: the four patterns a new layer
// starts with, texts stored as sent and read back (the row separator untrimmed), a change that
// replaces the whole pattern, and refusals that write nothing.
#include "settings/ccformat/ccformat_handlers.h"

#include <gtest/gtest.h>

#include "server/core/strings.h"
#include "settings/cclayer/cclayer_handlers.h"
#include "settings/cclayer/testing/layer_test_support.h"

namespace vakor::ccformat {
namespace {

using nlohmann::json;
using cclayer::testing::Answer;
using cclayer::testing::LayerDatabase;

// A well-formed id that no row here has; it serves as an unknown layer, an unknown pattern and an
// unknown key to delete.
constexpr const char* kUnknown = "f0000000-0000-4000-8000-0000000000ff";

// Gives each test its own database with one layer, made through the layer's save handler so that
// the default patterns come with it. The helpers go through the handlers as well, so they see what
// a client sees; tests that need the stored columns query t_ directly.
class FormatHandlers : public ::testing::Test {
protected:
    // The assertion is fatal: when the layer cannot be added, the test body is skipped and does
    // not run with an empty layer_.
    void SetUp() override {
        Answer added = t_.call(cclayer::cclayerSaveHandler, R"({"port_type": "SerialPort", "port": "COM1"})");
        ASSERT_EQ(added.status, 200) << added.body;
        layer_ = added.body["id"];
    }

    // Reads through the get handler, so texts come back as listed, which can differ from the
    // stored column: NULL shows as "" and a pattern key is trimmed.
    json patterns(const std::string& layer) { return t_.call(ccformatGetHandler, "", {{"layer", layer}}).body["patterns"]; }

    // Gives JSON null when the fixture's layer lists no pattern with this id.
    json pattern(const std::string& id) {
        for (const auto& p : patterns(layer_)) {
            if (p["id"] == id) return p;
        }
        return nullptr;
    }

    // Takes the body by value, so the layer id can be set without changing the caller's. The check
    // is an EXPECT because a fatal assertion needs a function returning void; after a failed save
    // the id comes back as "".
    std::string add(json body) {
        body["layer_id"] = layer_;
        Answer added = t_.call(ccformatSaveHandler, body.dump());
        EXPECT_EQ(added.status, 200) << added.body;
        return added.body.value("id", std::string());
    }

    LayerDatabase t_;
    std::string layer_;
};

TEST_F(FormatHandlers, ANewLayerHasTheFourDefaultPatterns) {
    // The blanks around the id check that the handler trims the query value.
    Answer answer = t_.call(ccformatGetHandler, "", {{"layer", " " + layer_ + " "}});
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body["ok"], true);
    EXPECT_EQ(answer.body["available"], true);
    ASSERT_EQ(answer.body["layers"].size(), 1u);
    EXPECT_EQ(answer.body["layers"][0]["format_count"], 4);
    json listed = answer.body["patterns"];
    // The ids are not known ahead, so they are dropped before the comparison; layer_id is checked
    // first and then dropped as well.
    for (auto& p : listed) {
        EXPECT_EQ(p["layer_id"], layer_);
        p.erase("id");
        p.erase("layer_id");
    }
    // JSON arrays compare in order, so this also fixes the order of the listing, here by pattern
    // name. Members of an object compare regardless of order.
    const json expected = json::parse(R"([
      {"pattern_name": "IncamingCall", "pattern_key": "<I>",
       "pattern_format": ":DATE_ymd:,:TIME_S:,:EXT:,:CO:,:CALLERID:,:RING:,:DURATION:,:NI:", "filter": "<I>,<D>,<D>*<I>",
       "transfer": "TR", "internal": "EXT", "is_not_answer": "NA", "row_spliter": " ", "direction": 0},
      {"pattern_name": "IsInternal", "pattern_key": "EXT", "pattern_format": ":DATE_ymd:,:TIME_S:,:EXT:,:CALLNUM:",
       "filter": "EXT", "transfer": "TR", "internal": "EXT", "is_not_answer": "NA", "row_spliter": " ", "direction": 1},
      {"pattern_name": "No Important Row", "pattern_key": "ALM,---,Date", "pattern_format": "", "filter": "",
       "transfer": "", "internal": "", "is_not_answer": "", "row_spliter": " ", "direction": 0},
      {"pattern_name": "OutgoingCall", "pattern_key": "",
       "pattern_format": ":DATE_ymd:,:TIME_S:,:EXT:,:CO:,:CALLNUM:,:DURATION:,:NI:", "filter": "", "transfer": "TR",
       "internal": "EXT", "is_not_answer": "NA", "row_spliter": " ", "direction": 1}
    ])");
    // The listing alone cannot tell NULL from an empty text or a direction of 0, so the queries
    // below look at the columns themselves.
    EXPECT_EQ(listed, expected);
    // The columns a default pattern does not name keep the table's default (NULL).
    EXPECT_EQ(t_.count("SELECT COUNT(*) FROM CallCenterFormat WHERE chPatternName = 'No Important Row' AND "
                       "chPatternFormat IS NULL AND iDirection IS NULL AND chTransfer IS NULL"),
              1);
    EXPECT_EQ(t_.count("SELECT COUNT(*) FROM CallCenterFormat WHERE chPatternName = 'OutgoingCall' AND chPatternKey IS NULL"), 1);
}

// Covers three forms of a text: as sent, as stored and as listed. A key of " K " is stored with
// its blanks but listed as "K", while the separator keeps its blanks in both. An empty text, or
// one not sent, is stored as NULL and listed as "".
TEST_F(FormatHandlers, TextsAreStoredAsSentAndTheSeparatorComesBackUntrimmed) {
    struct Case {
        const char* name;
        json sent;            // row_spliter and pattern_key as sent
        json storedSpliter;   // the column as stored
        json answeredSpliter;
        json storedKey;
    };
    const std::vector<Case> cases = {
        {"one blank", {{"row_spliter", " "}, {"pattern_key", " K "}}, " ", " ", " K "},
        {"blanks around", {{"row_spliter", "  ;  "}, {"pattern_key", "<I>"}}, "  ;  ", "  ;  ", "<I>"},
        {"a tab", {{"row_spliter", "\t"}, {"pattern_key", ""}}, "\t", "\t", nullptr},
        {"empty", {{"row_spliter", ""}}, nullptr, "", nullptr},
    };
    // The added patterns pile up on the same layer, so each is looked up by its id and not by its
    // position.
    for (const auto& c : cases) {
        json body = c.sent;
        body["pattern_name"] = c.name;
        std::string id = add(body);
        EXPECT_EQ(t_.scalar("SELECT chRowSpliter FROM CallCenterFormat WHERE VF_Id = '" + id + "'"), c.storedSpliter) << c.name;
        EXPECT_EQ(t_.scalar("SELECT chPatternKey FROM CallCenterFormat WHERE VF_Id = '" + id + "'"), c.storedKey) << c.name;
        json listed = pattern(id);
        EXPECT_EQ(listed["row_spliter"], c.answeredSpliter) << c.name;
        // The expected key is derived from the sent one: " K " gives "K", and a case that sends no
        // key gives "".
        EXPECT_EQ(listed["pattern_key"], trimCopy(c.sent.value("pattern_key", ""))) << c.name;

        // Saving the pattern as listed keeps its separator.
        listed["layer_id"] = layer_;
        // Sends back the listed object itself, which works because the listing and the request use
        // the same member names. Its key is already trimmed, so only the separator is compared
        // afterwards.
        ASSERT_EQ(t_.call(ccformatSaveHandler, listed.dump()).status, 200) << c.name;
        EXPECT_EQ(pattern(id)["row_spliter"], c.answeredSpliter) << c.name;
    }
}

// A member left out of a change is cleared, not kept. The pattern starts with a value in each
// member so that one surviving the change would show.
TEST_F(FormatHandlers, AChangeReplacesTheWholePattern) {
    std::string id = add({{"pattern_name", "Full"}, {"pattern_key", "K"}, {"pattern_format", ":EXT:"}, {"filter", "F"},
                          {"transfer", "T"}, {"internal", "I"}, {"is_not_answer", "N"}, {"row_spliter", "|"},
                          {"direction", 1}});
    // The id is sent with blanks around it; the answer below must hold the trimmed one, which is
    // also the id the store has to match.
    Answer changed = t_.call(ccformatSaveHandler, json({{"id", " " + id + " "}, {"layer_id", layer_},
                                                        {"pattern_name", "Renamed"}}).dump());
    ASSERT_EQ(changed.status, 200) << changed.body;
    EXPECT_EQ(changed.body, json({{"ok", true}, {"id", id}}));
    EXPECT_EQ(pattern(id), json({{"id", id}, {"layer_id", layer_}, {"pattern_name", "Renamed"}, {"pattern_key", ""},
                                 {"pattern_format", ""}, {"filter", ""}, {"transfer", ""}, {"internal", ""},
                                 {"is_not_answer", ""}, {"row_spliter", ""}, {"direction", 0}}));
    // The omitted texts become NULL, but the omitted direction becomes 0, because
    // readFormatRequest fills it in. The default patterns differ: where they name no direction the
    // column stays NULL.
    EXPECT_EQ(t_.count("SELECT COUNT(*) FROM CallCenterFormat WHERE VF_Id = '" + id + "' AND chPatternKey IS NULL AND "
                       "chRowSpliter IS NULL AND chFilter IS NULL AND iDirection = 0 AND PhysicalLayerId = '" + layer_ + "'"),
              1);
}

// The cases follow the order of the handler's checks: unreadable body, missing layer, unknown
// layer, unknown pattern.
TEST_F(FormatHandlers, RefusalsAnswerTheirTextAndWriteNothing) {
    std::string id = add({{"pattern_name", "Mine"}});
    // Folds the row count and the total name length into one number. The four defaults have 50
    // letters and blanks in their names and "Mine" has 4, giving 5 * 1000 + 54 = 5054. Adding a
    // pattern "x" would give 6055, and renaming "Mine" to "x" would give 5051, so both kinds of
    // write show.
    const std::string rows = "SELECT COUNT(*) * 1000 + SUM(LENGTH(COALESCE(chPatternName, ''))) FROM CallCenterFormat";
    struct Case {
        const char* name;
        std::string body;
        int status;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"not JSON", "[", 400, "بدشکل داده ورودی"},
        {"a number for a text", json({{"layer_id", layer_}, {"filter", 5}}).dump(), 400, "بدشکل داده ورودی"},
        {"a direction in text", json({{"layer_id", layer_}, {"direction", "1"}}).dump(), 400, "بدشکل داده ورودی"},
        {"no layer", R"({"pattern_name": "x"})", 400, "لایه فیزیکی مشخص نشده است"},
        {"a blank layer", R"({"layer_id": "  ", "pattern_name": "x"})", 400, "لایه فیزیکی مشخص نشده است"},
        {"an unknown layer", json({{"layer_id", kUnknown}, {"pattern_name", "x"}}).dump(), 400, "لایه فیزیکی یافت نشد"},
        {"a change of an unknown pattern", json({{"id", kUnknown}, {"layer_id", layer_}, {"pattern_name", "x"}}).dump(),
         404, "الگو یافت نشد"},
    };
    for (const auto& c : cases) {
        std::int64_t before = t_.count(rows);
        Answer refused = t_.call(ccformatSaveHandler, c.body);
        EXPECT_EQ(refused.status, c.status) << c.name;
        // Compares the whole body, so an extra member such as ok or id beside the error would fail
        // too.
        EXPECT_EQ(refused.body, json({{"error", c.error}})) << c.name;
        EXPECT_EQ(t_.count(rows), before) << c.name;
    }
    // A blank id in the path counts as no id and is refused before the store is called.
    Answer blank = t_.call(ccformatDeleteHandler, "", {}, {{"id", " "}});
    EXPECT_EQ(blank.status, 400);
    EXPECT_EQ(blank.body, json({{"error", "شناسه الگو نامعتبر است"}}));

    // Deletes are idempotent.
    for (const std::string& key : {id, id, std::string(kUnknown)}) {
        // The keys are an existing pattern, the same one once more, and one that never existed.
        Answer removed = t_.call(ccformatDeleteHandler, "", {}, {{"id", key}});
        EXPECT_EQ(removed.status, 200) << key;
        EXPECT_EQ(removed.body, json({{"ok", true}})) << key;
    }
    // The defaults remain: the deletes removed just the added pattern, and the refused saves left
    // none behind.
    EXPECT_EQ(patterns(layer_).size(), 4u);
}

TEST_F(FormatHandlers, TheListingAnswersWhatItCouldRead) {
    // Without a layer in the query the layers are still listed and ok stays true.
    Answer noLayer = t_.call(ccformatGetHandler, "");
    EXPECT_EQ(noLayer.body["ok"], true);
    EXPECT_EQ(noLayer.body["layers"].size(), 1u);
    EXPECT_EQ(noLayer.body["patterns"], json::array());
    EXPECT_EQ(patterns(kUnknown), json::array());

    // With the layers' table gone and the patterns' table kept, one listing fails and the other
    // succeeds, which shows that the first failure does not stop the second read.
    t_.run("DROP TABLE CallCenterPhysicalLayer;");
    Answer noLayers = t_.call(ccformatGetHandler, "", {{"layer", layer_}});
    EXPECT_EQ(noLayers.status, 200);
    EXPECT_EQ(noLayers.body["ok"], false);
    EXPECT_EQ(noLayers.body["available"], true);
    EXPECT_FALSE(noLayers.body.value("error", "").empty());
    EXPECT_EQ(noLayers.body["layers"], json::array());
    EXPECT_EQ(noLayers.body["patterns"].size(), 4u);

    // Now the check for the patterns' table fails first: available turns false and the error is
    // the handler's own text, not the database's.
    t_.run("DROP TABLE CallCenterFormat;");
    Answer missing = t_.call(ccformatGetHandler, "", {{"layer", layer_}});
    EXPECT_EQ(missing.body, json({{"ok", false},
                                  {"available", false},
                                  {"error", "جدول الگوهای مرکز تماس در این دیتابیس یافت نشد"},
                                  {"layers", json::array()},
                                  {"patterns", json::array()}}));
}

}  // namespace
}  // namespace vakor::ccformat
