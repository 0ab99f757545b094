#include "calls/jalali.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace vakor::calls {
namespace {

TEST(GregorianToJalali, ConvertsTheCalendarsEdgeCases) {
    struct Case {
        const char* gregorian;
        const char* jalali;
    };
    for (const Case& c : {
             Case{"2024-03-20 00:00:00", "1403/01/01 00:00:00"},
             Case{"2024-03-19 23:59:59", "1402/12/29 23:59:59"},
             Case{"2025-03-20", "1403/12/30"},  // 1403 is a leap year
             Case{"2025-03-21", "1404/01/01"},
             Case{"2023-03-21", "1402/01/01"},
             Case{"2000-01-01", "1378/10/11"},
             Case{"1979-02-11", "1357/11/22"},
             Case{"2024-01-01", "1402/10/11"},
             Case{"2024-03-20 14:05:09.123", "1403/01/01 14:05:09"},
             Case{"2024-01-01 08:30:00.5", "1402/10/11 08:30:00"},  // fraction dropped, not rounded
             Case{"2024-01-01 ", "1402/10/11"},                     // an empty time adds no space
             Case{"2024-13-01", "1403/10/12"},                      // month 13 is January of 2025
             Case{"2024-02-30", "1402/12/11"},                      // the day rolls into March
             Case{"2024-03-00", "1402/12/10"},                      // day 0 is the last day of February
             Case{"0622-03-22", "1/01/01"},                         // the year is not padded
             Case{"1000-06-15", "379/03/25"},
             Case{"2024-03-20 7:5", "1403/01/01 7:5"},  // the time is not reformatted
             // Texts whose date part is not three integers give the empty text.
             Case{"", ""},
             Case{" 14:05:09", ""},
             Case{"2024/03/20", ""},
             Case{"2024-03", ""},
             Case{"2024-03-20-01", ""},
             Case{"2024-0x3-20", ""},
             Case{"99999999999-01-01", ""},
         }) {
        EXPECT_EQ(gregorianToJalali(c.gregorian), c.jalali) << c.gregorian;
    }
}

TEST(JalCal, GivesLeapCountGregorianYearAndMarchDay) {
    EXPECT_EQ(jalCal(1403), (JalCalResult{0, 2024, 20}));
    EXPECT_EQ(jalCal(1404), (JalCalResult{1, 2025, 21}));
    EXPECT_EQ(jalCal(1402), (JalCalResult{3, 2023, 21}));
    // Years outside the break table are not rejected.
    EXPECT_EQ(jalCal(3200).gy, 3821);
    EXPECT_EQ(jalCal(-100).gy, 521);
}

TEST(G2d, GivesTheJulianDayNumber) {
    EXPECT_EQ(g2d(2024, 1, 1), 2460311);
    EXPECT_EQ(d2g(2460311), (GregorianDate{2024, 1, 1}));
    EXPECT_EQ(toJalali(2024, 1, 1), (JalaliDate{1402, 10, 11}));
}

// The browser converts with jalaali-js; both sides must agree on every day, or a date picked in
// the browser and shown by the server would shift.
TEST(GregorianToJalali, AgreesWithJalaaliJsOnEveryDayFrom1900To2100) {
    const char* sourceDir = std::getenv("VAKOR_SOURCE_DIR");
    ASSERT_NE(sourceDir, nullptr) << "VAKOR_SOURCE_DIR must name the repository";
    std::string module = std::string(sourceDir) + "/node_modules/jalaali-js";
    std::string script =
        "const j = require(process.argv[1]); const out = [];"
        "for (let t = Date.UTC(1900, 0, 1); t <= Date.UTC(2100, 11, 31); t += 86400000) {"
        "  const d = new Date(t); const g = [d.getUTCFullYear(), d.getUTCMonth() + 1, d.getUTCDate()];"
        "  const r = j.toJalaali(g[0], g[1], g[2]);"
        "  out.push(g.join(' ') + ' ' + r.jy + ' ' + r.jm + ' ' + r.jd); }"
        "process.stdout.write(out.join('\\n') + '\\n');";
    std::string command = "node -e \"" + script + "\" '" + module + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) output.append(buffer, n);

    std::istringstream lines(output);
    std::int64_t gy, gm, gd, jy, jm, jd;
    std::int64_t days = 0, mismatches = 0;
    while (lines >> gy >> gm >> gd >> jy >> jm >> jd) {
        ++days;
        char gregorian[16], expected[16];
        std::snprintf(gregorian, sizeof gregorian, "%04lld-%02lld-%02lld", static_cast<long long>(gy),
                      static_cast<long long>(gm), static_cast<long long>(gd));
        std::snprintf(expected, sizeof expected, "%lld/%02lld/%02lld", static_cast<long long>(jy),
                      static_cast<long long>(jm), static_cast<long long>(jd));
        if (gregorianToJalali(gregorian) != expected && ++mismatches <= 10) {
            ADD_FAILURE() << gregorian << ": server " << gregorianToJalali(gregorian) << ", jalaali-js " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(days, g2d(2100, 12, 31) - g2d(1900, 1, 1) + 1) << "node did not list every day:\n"
                                                             << output.substr(0, 500);
}

}  // namespace
}  // namespace vakor::calls
