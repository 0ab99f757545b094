#include "db/demo/calendar.h"

#include <array>
#include <ctime>

namespace vakor::demo {
namespace {

// Truncating division and its remainder, as the published algorithm uses them.
std::int64_t div(std::int64_t a, std::int64_t b) { return a / b; }
std::int64_t mod(std::int64_t a, std::int64_t b) { return a - a / b * b; }

constexpr std::array<std::int64_t, 20> kBreaks = {-61,  9,    38,   199,  426,  686,  756,  818,  1111, 1181,
                                                  1210, 1635, 2060, 2097, 2192, 2262, 2324, 2394, 2456, 3178};

struct JalaliYear {
    int leap;
    std::int64_t march;  // the day of March on which the Jalali year begins
};

JalaliYear jalCal(std::int64_t jy) {
    std::int64_t gy = jy + 621, leapJ = -14, jp = kBreaks[0], jump = 0;
    for (std::size_t i = 1; i < kBreaks.size(); ++i) {
        std::int64_t jm = kBreaks[i];
        jump = jm - jp;
        if (jy < jm) break;
        leapJ = leapJ + div(jump, 33) * 8 + div(mod(jump, 33), 4);
        jp = jm;
    }
    std::int64_t n = jy - jp;
    leapJ = leapJ + div(n, 33) * 8 + div(mod(n, 33) + 3, 4);
    if (mod(jump, 33) == 4 && jump - n == 4) leapJ += 1;
    std::int64_t leapG = div(gy, 4) - div((div(gy, 100) + 1) * 3, 4) - 150;
    std::int64_t march = 20 + leapJ - leapG;
    if (jump - n < 6) n = n - jump + div(jump + 4, 33) * 33;
    std::int64_t leap = mod(mod(n + 1, 33) - 1, 4);
    if (leap == -1) leap = 4;
    return JalaliYear{static_cast<int>(leap), march};
}

// Julian day number of a Gregorian date.
std::int64_t g2d(std::int64_t gy, std::int64_t gm, std::int64_t gd) {
    std::int64_t d = div((gy + div(gm - 8, 6) + 100100) * 1461, 4) + div(153 * mod(gm + 9, 12) + 2, 5) + gd - 34840408;
    return d - div(div(gy + 100100 + div(gm - 8, 6), 100) * 3, 4) + 752;
}

}  // namespace

std::int64_t daysFromCivil(CivilDate date) {
    std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t yoe = y - era * 400;
    std::int64_t mp = (date.month + 9) % 12;
    std::int64_t doy = (153 * mp + 2) / 5 + date.day - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(std::int64_t days) {
    days += 719468;
    std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    std::int64_t doe = days - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return CivilDate{static_cast<int>(y + (m <= 2 ? 1 : 0)), m, d};
}

int iranianWeekday(std::int64_t days) {
    // 1970-01-01 was a Thursday: index 5 in a week that starts on Saturday.
    return static_cast<int>(((days + 5) % 7 + 7) % 7);
}

JalaliDate toJalali(CivilDate date) {
    std::int64_t jdn = g2d(date.year, date.month, date.day);
    std::int64_t jy = date.year - 621;
    JalaliYear year = jalCal(jy);
    std::int64_t k = jdn - g2d(date.year, 3, year.march);
    if (k >= 0) {
        if (k <= 185) return JalaliDate{static_cast<int>(jy), static_cast<int>(1 + div(k, 31)), static_cast<int>(mod(k, 31) + 1)};
        k -= 186;
    } else {
        // The year before: 179 days from 1 Mehr, one more when that year was a leap year.
        jy -= 1;
        k += 179;
        if (year.leap == 1) k += 1;
    }
    return JalaliDate{static_cast<int>(jy), static_cast<int>(7 + div(k, 30)), static_cast<int>(mod(k, 30) + 1)};
}

std::optional<CivilDate> parseIsoDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    CivilDate date{number(0, 4), number(5, 2), number(8, 2)};
    if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1) return std::nullopt;
    CivilDate roundTrip = civilFromDays(daysFromCivil(date));
    if (roundTrip.year != date.year || roundTrip.month != date.month || roundTrip.day != date.day) return std::nullopt;
    return date;
}

CivilDate localToday() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

int localSecondOfDay() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

}  // namespace vakor::demo
