// The export of a whole search against the real server over a demo installation (calls stored
// twice, in the live table and a yearly one) with added calls whose texts hold commas, quotes,
// line breaks, Persian and formula starts: for several searches every CSV row is the search's
// call at the same place, column by column; the answer's form; login; and a body the search
// refuses.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/db/database.h"
#include "calls/testing/call_api_fixture.h"

namespace vakor::calls {
namespace {

using nlohmann::json;
using vakor::testing::HttpClient;
using vakor::testing::HttpResponse;
using vakor::testing::ServerOptions;
using vakor::testing::TestServer;

constexpr const char* kBom = "\xEF\xBB\xBF";

// Calls on the last day of 2099, so they come first, and one without a start: a call stored in a
// table of its own and in the live table with other details, and texts a CSV must quote.
Status addAwkwardCalls(const std::string& dir) {
    db::ConnectionSettings settings;
    settings.dataSource = "sqlite:vakor-demo.db";
    settings.exeDir = dir;
    auto db = db::Database::open(settings);
    if (!db) return db.error();
    const char* columns =
        " (CallID, GregorianStartSaveDateTime, Duration, CallNumbers, CallerID, CallType, CardID, ChannelID, "
        "RecordServerID, Played, PhoneBookName) VALUES ";
    const std::vector<std::string> statements = {
        "CREATE TABLE OfflineCallInfo_1399 AS SELECT * FROM OfflineCallInfo WHERE 1 = 0",
        std::string("INSERT INTO OfflineCallInfo_1399") + columns +
            "('00000000-0000-4000-8000-000000000001', 20991231100000, 75, '021,555', '+98912', 'Incoming_Call', 1, "
            "1, 1, 1, 'Reza \"Boss\", Tehran')",
        std::string("INSERT INTO OfflineCallInfo_0Live") + columns +
            "('00000000-0000-4000-8000-000000000002', 20991231100000, 80, '021,555', '+98912', 'Outgoing_Call', 1, "
            "2, 1, 0, 'علی رضایی')",
        std::string("INSERT INTO OfflineCallInfo_1399") + columns +
            "('00000000-0000-4000-8000-000000000003', 20991231100001, 5, '=1+2', '4412', 'Missed_Call', 1, 1, 1, 0, "
            "'خط اول' || char(10) || 'خط دوم')",
        std::string("INSERT INTO OfflineCallInfo_1399") + columns +
            "('00000000-0000-4000-8000-000000000004', 20991231100002, 0, '-5', '@x', NULL, 1, 99, 1, 0, '@SUM(A1)')",
        std::string("INSERT INTO OfflineCallInfo_1399") + columns +
            "('00000000-0000-4000-8000-000000000005', NULL, 30, '5550', '', 'Voice_Call', 1, 1, 1, 0, "
            "'بی‌زمان, \"x\"' || char(13) || char(10) || 'end')",
        "UPDATE OfflineChannel SET Name = 'خط ۱، \"اصلی\"' WHERE ChannelID = 1",
    };
    for (const auto& sql : statements) {
        if (auto done = (*db)->exec(sql, {}); !done) return wrap(sql, done.error());
    }
    return {};
}

// RFC 4180 records: fields split at commas outside quotes, records at CRLF outside quotes.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.push_back(std::move(field));
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            record.push_back(std::move(field));
            field.clear();
            records.push_back(std::move(record));
            record.clear();
            ++i;
        } else {
            field += c;
        }
    }
    EXPECT_FALSE(quoted) << "a quote left open";
    EXPECT_TRUE(field.empty() && record.empty()) << "the last record has no CRLF";
    return records;
}

// A text as a spreadsheet must see it: with the apostrophe that disarms a formula start.
std::string disarmed(const std::string& text) {
    if (!text.empty() && std::string("=+-@\t\r").find(text.front()) != std::string::npos) return "'" + text;
    return text;
}

std::string persianType(const std::string& type) {
    static const std::vector<std::pair<std::string, std::string>> kNames = {
        {"incoming", "ورودی"},      {"outgoing", "خروجی"},           {"missed", "بیپاسخ"},
        {"incoming_missed", "ورودی بیپاسخ"}, {"outgoing_missed", "خروجی بیپاسخ"}, {"voice", "گفتگو"}};
    std::string key;
    for (char c : type) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [stored, shown] : kNames) {
        if (stored == key) return shown;
    }
    return key;
}

// The row the calls table shows for a call of the search's answer, the Gregorian start last.
std::vector<std::string> expectedRow(const json& call, std::size_t number) {
    std::string when = call["call_datetime_jalali"].get<std::string>();
    if (when.empty()) when = call["call_datetime"].get<std::string>();
    auto space = when.find(' ');
    std::string channel = call["channel_name"].get<std::string>();
    if (channel.empty()) channel = "کانال " + call["channel_id"].get<std::string>();
    std::vector<std::string> row = {std::to_string(number),
                                    when.substr(0, space),
                                    space == std::string::npos ? "" : when.substr(space + 1),
                                    call["duration_fmt"],
                                    call["dialed_number"],
                                    call["caller_id"],
                                    persianType(call["call_type"]),
                                    channel,
                                    call["phonebook_name"],
                                    call["played"].get<bool>() ? "✓" : "",
                                    call["call_datetime"]};
    for (auto& field : row) field = disarmed(field);
    return row;
}

class CallExportApi : public testing::CallApiTest<CallExportApi> {
public:
    static ServerOptions serverOptions() {
        ServerOptions options = CallApiTest::serverOptions();
        options.prepare = addAwkwardCalls;
        return options;
    }

protected:
    // Whether a line of the access audit file holds both pieces, waiting a few seconds for it.
    static bool auditHolds(const std::string& first, const std::string& second) {
        const std::string path = server_->dir() + "/Log/audit/access.jsonl";
        for (int attempt = 0; attempt < 50; ++attempt) {
            std::ifstream file(path);
            for (std::string line; std::getline(file, line);) {
                if (line.find(first) != std::string::npos && line.find(second) != std::string::npos) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Every call of the search, its pages read one after another as the list reads them.
    std::vector<json> searched(const json& body) {
        std::vector<json> calls;
        for (int page = 1;; ++page) {
            json paged = body;
            paged["page"] = page;
            paged["per_page"] = 500;
            auto answer = client_->postJson("/api/search", paged.dump());
            EXPECT_EQ(answer.status, 200) << answer.body;
            auto list = answer.json()["calls"];
            if (answer.status != 200 || !list.is_array() || list.empty()) break;
            for (auto& call : list) calls.push_back(call);
        }
        return calls;
    }
};

TEST_F(CallExportApi, EveryRowIsTheSearchsCallAtTheSamePlace) {
    for (const char* text : {
             R"({})",
             R"({"phone": "55"})",
             R"({"date_from": "2099-12-31"})",
             R"({"sort_order": "asc", "type": "incoming"})",
             R"({"sort_by": "duration", "sort_order": "asc"})",
             R"({"sort_by": "caller", "min_duration": "30", "page": 3, "per_page": 7})",
         }) {
        json body = json::parse(text);
        json filters = body;
        filters.erase("page");
        filters.erase("per_page");
        auto calls = searched(filters);
        auto answer = client_->postJson("/api/search/export", body.dump());
        ASSERT_EQ(answer.status, 200) << text << answer.body;
        ASSERT_EQ(answer.body.rfind(kBom, 0), 0u) << text;
        auto records = parseCsv(answer.body.substr(3));
        ASSERT_EQ(records.size(), calls.size() + 1) << text;
        EXPECT_EQ(records[0], (std::vector<std::string>{"#", "تاریخ", "ساعت", "مدت", "شماره تماس", "شناسه تماسگیرنده",
                                                        "نوع تماس", "نام کانال", "نام", "پخش شده",
                                                        "تاریخ و ساعت میلادی"}));
        for (std::size_t i = 0; i < calls.size(); ++i) {
            ASSERT_EQ(records[i + 1], expectedRow(calls[i], i + 1)) << text << " row " << i + 1;
        }
    }
}

TEST_F(CallExportApi, AwkwardTextsComeBackWholeAndTheDuplicateOnce) {
    auto answer = client_->postJson("/api/search/export", R"({"date_from": "2099-12-31"})");
    ASSERT_EQ(answer.status, 200);
    auto records = parseCsv(answer.body.substr(3));
    ASSERT_EQ(records.size(), 4u);  // the header and three calls: the one stored twice once
    EXPECT_EQ(records[1][4], "'-5");
    EXPECT_EQ(records[1][5], "'@x");
    EXPECT_EQ(records[1][8], "'@SUM(A1)");
    EXPECT_EQ(records[1][7], "کانال 99");
    EXPECT_EQ(records[1][6], "");
    EXPECT_EQ(records[2][4], "'=1+2");
    EXPECT_EQ(records[2][8], "خط اول\nخط دوم");
    EXPECT_EQ(records[2][7], "خط ۱، \"اصلی\"");
    EXPECT_EQ(records[2][6], "بیپاسخ");
    // Kept from the live table, whose name sorts first.
    EXPECT_EQ(records[3][4], "021,555");
    EXPECT_EQ(records[3][8], "علی رضایی");
    EXPECT_EQ(records[3][10], "2099-12-31 10:00:00");
    EXPECT_EQ(records[3][1], "1478/10/11");
    EXPECT_EQ(records[3][2], "10:00:00");

    auto unknown = client_->postJson("/api/search/export", R"({"phone": "5550", "sort_order": "asc"})");
    auto rows = parseCsv(unknown.body.substr(3));
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[1][8], "بی‌زمان, \"x\"\r\nend");
    EXPECT_EQ(rows[1][1], "");
    EXPECT_EQ(rows[1][10], "");
}

TEST_F(CallExportApi, AnswersACsvDownloadAndLogsTheUserAndRows) {
    auto answer = client_->postJson("/api/search/export", "null");  // read as {}, as the search reads it
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.header("Content-Type"), "text/csv; charset=utf-8");
    EXPECT_EQ(answer.header("Transfer-Encoding"), "chunked");
    std::string disposition = answer.header("Content-Disposition").value_or("");
    EXPECT_EQ(disposition.rfind("attachment; filename=\"calls-1", 0), 0u) << disposition;
    EXPECT_NE(disposition.find("\"; filename*=UTF-8''%D9%81%D9%87%D8%B1%D8%B3%D8%AA-%D8%AA%D9%85%D8%A7%D8%B3-1"),
              std::string::npos)
        << disposition;
    auto rows = parseCsv(answer.body.substr(3)).size() - 1;
    auto count = client_->postJson("/api/search", R"({"count_only": true})").json()["total"].get<std::size_t>();
    EXPECT_EQ(rows, count);
    std::string log = server_->logText();
    EXPECT_NE(log.find("EXPORT_DONE | user=admin | Rows: " + std::to_string(count)), std::string::npos);
    // The access audit holds the export with its rows; it is written as the export's run ends,
    // which may come just after the last piece reached the client.
    EXPECT_TRUE(auditHolds(R"("action":"export")", R"("rows":)" + std::to_string(count)));

    // A search that finds nothing gives the header alone.
    auto none = client_->postJson("/api/search/export", R"({"phone": "no such number"})");
    ASSERT_EQ(none.status, 200);
    EXPECT_EQ(parseCsv(none.body.substr(3)).size(), 1u);
    EXPECT_NE(server_->logText().find("EXPORT_DONE | user=admin | Rows: 0"), std::string::npos);
}

TEST_F(CallExportApi, RefusesWithoutLoginAndAnswersABadBodyAsTheSearchDoes) {
    HttpClient anonymous = server_->client();
    auto refused = anonymous.postJson("/api/search/export", "{}");
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.json()["error"], "unauthorized");

    for (const char* body : {"", "{", "[]", "\"phone\"", "12"}) {
        auto search = client_->postJson("/api/search", body);
        auto exported = client_->postJson("/api/search/export", body);
        EXPECT_EQ(exported.status, search.status) << body;
        EXPECT_EQ(exported.status, 400) << body;
        EXPECT_EQ(exported.body, search.body) << body;
    }
    // Members of the wrong type count as absent, as in the search.
    auto lenient = client_->postJson("/api/search/export", R"({"phone": 55, "sort_by": ["x"]})");
    auto all = client_->postJson("/api/search/export", "{}");
    ASSERT_EQ(lenient.status, 200);
    EXPECT_EQ(parseCsv(lenient.body.substr(3)).size(), parseCsv(all.body.substr(3)).size());
}

}  // namespace
}  // namespace vakor::calls
