// Gathering a contact's numbers, and the contact's JSON form.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "phonebook/phonebook_contact.h"

namespace vakor::phonebook {
namespace {

using Numbers = std::vector<std::string>;

// Whole vectors are compared, so a wrong order fails just as a wrong number does. In the mobile
// case the two spellings of 09121234567 become equal only after trimming, which leaves two numbers
// out of three.
TEST(DedupPhones, TrimsDropsEmptiesAndKeepsTheFirstOfEachText) {
    struct Case {
        const char* what;
        Numbers values;
        Numbers phones;
    };
    for (const Case& c : {
             Case{"nothing", {}, {}},
             Case{"only empty and blank values", {"", "  ", "\t"}, {}},
             Case{"a mobile with spaces around and the same number in chTel1",
                  {" 09121234567 ", "09121234567", "02188776655"},
                  {"09121234567", "02188776655"}},
             Case{"first-seen order, not sorted", {"3", "1", "2", "1", "3"}, {"3", "1", "2"}},
             Case{"no digits normalised: an inner space makes another number",
                  {"0912 123 4567", "09121234567"},
                  {"0912 123 4567", "09121234567"}},
             Case{"a gap between columns", {"", "021", "", "", "022"}, {"021", "022"}},
         }) {
        EXPECT_EQ(dedupPhones(c.values), c.phones) << c.what;
    }
}

// In the first case the joined list is 0912, 021-1, 021-3, 0935, 021-3, 0936. The second 021-3
// falls away, so that number stays third and does not move behind 0935.
TEST(AddTellPhones, NumbersOfTheNumbersTableFollowAndANumberBothHoldStaysAtItsColumnPlace) {
    struct Case {
        const char* what;
        Numbers own;
        Numbers tell;
        Numbers phones;
    };
    for (const Case& c : {
             Case{"chTel3 also in the numbers table",
                  {"0912", "021-1", "021-3"},
                  {"0935", "021-3", "0936"},
                  {"0912", "021-1", "021-3", "0935", "0936"}},
             Case{"no numbers of its own", {}, {"0935", "0935"}, {"0935"}},
             Case{"nothing in the numbers table", {"0912"}, {}, {"0912"}},
         }) {
        // A new contact for each case, because addTellPhones changes the list in place.
        PhoneBookContact contact;
        contact.phones = c.own;
        addTellPhones(contact, c.tell);
        EXPECT_EQ(contact.phones, c.phones) << c.what;
    }
}

// The dumped text is compared, not parsed JSON, because the key order is part of the check. The
// space at the end of the name has to survive: toJson copies the fields and trims nothing.
TEST(PhoneBookContactJson, KeysInOrderAndAnEmptyNumberListIsAList) {
    PhoneBookContact contact;
    contact.id = 7;
    contact.name = "علی ";
    contact.fullName = "علی رضایی";
    contact.isCompany = true;
    EXPECT_EQ(toJson(contact).dump(),
              R"({"id":7,"name":"علی ","full_name":"علی رضایی","is_company":true,"phones":[],"mobile":"","fax":"",)"
              R"("email":"","web":"","postal_code":"","address":"","note":"","date":""})");
}

}  // namespace
}  // namespace vakor::phonebook
