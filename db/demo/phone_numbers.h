// Iranian telephone numbers as the exchange and the recorder write them: mobile numbers
// 09xxxxxxxxx, landlines with their area code (021 for Tehran), internal extensions.
#pragma once

#include <string>

#include "db/demo/demo_random.h"

namespace vakor::demo {

std::string mobileNumber(DemoRandom& rng);
// Mostly Tehran (021 and eight digits), otherwise another province's code and its length.
std::string landlineNumber(DemoRandom& rng);
// Three digits, 101 to 180.
std::string extension(DemoRandom& rng);
// The company's incoming lines.
std::string companyLine(DemoRandom& rng);

}  // namespace vakor::demo
