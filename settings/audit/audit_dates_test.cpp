// The audit page's filter dates: Jalali and ISO days, and text that is no day.
#include "settings/audit/audit_dates.h"

#include <gtest/gtest.h>

namespace vakor::audit_settings {
namespace {

TEST(AuditFilterDate, ReadsJalaliAndIsoDaysAndRefusesOthers) {
    struct Case {
        const char* text;
        std::optional<CivilDate> expected;
    } cases[] = {
        {"1403/01/01", CivilDate{2024, 3, 20}},
        {"1403/12/30", CivilDate{2025, 3, 20}},  // 1403 is a leap year: Esfand has 30 days
        {"1402/12/29", CivilDate{2024, 3, 19}},
        {"1402/12/30", std::nullopt},            // 1402 is not
        {"1405/09/25", CivilDate{2026, 12, 16}},
        {"1403-07-01", CivilDate{2024, 9, 22}},
        {" 2024-02-29 ", CivilDate{2024, 2, 29}},
        {"2023-02-29", std::nullopt},
        {"2024/13/01", std::nullopt},
        {"1403/07/31", std::nullopt},
        {"1403/00/10", std::nullopt},
        {"1403/01", std::nullopt},
        {"1403/01/01/01", std::nullopt},
        {"-1403/01/01", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"99999/01/01", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseFilterDate(c.text), c.expected) << c.text;
}

TEST(AuditFilterDate, ShowsAnInstantAsTheLocalJalaliTime) {
    ::setenv("TZ", "Asia/Tehran", 1);
    ::tzset();
    // 2024-03-19 20:45:00 UTC is 00:15 on 1 Farvardin 1403 in Tehran (UTC+3:30).
    EXPECT_EQ(localJalaliTime(1710881100), "1403/01/01 00:15:00");
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(localJalaliTime(1710881100), "1402/12/29 20:45:00");
}

}  // namespace
}  // namespace vakor::audit_settings
