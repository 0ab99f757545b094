// One phone-book contact as the phone-book API answers it, and the gathering of its numbers: the
// mobile, the ten number columns of the contact row and the contact's rows of the numbers table,
// trimmed and each kept once in the order first seen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vakor::phonebook {

// Every text is trimmed except `name`; NULL columns give "".
struct PhoneBookContact {
    std::int64_t id = 0;
    std::string name;      // as stored
    std::string fullName;  // name, a space and the second name part, trimmed
    bool isCompany = false;
    std::vector<std::string> phones;  // never absent; an empty list when there is no number
    std::string mobile;
    std::string fax;
    std::string email;
    std::string web;
    std::string postalCode;
    std::string address;
    std::string note;
    std::string date;  // the stored integer in decimal, "" when NULL
};

// The contact with the JSON keys and in the order the phone-book page reads them.
nlohmann::ordered_json toJson(const PhoneBookContact& contact);

// The values trimmed, empty ones dropped, each text kept once where it first appears. Texts are
// compared exactly: "0912 111" and "0912111" are two numbers.
std::vector<std::string> dedupPhones(const std::vector<std::string>& values);

// Appends the numbers of the numbers table after the contact's own and keeps each number once, so
// a number both tables hold stays at its place among the contact's own.
void addTellPhones(PhoneBookContact& contact, const std::vector<std::string>& tellPhones);

}  // namespace vakor::phonebook
