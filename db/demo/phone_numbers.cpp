/*
 * Builds phone numbers as text by joining a prefix, drawn from a fixed list or chosen by chance,
 * to random digits. The functions take their draws from the caller's generator and keep no state
 * but their constant lists.
 */
#include "db/demo/phone_numbers.h"

#include <vector>

namespace vakor::demo {
namespace {

// Built as text so that leading zeros survive: a count of 3 can give 007.
std::string digits(DemoRandom& rng, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += static_cast<char>('0' + rng.below(10));
    return out;
}

}  // namespace

std::string mobileNumber(DemoRandom& rng) {
    static const std::vector<std::string> prefixes = {"0912", "0913", "0919", "0935", "0936", "0937", "0938",
                                                      "0939", "0901", "0902", "0903", "0905", "0930", "0933",
                                                      "0990", "0991", "0921", "0922", "0917", "0915"};
    return rng.pick(prefixes) + digits(rng, 7);
}

std::string landlineNumber(DemoRandom& rng) {
    // Both branches give eleven characters: a three-digit code, a first digit (2 to 8 here, 3 to 7
    // below) and seven more digits.
    if (rng.chance(0.6)) return "021" + std::to_string(rng.between(2, 8)) + digits(rng, 7);
    static const std::vector<std::string> codes = {"031", "051", "071", "041", "026", "025", "061", "013"};
    return rng.pick(codes) + std::to_string(rng.between(3, 7)) + digits(rng, 7);
}

std::string extension(DemoRandom& rng) { return std::to_string(rng.between(101, 180)); }

std::string companyLine(DemoRandom& rng) {
    static const std::vector<std::string> lines = {"02188001234", "02188001235", "02188001236", "02188001240"};
    return rng.pick(lines);
}

}  // namespace vakor::demo
