// The phone-book statements as text: conditions, their parameter numbering and the paging that
// follows them.
#include <string>

#include <gtest/gtest.h>

#include "phonebook/phonebook_store.h"

namespace vakor::phonebook {
namespace {

// A NULL bDelete counts as not deleted. The parentheses matter because AND binds tighter than OR:
// without them a condition appended after this one would apply to the NULL rows alone, and
// "person" would still list companies with bDelete = 0.
const std::string kNotDeleted = "(bDelete = 0 OR bDelete IS NULL)";

// Builds the expected search group over fifteen columns. They share one marker, so the search text
// is bound once and the parameters after it move up by one, not by fifteen. The outer parentheses
// keep the ORs together when the group follows an AND.
std::string searchTest(const std::string& marker) {
    std::string tests;
    for (const char* column : {"chName", "chPFName", "chMobile", "chTel1", "chTel2", "chTel3", "chTel4", "chTel5",
                               "chTel6", "chTel7", "chTel8", "chTel9", "chTel10", "chE_Mail", "chAddress"}) {
        if (!tests.empty()) tests += " OR ";
        tests += std::string(column) + " LIKE " + marker;
    }
    return "(" + tests + ")";
}

TEST(ContactConditions, KindAndSearchTextNumberTheirParametersInOrder) {
    struct Case {
        const char* type;
        const char* query;
        std::string text;
        db::Params params;
    };
    // The number of the search parameter depends on the kind: "company" with "ali" uses @p1 for
    // the kind and @p2 for "%ali%", while "0912" without a kind gets @p1 itself.
    for (const Case& c : {
             Case{"", "", "WHERE " + kNotDeleted, {}},
             Case{"person", "", "WHERE " + kNotDeleted + " AND bC = @p1", {std::int64_t{0}}},
             Case{"company", "", "WHERE " + kNotDeleted + " AND bC = @p1", {std::int64_t{1}}},
             Case{"company", "ali", "WHERE " + kNotDeleted + " AND bC = @p1 AND " + searchTest("@p2"),
                  {std::int64_t{1}, std::string("%ali%")}},
             Case{"", "0912", "WHERE " + kNotDeleted + " AND " + searchTest("@p1"), {std::string("%0912%")}},
             // Only the exact lower-case words filter.
             Case{"Person", "", "WHERE " + kNotDeleted, {}},
             Case{"COMPANY", "", "WHERE " + kNotDeleted, {}},
             Case{"person ", "", "WHERE " + kNotDeleted, {}},
             // The text goes in unchanged: its own wildcards stay wildcards, and a quote is data.
             Case{"", "50%_x'--", "WHERE " + kNotDeleted + " AND " + searchTest("@p1"),
                  {std::string("%50%_x'--%")}},
         }) {
        db::WhereClause where = contactConditions(c.type, c.query);
        EXPECT_EQ(where.text, c.text) << c.type << " / " << c.query;
        EXPECT_EQ(where.params, c.params) << c.type << " / " << c.query;
    }
}

TEST(ContactPageStatement, PagingTakesTheTwoNumbersAfterTheConditions) {
    db::Statement page = contactPageStatement(contactConditions("company", "q"), 100, 51);
    // Two condition parameters push the offset to @p3 and the count to @p4. iId after chName
    // settles the order of equal names; otherwise the database could order them differently per
    // query, and a contact could repeat or go missing between pages.
    EXPECT_EQ(page.sql,
              "SELECT iId, chName, chPFName, bC, chMobile, chTel1, chTel2, chTel3, chTel4, chTel5, chTel6, chTel7, "
              "chTel8, chTel9, chTel10, chFax, chE_Mail, chWeb_Page, chPostalCode, chAddress, chNote, iDate FROM "
              "[tblIMS_CompanyPerson] WHERE " +
                  kNotDeleted + " AND bC = @p1 AND " + searchTest("@p2") +
                  " ORDER BY chName ASC, iId ASC OFFSET @p3 ROWS FETCH NEXT @p4 ROWS ONLY");
    EXPECT_EQ(page.params, (db::Params{std::int64_t{1}, std::string("%q%"), std::int64_t{100}, std::int64_t{51}}));

    // Without a kind or search text the conditions bind nothing, so paging starts at @p1.
    db::Statement all = contactPageStatement(contactConditions("", ""), 0, 51);
    EXPECT_NE(all.sql.find("WHERE " + kNotDeleted + " ORDER BY chName ASC, iId ASC OFFSET @p1 ROWS FETCH NEXT @p2 "
                           "ROWS ONLY"),
              std::string::npos)
        << all.sql;
    EXPECT_EQ(all.params, (db::Params{std::int64_t{0}, std::int64_t{51}}));
}

// The count takes the conditions and their parameters as they stand, without order or paging, so
// it covers the same rows the pages walk through.
TEST(ContactCountStatement, CountsUnderTheSameConditions) {
    db::Statement count = contactCountStatement(contactConditions("person", "x"));
    EXPECT_EQ(count.sql,
              "SELECT COUNT(*) FROM [tblIMS_CompanyPerson] WHERE " + kNotDeleted + " AND bC = @p1 AND " +
                  searchTest("@p2"));
    EXPECT_EQ(count.params, (db::Params{std::int64_t{0}, std::string("%x%")}));
}

}  // namespace
}  // namespace vakor::phonebook
