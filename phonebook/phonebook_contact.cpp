/*
 * Shapes a contact for the answer and keeps its number list free of blanks and repeats. The
 * contact's own numbers and those added later by addTellPhones both go through dedupPhones, so the
 * list toJson writes out follows one rule.
 */
#include "phonebook/phonebook_contact.h"

#include <algorithm>

#include "server/core/strings.h"

namespace vakor::phonebook {

nlohmann::ordered_json toJson(const PhoneBookContact& contact) {
    nlohmann::ordered_json json;
    json["id"] = contact.id;
    json["name"] = contact.name;
    json["full_name"] = contact.fullName;
    json["is_company"] = contact.isCompany;
    // Set to an array before the loop, so that a contact without numbers gives [] and not null.
    json["phones"] = nlohmann::ordered_json::array();
    for (const auto& phone : contact.phones) json["phones"].push_back(phone);
    json["mobile"] = contact.mobile;
    json["fax"] = contact.fax;
    json["email"] = contact.email;
    json["web"] = contact.web;
    json["postal_code"] = contact.postalCode;
    json["address"] = contact.address;
    json["note"] = contact.note;
    json["date"] = contact.date;
    return json;
}

std::vector<std::string> dedupPhones(const std::vector<std::string>& values) {
    std::vector<std::string> phones;
    for (const auto& value : values) {
        std::string phone = trimCopy(value);
        // The search compares trimmed texts, so " 0912" after "0912" is dropped, and the order of
        // the list stays untouched.
        if (phone.empty() || std::find(phones.begin(), phones.end(), phone) != phones.end()) continue;
        phones.push_back(std::move(phone));
    }
    return phones;
}

void addTellPhones(PhoneBookContact& contact, const std::vector<std::string>& tellPhones) {
    if (tellPhones.empty()) return;
    std::vector<std::string> all = contact.phones;
    all.insert(all.end(), tellPhones.begin(), tellPhones.end());
    contact.phones = dedupPhones(all);
}

}  // namespace vakor::phonebook
