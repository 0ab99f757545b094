// The phone-book statements on a real SQLite database built from the schema: what a contact row
// becomes, which rows the conditions keep, rows that cannot be read, and the numbers table.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "phonebook/phonebook_store.h"
#include "server/db/testing/test_database.h"

namespace vakor::phonebook {
namespace {

using db::testing::TestDatabase;

// A null pointer is stored as NULL and "" as an empty text, so a test can choose between the two.
// Both branches are spelled as db::Param to give the conditional one type.
db::Param text(const char* value) { return value == nullptr ? db::Param(db::Null{}) : db::Param(std::string(value)); }

// The defaults make a row that can be read and is listed: a person with an id and a name, not
// deleted. A test names only the fields it cares about, in the order declared here, as designated
// initializers require.
struct StoredContact {
    // A db::Param and not a plain integer, so that a test can store NULL here; name and company
    // are parameters for the same reason.
    db::Param id = std::int64_t{1};
    db::Param name = std::string("name");
    db::Param pfName = db::Null{};
    db::Param company = std::int64_t{0};
    const char* mobile = nullptr;
    std::vector<const char*> tels{};  // chTel1, chTel2, ...
    const char* email = nullptr;
    const char* address = nullptr;
    db::Param deleted = db::Null{};
};

// The parameters are pushed in the order of the column list: five values, ten numbers, then
// e-mail, address and the deleted mark, which makes @p1 to @p18. The function returns void because
// ASSERT_TRUE needs that; a failed assertion leaves this helper but not the test that called it.
void store(TestDatabase& t, const StoredContact& c) {
    db::Params params{c.id, c.name, c.pfName, c.company, text(c.mobile)};
    // Ten parameters are pushed however short the list is; the numbers not given become NULL. To
    // fill chTel10 a test has to give nine entries before it.
    for (std::size_t i = 0; i < 10; ++i) params.push_back(text(i < c.tels.size() ? c.tels[i] : nullptr));
    params.push_back(text(c.email));
    params.push_back(text(c.address));
    params.push_back(c.deleted);
    auto done = t.db().exec(
        "INSERT INTO tblIMS_CompanyPerson (iId, chName, chPFName, bC, chMobile, chTel1, chTel2, chTel3, chTel4, "
        "chTel5, chTel6, chTel7, chTel8, chTel9, chTel10, chE_Mail, chAddress, bDelete) VALUES (@p1, @p2, @p3, @p4, "
        "@p5, @p6, @p7, @p8, @p9, @p10, @p11, @p12, @p13, @p14, @p15, @p16, @p17, @p18)",
        params);
    ASSERT_TRUE(done.ok()) << done.error().message;
}

void storeTell(TestDatabase& t, db::Param contactId, db::Param number) {
    auto done = t.db().exec("INSERT INTO tblIMS_CompanyPersonTell (iCPId, chTel) VALUES (@p1, @p2)",
                            {std::move(contactId), std::move(number)});
    ASSERT_TRUE(done.ok()) << done.error().message;
}

// Reads from the first row with a page far larger than the few rows a test stores, so the result
// holds every row the conditions keep.
Result<ContactPage> listing(TestDatabase& t, const char* type = "", const char* query = "") {
    return readContactPage(t.db(), contactConditions(type, query), 0, 500);
}

std::vector<std::int64_t> ids(const std::vector<PhoneBookContact>& contacts) {
    std::vector<std::int64_t> out;
    for (const auto& contact : contacts) out.push_back(contact.id);
    return out;
}

// The rows are written in SQL here because store() does not set the fax, web page, postal code,
// note and date. Contact 5 has spaces around each text, and its chTel1 repeats the mobile while
// chTel2 is blank, so four stored values give two phones; the space inside 021 8877 stays.
TEST(ReadContacts, ReadsEveryColumnOfTheContactRow) {
    TestDatabase t;
    ASSERT_TRUE(t.run("INSERT INTO tblIMS_CompanyPerson (iId, chName, chPFName, bC, chMobile, chTel1, chTel2, chTel10, "
                      "chFax, chE_Mail, chWeb_Page, chPostalCode, chAddress, chNote, iDate, bDelete) VALUES "
                      "(5, ' سارا ', ' احمدی ', 1, ' 09121234567 ', '09121234567', ' ', '021 8877', ' 0218 ', "
                      "' a@b.ir ', ' www.b.ir ', ' 1234 ', ' تهران، ولیعصر ', ' یک، دو\n', 14020101, 0);"
                      "INSERT INTO tblIMS_CompanyPerson (iId, chName, bC) VALUES (6, ' رضا ', 0);")
                    .ok());
    auto read = listing(t);
    ASSERT_TRUE(read.ok()) << read.error().message;
    // An assertion and not an expectation, since the lines below index both contacts.
    ASSERT_EQ(read->contacts.size(), 2u);
    EXPECT_TRUE(read->skipped.empty());
    // ' رضا ' sorts before ' سارا '.
    EXPECT_EQ(toJson(read->contacts[1]).dump(),
              R"({"id":5,"name":" سارا ","full_name":"سارا   احمدی","is_company":true,)"
              R"("phones":["09121234567","021 8877"],"mobile":"09121234567","fax":"0218","email":"a@b.ir",)"
              R"("web":"www.b.ir","postal_code":"1234","address":"تهران، ولیعصر","note":"یک، دو","date":"14020101"})");
    // chPFName NULL: the full name is the trimmed name; NULL texts and date are empty.
    EXPECT_EQ(toJson(read->contacts[0]).dump(),
              R"({"id":6,"name":" رضا ","full_name":"رضا","is_company":false,"phones":[],"mobile":"","fax":"",)"
              R"("email":"","web":"","postal_code":"","address":"","note":"","date":""})");
}

// Three of the five rows each lack one required column, and the two complete ones are still
// listed. One unreadable row therefore does not fail the whole page.
TEST(ReadContacts, RowsWithoutIdNameOrKindAreSkippedButCounted) {
    TestDatabase t;
    store(t, {.id = std::int64_t{1}, .name = std::string("a")});
    store(t, {.id = db::Null{}, .name = std::string("b")});
    store(t, {.id = std::int64_t{3}, .name = db::Null{}});
    store(t, {.id = std::int64_t{4}, .name = std::string("d"), .company = db::Null{}});
    store(t, {.id = std::int64_t{6}, .name = std::string("f")});

    auto read = listing(t);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(ids(read->contacts), (std::vector<std::int64_t>{1, 6}));
    ASSERT_EQ(read->skipped.size(), 3u);
    std::vector<std::string> columns;
    // Keeps the part of the message before the colon, which names the column, so the test does not
    // depend on the wording of the reason. The expected order is the sort order of the rows: NULL,
    // b, d.
    for (const auto& error : read->skipped) columns.push_back(error.message.substr(0, error.message.find(':')));
    // NULL names sort first.
    EXPECT_EQ(columns, (std::vector<std::string>{"scan column chName", "scan column iId", "scan column bC"}));
    // The count runs in the database and reads no contact columns, so the three skipped rows are
    // part of the 5.
    auto total = countContacts(t.db(), contactConditions("", ""));
    ASSERT_TRUE(total.ok()) << total.error().message;
    EXPECT_EQ(*total, 5);
}

// The names run alphabetically with the ids, so the expected lists are in id order. Contacts 1 to
// 3 have a NULL deleted mark and contact 4 has 0, which both count as not deleted; contact 5 has 1
// and has to stay hidden even where its mobile matches.
TEST(ReadContacts, ConditionsKeepTheKindAndTheSearchTextAndHideDeletedContacts) {
    TestDatabase t;
    store(t, {.id = std::int64_t{1}, .name = std::string("Ali"), .pfName = std::string("Karimi")});
    store(t, {.id = std::int64_t{2}, .name = std::string("Bank"), .company = std::int64_t{1},
              .tels = {"", "", "", "", "", "", "", "", "", "021-555"}});
    store(t, {.id = std::int64_t{3}, .name = std::string("Cafe"), .company = std::int64_t{1},
              .email = "cafe@x.ir", .address = "Tehran 50% off"});
    store(t, {.id = std::int64_t{4}, .name = std::string("Dana"), .mobile = "0912555", .deleted = std::int64_t{0}});
    store(t, {.id = std::int64_t{5}, .name = std::string("Gone"), .mobile = "0912555", .deleted = std::int64_t{1}});
    storeTell(t, std::int64_t{1}, std::string("0999777"));

    struct Case {
        const char* type;
        const char* query;
        std::vector<std::int64_t> ids;
    };
    // The kind is matched exactly, so "Person" and "other" filter nothing. "555" finds contact 2
    // by its tenth number and contact 4 by its mobile, and with "company" only contact 2 is left.
    // "karimi" finds Karimi because SQLite's LIKE ignores the case of ASCII letters.
    for (const Case& c : {
             Case{"", "", {1, 2, 3, 4}},
             Case{"person", "", {1, 4}},
             Case{"company", "", {2, 3}},
             Case{"Person", "", {1, 2, 3, 4}},
             Case{"other", "", {1, 2, 3, 4}},
             Case{"", "karimi", {1}},
             Case{"", "555", {2, 4}},
             Case{"company", "555", {2}},
             Case{"", "@x.ir", {3}},
             Case{"", "tehran", {3}},
             // The search text's own % is a wildcard.
             Case{"", "a%a", {4}},
             // Numbers only in the numbers table are not searched.
             Case{"", "0999777", {}},
         }) {
        auto read = listing(t, c.type, c.query);
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(ids(read->contacts), c.ids) << c.type << " / " << c.query;
        // The count is checked with the same conditions as the page, so the total cannot drift
        // from the rows listed.
        EXPECT_EQ(*countContacts(t.db(), contactConditions(c.type, c.query)), static_cast<std::int64_t>(c.ids.size()))
            << c.type << " / " << c.query;
    }
}

TEST(ReadContacts, PagesFollowNameThenIdAndTellWhetherRowsFollow) {
    TestDatabase t;
    // Even ids are named "a" and odd ones "b", stored in neither id nor name order. The sorted
    // list is 2, 4, 1, 3, which needs the name first and the id to settle equal names.
    for (std::int64_t id : {4, 2, 3, 1}) store(t, {.id = id, .name = std::string(id % 2 ? "b" : "a")});
    struct Case {
        std::int64_t offset, perPage;
        std::vector<std::int64_t> ids;
        bool hasMore;
    };
    // The second case fills its page exactly and must not claim more rows. The last one starts
    // behind the four rows and gives an empty page, not an error.
    for (const Case& c : {Case{0, 3, {2, 4, 1}, true}, Case{0, 4, {2, 4, 1, 3}, false}, Case{2, 3, {1, 3}, false},
                          Case{4, 3, {}, false}}) {
        auto read = readContactPage(t.db(), contactConditions("", ""), c.offset, c.perPage);
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(ids(read->contacts), c.ids) << c.offset << "+" << c.perPage;
        EXPECT_EQ(read->hasMore, c.hasMore) << c.offset << "+" << c.perPage;
    }
}

// Pages are counted in rows: the contact after an unreadable row is not pulled onto the page (to
// be shown again at the top of the next one), and the page still tells that more follow.
TEST(ReadContacts, AnUnreadableRowLeavesAGapOnItsPage) {
    TestDatabase t;
    store(t, {.id = std::int64_t{1}, .name = std::string("a")});
    store(t, {.id = db::Null{}, .name = std::string("b")});
    store(t, {.id = std::int64_t{3}, .name = std::string("c")});
    store(t, {.id = std::int64_t{4}, .name = std::string("d")});
    struct Case {
        std::int64_t offset;
        std::vector<std::int64_t> ids;
        std::size_t skipped;
        bool hasMore;
    };
    // With two rows a page, the first page covers "a" and the row without an id, so it shows one
    // contact and reports one skipped. The second starts at offset 2 with "c", so contact 3 is
    // shown once.
    for (const Case& c : {Case{0, {1}, 1, true}, Case{2, {3, 4}, 0, false}}) {
        auto read = readContactPage(t.db(), contactConditions("", ""), c.offset, 2);
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(ids(read->contacts), c.ids) << c.offset;
        EXPECT_EQ(read->skipped.size(), c.skipped) << c.offset;
        EXPECT_EQ(read->hasMore, c.hasMore) << c.offset;
    }
}

// Contact 1 keeps two of its four rows, trimmed: the blank number and the NULL one are dropped.
// The row with a NULL contact id cannot match an IN list, and contact 9 was not asked for.
TEST(LoadPhoneBookTellPhones, GathersTheNumbersOfTheGivenContactsOnly) {
    TestDatabase t;
    storeTell(t, std::int64_t{1}, std::string(" 0935 "));
    storeTell(t, std::int64_t{2}, std::string("021"));
    storeTell(t, std::int64_t{1}, std::string("0936"));
    storeTell(t, std::int64_t{1}, std::string("  "));
    storeTell(t, std::int64_t{1}, db::Null{});
    storeTell(t, db::Null{}, std::string("0937"));
    storeTell(t, std::int64_t{9}, std::string("099"));

    auto phones = loadPhoneBookTellPhones(t.db(), {1, 2, 3});
    ASSERT_TRUE(phones.ok()) << phones.error().message;
    // Contact 3 was asked for but has no rows, so it has no entry at all in the map.
    EXPECT_EQ(*phones, (TellPhones{{1, {"0935", "0936"}}, {2, {"021"}}}));

    // An empty page of contacts leads to this call; it has to succeed with no numbers.
    auto none = loadPhoneBookTellPhones(t.db(), {});
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
}

// A number is stored before the table is dropped, so the empty result comes from the missing table
// and not from missing data. The result is a success, which lets the list be answered with the
// contacts' own numbers.
TEST(LoadPhoneBookTellPhones, AMissingNumbersTableGivesNoNumbers) {
    TestDatabase t;
    storeTell(t, std::int64_t{1}, std::string("0935"));
    ASSERT_TRUE(t.run("DROP TABLE tblIMS_CompanyPersonTell;").ok());
    EXPECT_FALSE(phoneBookTellExists(t.db()));
    EXPECT_TRUE(phoneBookTableExists(t.db()));
    auto phones = loadPhoneBookTellPhones(t.db(), {1});
    ASSERT_TRUE(phones.ok()) << phones.error().message;
    EXPECT_TRUE(phones->empty());
}

// A recorder database where the numbers table is a view: it is not a base table, so it is not read.
TEST(LoadPhoneBookTellPhones, AViewOfThatNameIsNotTheNumbersTable) {
    TestDatabase t;
    ASSERT_TRUE(t.run("DROP TABLE tblIMS_CompanyPersonTell;"
                      "CREATE VIEW tblIMS_CompanyPersonTell AS SELECT 1 AS iCPId, '0935' AS chTel;")
                    .ok());
    // The view would give contact 1 the number 0935 if it were read, so an empty map shows that it
    // was left alone.
    auto phones = loadPhoneBookTellPhones(t.db(), {1});
    ASSERT_TRUE(phones.ok());
    EXPECT_TRUE(phones->empty());
}

}  // namespace
}  // namespace vakor::phonebook
