/*
 * Builds and runs the SQL behind the contact list: the rows to keep, one page of them, their total
 * and the further numbers of that page's contacts. A caller makes one WhereClause with
 * contactConditions and hands it to both readContactPage and countContacts, so page and total rest
 * on the same conditions. A row is first scanned as stored and then turned into a
 * PhoneBookContact; one that cannot be scanned is reported beside the contacts. The numbers table
 * is read last, by the ids of the contacts found.
 */
#include "phonebook/phonebook_store.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "server/core/strings.h"
#include "server/db/column_scan.h"
#include "server/db/table_name.h"
#include "server/db/value_helpers.h"

namespace vakor::phonebook {
namespace {

// Sizes the array in ContactRow and drives the scan of chTel1 to chTel10. The search columns and
// the SELECT list spell the same ten names out, so they have to change with it.
constexpr std::size_t kTelColumns = 10;

// The columns a search text is looked for in, in this order.
constexpr std::array<std::string_view, 15> kSearchColumns = {
    "chName", "chPFName", "chMobile", "chTel1", "chTel2", "chTel3", "chTel4", "chTel5",
    "chTel6", "chTel7",   "chTel8",   "chTel9", "chTel10", "chE_Mail", "chAddress"};

const std::string kContactColumns =
    "iId, chName, chPFName, bC, chMobile, chTel1, chTel2, chTel3, chTel4, chTel5, chTel6, chTel7, chTel8, chTel9, "
    "chTel10, chFax, chE_Mail, chWeb_Page, chPostalCode, chAddress, chNote, iDate";

Error nullError(std::string_view kind) { return Error{"converting NULL to " + std::string(kind) + " is unsupported"}; }

// Readers for the columns a contact cannot do without (NULL is an error) and for the optional
// texts (NULL is "").
std::function<Status(const db::Value&)> requiredInteger(std::int64_t& into) {
    // Two things are checked: the scan itself can fail, and a scan that succeeds can still hold no
    // value, which means NULL. The reader keeps a reference, so the variable it fills has to
    // outlive the scan.
    return [&into](const db::Value& value) -> Status {
        auto number = db::scanNullableInt(value);
        if (!number) return number.error();
        if (!*number) return nullError("integer");
        into = **number;
        return {};
    };
}

std::function<Status(const db::Value&)> requiredFlag(bool& into) {
    return [&into](const db::Value& value) -> Status {
        // NULL is tested first because the scan below yields a plain bool, which has no value left
        // to stand for it.
        if (db::isNull(value)) return nullError("bool");
        auto flag = db::scanNullableBool(value);
        if (!flag) return flag.error();
        into = *flag;
        return {};
    };
}

std::function<Status(const db::Value&)> optionalText(std::string& into) {
    return [&into](const db::Value& value) -> Status {
        if (db::isNull(value)) {
            into.clear();
            return {};
        }
        auto text = db::scanText(value);
        if (!text) return text.error();
        into = std::move(*text);
        return {};
    };
}

// The 22 columns of one contact row, as they were stored.
struct ContactRow {
    std::int64_t id = 0;
    std::string name, pfName;
    bool isCompany = false;
    std::string mobile;
    std::array<std::string, kTelColumns> tels;
    std::string fax, email, web, postalCode, address, note;
    // Optional so that a stored 0 stays apart from NULL: contactFrom turns the first into "0" and
    // the second into "".
    std::optional<std::int64_t> date;
};

Status scanContactRow(const db::Rows& rows, std::size_t index, ContactRow& row) {
    db::RowScanner scanner;
    // The columns are named in the order of kContactColumns. A NULL in iId, chName or bC fails the
    // whole row, while the other columns accept it.
    scanner.custom("iId", requiredInteger(row.id))
        .text("chName", row.name)
        .custom("chPFName", optionalText(row.pfName))
        .custom("bC", requiredFlag(row.isCompany))
        .custom("chMobile", optionalText(row.mobile));
    for (std::size_t i = 0; i < kTelColumns; ++i) {
        scanner.custom("chTel" + std::to_string(i + 1), optionalText(row.tels[i]));
    }
    scanner.custom("chFax", optionalText(row.fax))
        .custom("chE_Mail", optionalText(row.email))
        .custom("chWeb_Page", optionalText(row.web))
        .custom("chPostalCode", optionalText(row.postalCode))
        .custom("chAddress", optionalText(row.address))
        .custom("chNote", optionalText(row.note))
        .nullableInt("iDate", row.date);
    return scanner.scan(rows, index);
}

PhoneBookContact contactFrom(const ContactRow& row) {
    PhoneBookContact contact;
    contact.id = row.id;
    contact.name = row.name;
    // Only the outer ends are trimmed, so " A " and " B " give "A   B" with three spaces inside.
    // When the second part is empty, the added space is trimmed away too.
    contact.fullName = trimCopy(row.name + " " + row.pfName);
    contact.isCompany = row.isCompany;
    // The mobile goes in as stored: the gathering trims it, so it is the first number when present.
    std::vector<std::string> own{row.mobile};
    own.insert(own.end(), row.tels.begin(), row.tels.end());
    contact.phones = dedupPhones(own);
    contact.mobile = trimCopy(row.mobile);
    contact.fax = trimCopy(row.fax);
    contact.email = trimCopy(row.email);
    contact.web = trimCopy(row.web);
    contact.postalCode = trimCopy(row.postalCode);
    contact.address = trimCopy(row.address);
    contact.note = trimCopy(row.note);
    contact.date = row.date ? std::to_string(*row.date) : "";
    return contact;
}

std::string contactTable() { return db::bracketName(kContactTable); }

}  // namespace

bool phoneBookTableExists(db::Execer& db) { return db::tableExists(db, kContactTable); }

bool phoneBookTellExists(db::Execer& db) { return db::tableExists(db, kTellTable); }

db::WhereClause contactConditions(std::string_view type, std::string_view query) {
    db::WhereBuilder where;
    where.condition("(bDelete = 0 OR bDelete IS NULL)");
    // An exact comparison: any other type, such as "Person", adds no condition and leaves both
    // kinds in.
    if (type == "person") where.condition("bC = " + where.add(std::int64_t{0}));
    if (type == "company") where.condition("bC = " + where.add(std::int64_t{1}));
    if (!query.empty()) {
        // The pattern is bound once, and its placeholder is repeated in each LIKE test. For "555"
        // the bound value is "%555%", which matches anywhere in a column.
        std::string pattern = where.add("%" + std::string(query) + "%");
        // The tests are joined with OR and bracketed into one condition. Without the brackets a
        // match in one column could get past the deleted and kind conditions.
        std::string tests;
        for (std::string_view column : kSearchColumns) {
            if (!tests.empty()) tests += " OR ";
            tests += std::string(column) + " LIKE " + pattern;
        }
        where.condition("(" + tests + ")");
    }
    return std::move(where).finish();
}

db::Statement contactPageStatement(const db::WhereClause& where, std::int64_t offset, std::int64_t count) {
    // The id settles the order of contacts with equal names. Without it the database could order
    // them differently for each page, and a contact might show up twice or not at all.
    db::Statement statement{"SELECT " + kContactColumns + " FROM " + contactTable() + " " + where.text +
                                " ORDER BY chName ASC, iId ASC ",
                            where.params};
    db::appendPaging(statement, offset, count);
    return statement;
}

db::Statement contactCountStatement(const db::WhereClause& where) {
    return {"SELECT COUNT(*) FROM " + contactTable() + " " + where.text, where.params};
}

Result<ContactPage> readContactPage(db::Execer& db, const db::WhereClause& where, std::int64_t offset,
                                    std::int64_t perPage) {
    // One row more than the page tells whether more follow.
    db::Statement statement = contactPageStatement(where, offset, perPage + 1);
    auto rows = db.query(statement.sql, statement.params);
    if (!rows) return rows.error();
    ContactPage page;
    // With perPage 3 the statement asks for 4 rows; if 4 come back, 3 are used and hasMore is
    // true. A negative perPage must not get here, since the cast would make it a huge number.
    std::size_t pageRows = std::min(rows->rows.size(), static_cast<std::size_t>(perPage));
    page.hasMore = rows->rows.size() > pageRows;
    page.contacts.reserve(pageRows);
    for (std::size_t i = 0; i < pageRows; ++i) {
        ContactRow row;
        // A failed row still takes its place on the page, because offsets count rows and not
        // readable contacts.
        if (auto scanned = scanContactRow(*rows, i, row); !scanned) {
            page.skipped.push_back(scanned.error());
            continue;
        }
        page.contacts.push_back(contactFrom(row));
    }
    return page;
}

Result<std::int64_t> countContacts(db::Execer& db, const db::WhereClause& where) {
    db::Statement statement = contactCountStatement(where);
    auto row = db.queryRow(statement.sql, statement.params);
    if (!row) return row.error();
    if (row->values.empty()) return Error{"count returned no columns"};
    return db::toInt(row->values.front());
}

Result<TellPhones> loadPhoneBookTellPhones(db::Execer& db, const std::vector<std::int64_t>& ids) {
    TellPhones phones;
    // Returns before any SQL is built, since standard SQL has no empty IN list. A missing table
    // counts as no numbers, not as an error.
    if (ids.empty() || !phoneBookTellExists(db)) return phones;
    // The ids become @p1, @p2 and so on, which is why the placeholder list starts at 1.
    db::Params params(ids.begin(), ids.end());
    std::string sql = "SELECT iCPId, chTel FROM " + db::bracketName(kTellTable) + " WHERE iCPId IN (" +
                      db::placeholderList(1, ids.size()) + ")";
    auto rows = db.query(sql, params);
    if (!rows) return rows.error();
    for (std::size_t i = 0; i < rows->rows.size(); ++i) {
        std::int64_t contactId = 0;
        std::string number;
        db::RowScanner scanner;
        scanner.custom("iCPId", requiredInteger(contactId)).text("chTel", number);
        // A NULL number fails the scan and is passed over, so it does not cost the contact its
        // other numbers.
        if (!scanner.scan(*rows, i)) continue;
        std::string trimmed = trimCopy(number);
        // An id gets an entry only when there is a number to keep, so callers have to expect it to
        // be absent. Repeats stay in the list; addTellPhones removes them when it merges.
        if (!trimmed.empty()) phones[contactId].push_back(std::move(trimmed));
    }
    return phones;
}

}  // namespace vakor::phonebook
