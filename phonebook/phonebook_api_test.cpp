// The phone book API against the real server over a demo installation whose phone book is
// replaced by a fixture: paging and its limits, the kind filter and search, the numbers table, a
// row that cannot be read, the log lines, and databases without the contacts table or with a
// numbers table that cannot be read.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/db/database.h"
#include "server/db/transaction_scope.h"
#include "server/testing/signed_in.h"

namespace vakor::phonebook {
namespace {

using nlohmann::json;
using vakor::testing::HttpClient;
using vakor::testing::TestServer;

// One more than the largest page of 500, so a full page still leaves a row behind for the next
// one.
constexpr int kPersons = 501;

using DatabaseWork = std::function<Status(db::Execer&)>;

// A server whose demo database was first changed by `work`, and a client signed in to it.
struct SignedIn {
    // Declared before the client so that it is destroyed after it, and the client never outlives
    // its server.
    std::unique_ptr<TestServer> server;
    std::unique_ptr<HttpClient> client;
};

// Applies `work` to the demo database in one transaction while the server is being prepared. If
// the start fails, the result holds null pointers, so callers have to check `server` before using
// it.
SignedIn startServer(const DatabaseWork& work) {
    auto started = TestServer::start({.prepare = [&work](const std::string& dir) -> Status {
        db::ConnectionSettings settings;
        settings.dataSource = "sqlite:vakor-demo.db";
        settings.exeDir = dir;
        auto db = db::Database::open(settings);
        if (!db.ok()) return wrap("open demo database", db.error());
        return db::inTransaction(**db, work);
    }});
    if (!started.ok()) {
        // ADD_FAILURE is used because the ASSERT macros return without a value and cannot stand in
        // a function that returns one.
        ADD_FAILURE() << started.error().message;
        return {};
    }
    SignedIn signedIn{std::move(*started), nullptr};
    signedIn.client = std::make_unique<HttpClient>(signedIn.server->client());
    EXPECT_TRUE(vakor::testing::signIn(*signedIn.client, "admin"));
    return signedIn;
}

// Puts the SQL text into the error, so a failed setup names the statement that caused it.
Status run(db::Execer& db, const std::string& sql, const db::Params& params = {}) {
    auto done = db.exec(sql, params);
    if (!done) return wrap(sql, done.error());
    return {};
}

// 501 persons p001..p501 (ids in name order), a company whose numbers repeat across the columns
// and the numbers table, and a company row without an id.
Status storeFixture(db::Execer& db) {
    for (const char* sql : {"DELETE FROM tblIMS_CompanyPerson", "DELETE FROM tblIMS_CompanyPersonTell"}) {
        if (auto done = run(db, sql); !done) return done;
    }
    for (int i = 1; i <= kPersons; ++i) {
        // The padding to three digits makes name order equal id order, which the paging checks
        // rely on. "p501" and its terminator take 5 of the 8 bytes.
        char name[8];
        std::snprintf(name, sizeof name, "p%03d", i);
        // Person 1 gets the mobile 09121000001. bDelete is not set here, so these rows also show
        // that a contact without that mark counts as present.
        auto done = run(db, "INSERT INTO tblIMS_CompanyPerson (iId, chName, bC, chMobile) VALUES (@p1, @p2, 0, @p3)",
                        {std::int64_t{i}, std::string(name), "0912" + std::to_string(1000000 + i)});
        if (!done) return done;
    }
    // Company 900 repeats 0912 with and without spaces, and 0213 in chTel3 and in the numbers
    // table, to test trimming and removal of duplicates. The row with a NULL id is there to fail
    // on reading, and 901 is marked deleted.
    for (const char* sql : {
             "INSERT INTO tblIMS_CompanyPerson (iId, chName, chPFName, bC, chMobile, chTel1, chTel3, bDelete) "
             "VALUES (900, 'Co', 'Dup', 1, ' 0912 ', '0912', '0213', 0)",
             "INSERT INTO tblIMS_CompanyPerson (iId, chName, bC) VALUES (NULL, 'Co null', 1)",
             "INSERT INTO tblIMS_CompanyPerson (iId, chName, bC, bDelete) VALUES (901, 'Co gone', 1, 1)",
             "INSERT INTO tblIMS_CompanyPersonTell (iCPId, chTel) VALUES (900, '0999')",
             "INSERT INTO tblIMS_CompanyPersonTell (iCPId, chTel) VALUES (900, ' 0213 ')",
             "INSERT INTO tblIMS_CompanyPersonTell (iCPId, chTel) VALUES (900, '0998')",
             "INSERT INTO tblIMS_CompanyPersonTell (iCPId, chTel) VALUES (1, '0217')",
         }) {
        if (auto done = run(db, sql); !done) return done;
    }
    return {};
}

// One server and one signed-in client serve all tests of the suite, since starting them is work
// and the tests only read. The log is shared too, so log checks look for lines that fit their own
// request.
class PhoneBookApi : public ::testing::Test {
protected:
    static void SetUpTestSuite() { running_ = new SignedIn(startServer(storeFixture)); }
    static void TearDownTestSuite() {
        delete running_;
        running_ = nullptr;
    }
    // A failed start leaves `server` null inside a valid SignedIn, and this stops each test before
    // it would use it.
    void SetUp() override { ASSERT_NE(running_->server, nullptr); }

    static TestServer& server() { return *running_->server; }
    static json list(const std::string& query) {
        auto answer = running_->client->get("/api/phonebook" + query);
        EXPECT_EQ(answer.status, 200) << query << answer.body;
        return answer.json();
    }
    static std::vector<std::int64_t> ids(const json& answer) {
        std::vector<std::int64_t> out;
        for (const auto& contact : answer["contacts"]) out.push_back(contact["id"]);
        return out;
    }

    static SignedIn* running_;
};

SignedIn* PhoneBookApi::running_ = nullptr;

TEST_F(PhoneBookApi, PagesAreClampedAndTellWhetherMoreFollow) {
    struct Case {
        const char* query;
        std::int64_t page, perPage;
        std::size_t contacts;
        bool hasMore;
        std::int64_t firstId;
    };
    // A per_page that is 0, negative or no number falls back to 50, and one above 500 is cut to
    // 500; an unusable page becomes 1. Page 10 starts at 9 · 50 + 1 = 451 and ends at 500, so one
    // row still follows. Page 12 lies past the end: it is empty but keeps its number and the
    // total.
    for (const Case& c : {
             Case{"?type=person", 1, 50, 50, true, 1},
             Case{"?type=person&per_page=0", 1, 50, 50, true, 1},
             Case{"?type=person&per_page=-4", 1, 50, 50, true, 1},
             Case{"?type=person&per_page=fifty", 1, 50, 50, true, 1},
             Case{"?type=person&per_page=1000", 1, 500, 500, true, 1},
             Case{"?type=person&per_page=500&page=2", 2, 500, 1, false, 501},
             Case{"?type=person&page=10", 10, 50, 50, true, 451},
             Case{"?type=person&page=11", 11, 50, 1, false, 501},
             Case{"?type=person&page=12", 12, 50, 0, false, 0},
             Case{"?type=person&page=0", 1, 50, 50, true, 1},
             Case{"?type=person&page=2.5", 1, 50, 50, true, 1},
             Case{"?type=person&per_page=501", 1, 500, 500, true, 1},
         }) {
        json answer = list(c.query);
        EXPECT_EQ(answer["page"], c.page) << c.query;
        EXPECT_EQ(answer["per_page"], c.perPage) << c.query;
        EXPECT_EQ(answer["total"], kPersons) << c.query;
        EXPECT_EQ(answer["has_more"], c.hasMore) << c.query;
        // Stops here on a wrong size, so that the first contact is not read from an empty list.
        ASSERT_EQ(answer["contacts"].size(), c.contacts) << c.query;
        if (c.contacts > 0) {
            EXPECT_EQ(answer["contacts"][0]["id"], c.firstId) << c.query;
        }
    }
}

TEST_F(PhoneBookApi, TheAnswerHoldsItsKeysInOrderAndPagesFollowEachOther) {
    // ordered_json keeps the keys as they were sent, while plain json would sort them and hide a
    // change of order.
    auto body = nlohmann::ordered_json::parse(running_->client->get("/api/phonebook?per_page=3&type=person").body);
    std::vector<std::string> keys;
    for (const auto& item : body.items()) keys.push_back(item.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"contacts", "total", "page", "per_page", "has_more", "table", "available"}));
    EXPECT_EQ(body["table"], "tblIMS_CompanyPerson");
    EXPECT_EQ(body["available"], true);
    // The numbers of the numbers table join the contact's own.
    EXPECT_EQ(body["contacts"][0].dump(),
              R"({"id":1,"name":"p001","full_name":"p001","is_company":false,"phones":["09121000001","0217"],)"
              R"("mobile":"09121000001","fax":"","email":"","web":"","postal_code":"","address":"","note":"",)"
              R"("date":""})");

    // Two pages of 50 joined must equal one page of 100, with no contact lost or repeated at the
    // border. Without a type filter, persons and companies are mixed.
    std::vector<std::int64_t> both = ids(list("?per_page=100"));
    std::vector<std::int64_t> pages = ids(list("?per_page=50"));
    for (auto id : ids(list("?per_page=50&page=2"))) pages.push_back(id);
    EXPECT_EQ(pages, both);
}

TEST_F(PhoneBookApi, CompaniesGatherTheirNumbersOnceAndAnUnreadableRowIsCountedAndLogged) {
    json answer = list("?type=company&q=Co");
    // The total counts company 900 and the row without an id, but not the deleted 901. Only 900
    // can be read, so one contact is returned.
    EXPECT_EQ(answer["total"], 2);
    EXPECT_EQ(answer["has_more"], false);
    ASSERT_EQ(answer["contacts"].size(), 1u);
    const json& company = answer["contacts"][0];
    EXPECT_EQ(company["id"], 900);
    EXPECT_EQ(company["full_name"], "Co Dup");
    EXPECT_EQ(company["is_company"], true);
    EXPECT_EQ(company["mobile"], "0912");
    // 0213 both in chTel3 and in the numbers table stays at its column place.
    EXPECT_EQ(company["phones"], json({"0912", "0213", "0999", "0998"}));

    std::string log = server().logText();
    EXPECT_NE(log.find("| WARN | PHONEBOOK_SCAN_SKIP | scan column iId: "), std::string::npos) << log;

    // The unreadable row has its place on the pages: page 1 tells that a row follows, and page 2
    // holds it alone, so it shows nothing.
    json first = list("?type=company&per_page=1");
    EXPECT_EQ(ids(first), std::vector<std::int64_t>{900});
    EXPECT_EQ(first["has_more"], true);
    json second = list("?type=company&per_page=1&page=2");
    EXPECT_EQ(second["contacts"], json::array());
    EXPECT_EQ(second["has_more"], false);
    EXPECT_EQ(second["total"], 2);
    // `log` was taken before the two paged requests, so this line can only stem from a search made
    // earlier.
    EXPECT_NE(log.find("| INFO | PHONEBOOK_RESULT | type=company q=\"Co\" total=2 returned=1"), std::string::npos);
}

TEST_F(PhoneBookApi, ASearchMatchesAnyOfItsColumnsAndTheLogQuotesWhatWasTyped) {
    struct Case {
        const char* query;
        std::vector<std::int64_t> ids;
    };
    // "P50" finds p500 and p501 whatever the case, and the spaces around 1000123 are trimmed
    // before it matches person 123's mobile. For 0213 the company comes first by name, followed by
    // person 213, whose mobile is 09121000213. Searching "gone" finds nothing because that company
    // is marked deleted.
    for (const Case& c : {
             Case{"?q=P50", {500, 501}},
             Case{"?q=%20%201000123%20", {123}},
             // chTel3 of the company, and the end of one mobile.
             Case{"?q=0213", {900, 213}},
             Case{"?q=dup", {900}},
             // Only in the numbers table.
             Case{"?q=0999", {}},
             Case{"?q=gone", {}},
         }) {
        EXPECT_EQ(ids(list(c.query)), c.ids) << c.query;
    }
    // Decoded, the search is a quote, a, a line break, b and a backslash, and the type holds a
    // line break too. The log must escape them all, so that typed text cannot break a line or end
    // the quoted value early.
    list("?q=%22a%0Ab%5C&type=x%0Ay");
    std::string log = server().logText();
    EXPECT_NE(log.find(R"(PHONEBOOK_RESULT | type=x\ny q="\"a\nb\\" total=0 returned=0)"), std::string::npos) << log;
}

TEST_F(PhoneBookApi, NeedsASignedInUser) {
    // A new client shares no session with the signed-in one, so the same request is refused with
    // 401.
    HttpClient anonymous = server().client();
    EXPECT_EQ(anonymous.get("/api/phonebook").status, 401);
}

TEST(PhoneBookApiWithoutContactsTable, AnswersNotAvailable) {
    // Needs a server of its own, as dropping the table would spoil the shared one for the other
    // tests.
    auto running = startServer([](db::Execer& db) { return run(db, "DROP TABLE tblIMS_CompanyPerson"); });
    ASSERT_NE(running.server, nullptr);
    auto answer = running.client->get("/api/phonebook?q=x&type=company&page=3");
    EXPECT_EQ(answer.status, 200);
    // A missing table is answered with status 200 and available false, not with an error. The page
    // is 0 although page 3 was asked for, and comparing the whole text also fixes the order of the
    // keys.
    EXPECT_EQ(answer.body,
              R"({"contacts":[],"total":0,"page":0,"per_page":0,"has_more":false,"table":null,"available":false})");
}

TEST(PhoneBookApiWithUnreadableNumbersTable, AnswersTheContactsWithTheirOwnNumbers) {
    auto running = startServer([](db::Execer& db) -> Status {
        if (auto done = storeFixture(db); !done) return done;
        if (auto done = run(db, "DROP TABLE tblIMS_CompanyPersonTell"); !done) return done;
        // The table exists again but has no chTel column, so reading the numbers fails while the
        // contacts can still be read.
        return run(db, "CREATE TABLE tblIMS_CompanyPersonTell (iId INT, iCPId INT)");
    });
    ASSERT_NE(running.server, nullptr);
    json answer = running.client->get("/api/phonebook?per_page=1&type=person").json();
    ASSERT_EQ(answer["contacts"].size(), 1u);
    // Person 1 shows the mobile from the contact row alone; the 0217 that the fixture stored in
    // the numbers table is gone with it.
    EXPECT_EQ(answer["contacts"][0]["phones"], json({"09121000001"}));
    EXPECT_EQ(answer["total"], kPersons);
    std::string log = running.server->logText();
    // The answer itself does not show the failure, so the warning in the log is checked as its
    // trace.
    EXPECT_NE(log.find("| WARN | PHONEBOOK_TELL_QUERY | "), std::string::npos) << log;
}

}  // namespace
}  // namespace vakor::phonebook
