// The phone book API. The handler follows its steps in order: is there a phone book, read the
// input, read one page, add the numbers of the numbers table, count, log, answer.
#include "phonebook/phonebook_handlers.h"

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "phonebook/phonebook_contact.h"
#include "phonebook/phonebook_store.h"
#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/web/answers.h"
#include "server/web/paging.h"

namespace vakor::phonebook {
namespace {

constexpr web::PageRules kContactPages{50, 500};

// The answer when the database has no phone book: the page shows its own message.
nlohmann::ordered_json unavailableAnswer() {
    nlohmann::ordered_json answer;
    answer["contacts"] = nlohmann::ordered_json::array();
    answer["total"] = 0;
    answer["page"] = 0;
    answer["per_page"] = 0;
    answer["has_more"] = false;
    answer["table"] = nullptr;
    answer["available"] = false;
    return answer;
}

// A typed text for a log line: quoted, with quotes, backslashes and control characters escaped,
// so that it can neither end its field nor start a line of its own.
std::string quotedForLog(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        if (c == '"' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return "\"" + escapeControl(escaped) + "\"";
}

void addTellPhonesToAll(std::vector<PhoneBookContact>& contacts, const TellPhones& tellPhones) {
    for (auto& contact : contacts) {
        auto found = tellPhones.find(contact.id);
        if (found != tellPhones.end()) addTellPhones(contact, found->second);
    }
}

}  // namespace

void phoneBookListHandler(const AppContext& app, web::Request& req, web::Response& res) {
    if (!phoneBookTableExists(*app.db)) return res.json(200, unavailableAnswer());

    web::Page page = web::pageFromQuery(req, kContactPages);
    std::string query = trimCopy(req.queryValue("q").value_or(""));
    std::string type = req.queryValue("type").value_or("");
    db::WhereClause where = contactConditions(type, query);

    auto read = readContactPage(*app.db, where, page.offset(), page.perPage);
    if (!read) return web::answerFailure(res, 500, LogLevel::Error, "PHONEBOOK_QUERY_ERROR", read.error());
    for (const auto& skipped : read->skipped) {
        logWrite(LogLevel::Warn, "PHONEBOOK_SCAN_SKIP | %s", skipped.message.c_str());
    }
    auto& contacts = read->contacts;

    // The numbers of all the page's contacts, in one statement.
    std::vector<std::int64_t> ids;
    ids.reserve(contacts.size());
    for (const auto& contact : contacts) ids.push_back(contact.id);
    auto tellPhones = loadPhoneBookTellPhones(*app.db, ids);
    if (tellPhones) {
        addTellPhonesToAll(contacts, *tellPhones);
    } else {
        logWrite(LogLevel::Warn, "PHONEBOOK_TELL_QUERY | %s", tellPhones.error().message.c_str());
    }

    std::int64_t total = 0;
    if (auto counted = countContacts(*app.db, where)) {
        total = *counted;
    } else {
        logWrite(LogLevel::Error, "PHONEBOOK_COUNT_ERROR | %s", counted.error().message.c_str());
    }

    logWrite(LogLevel::Info, "PHONEBOOK_RESULT | type=%s q=%s total=%lld returned=%zu", escapeControl(type).c_str(),
             quotedForLog(query).c_str(), static_cast<long long>(total), contacts.size());

    nlohmann::ordered_json answer;
    answer["contacts"] = nlohmann::ordered_json::array();
    for (const auto& contact : contacts) answer["contacts"].push_back(toJson(contact));
    answer["total"] = total;
    answer["page"] = page.number;
    answer["per_page"] = page.perPage;
    answer["has_more"] = read->hasMore;
    answer["table"] = kContactTable;
    answer["available"] = true;
    res.json(200, answer);
}

}  // namespace vakor::phonebook
