// Persian words the demo data is made of: people's and companies' names, places, channel names.
#pragma once

#include <string>
#include <vector>

namespace vakor::demo {

const std::vector<std::string>& maleFirstNames();
const std::vector<std::string>& femaleFirstNames();
const std::vector<std::string>& lastNames();
const std::vector<std::string>& companyKinds();     // "شرکت", "گروه صنعتی", ...
const std::vector<std::string>& companySubjects();  // "صنایع غذایی", "بازرگانی", ...
const std::vector<std::string>& companyNames();     // "پارس", "آریا", ...
const std::vector<std::string>& cities();
const std::vector<std::string>& streets();
const std::vector<std::string>& contactNotes();
// The 24 recording channels, in channel order.
const std::vector<std::string>& channelNames();

// Latin letters for e-mail addresses and web sites of the contacts.
const std::vector<std::string>& latinFirstNames();
const std::vector<std::string>& latinLastNames();

}  // namespace vakor::demo
