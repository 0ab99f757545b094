// Every statement of the phone book: the contacts table tblIMS_CompanyPerson (one row per company
// or person, with a mobile and ten numbers in columns) and the numbers table
// tblIMS_CompanyPersonTell (any number of further numbers per contact). Both are optional in a
// recorder database; the listing asks whether they exist on every request.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "phonebook/phonebook_contact.h"
#include "server/core/result.h"
#include "server/db/database.h"
#include "server/db/statement.h"

namespace vakor::phonebook {

inline constexpr std::string_view kContactTable = "tblIMS_CompanyPerson";
inline constexpr std::string_view kTellTable = "tblIMS_CompanyPersonTell";

// Whether the contacts table / the numbers table exists as a base table; a failed query is no.
bool phoneBookTableExists(db::Execer& db);
bool phoneBookTellExists(db::Execer& db);

// The conditions of a listing: contacts not deleted; `type` exactly "person" or "company" keeps
// that kind (any other text keeps both); a non-empty `query` must occur, as a LIKE pattern, in the
// name, second name, mobile, one of the ten numbers, the e-mail or the address. `query` is used as
// it comes, so its own % and _ act as wildcards.
db::WhereClause contactConditions(std::string_view type, std::string_view query);

// One page of contacts in name order: `count` rows after the first `offset`.
db::Statement contactPageStatement(const db::WhereClause& where, std::int64_t offset, std::int64_t count);
db::Statement contactCountStatement(const db::WhereClause& where);

// One page of contacts, with their own numbers gathered (mobile first), and the rows of the page
// that could not be read (NULL in iId, chName or bC, or a value of the wrong kind), each as its
// error. Pages are counted in rows, so an unreadable row leaves a gap on its page and never moves
// a contact from one page to the next; `hasMore` says whether any row follows the page.
struct ContactPage {
    std::vector<PhoneBookContact> contacts;
    std::vector<Error> skipped;
    bool hasMore = false;
};
Result<ContactPage> readContactPage(db::Execer& db, const db::WhereClause& where, std::int64_t offset,
                                    std::int64_t perPage);

Result<std::int64_t> countContacts(db::Execer& db, const db::WhereClause& where);

// The numbers of the numbers table by contact id, trimmed, empty ones left out, in the database's
// order, all fetched in one statement with one parameter per id. An empty map when `ids` is empty
// or the table does not exist; an error when the query fails.
using TellPhones = std::map<std::int64_t, std::vector<std::string>>;
Result<TellPhones> loadPhoneBookTellPhones(db::Execer& db, const std::vector<std::int64_t>& ids);

}  // namespace vakor::phonebook
