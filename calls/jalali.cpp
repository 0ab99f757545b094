#include "calls/jalali.h"

#include <array>
#include <cstdio>
#include <optional>

#include "server/core/integers.h"

namespace vakor::calls {
namespace {

// Jalali years at which the 33-year leap rule starts a new span.
constexpr std::array<std::int64_t, 20> kJalaliBreaks = {
    -61, 9, 38, 199, 426, 686, 756, 818, 1111, 1181, 1210, 1635, 2060, 2097, 2192, 2262, 2324, 2394, 2456, 3178};

// C++ integer division already truncates toward zero and the remainder takes the sign of the
// dividend; the names keep the formulas readable next to the published ones.
constexpr std::int64_t div(std::int64_t a, std::int64_t b) { return a / b; }
constexpr std::int64_t mod(std::int64_t a, std::int64_t b) { return a % b; }

// Larger date fields could overflow the day-number arithmetic; no stored date comes near them.
constexpr std::int64_t kMaxDateField = 1'000'000'000;

// Days from 1 Farvardin that the first six (31-day) months cover, less one.
constexpr std::int64_t kLastDayOfFirstHalf = 185;
constexpr std::int64_t kFirstHalfDays = 186;
// Days from 1 Mehr (month 7) to the end of a common year, less one: k + 179 lands in months 7..12.
constexpr std::int64_t kSecondHalfOffset = 179;

std::optional<std::int64_t> readInteger(std::string_view text) {
    auto value = parseDecimalInteger(text);
    if (!value || *value > kMaxDateField || *value < -kMaxDateField) return std::nullopt;
    return value;
}

}  // namespace

std::int64_t g2d(std::int64_t gy, std::int64_t gm, std::int64_t gd) {
    std::int64_t a = div(gm - 8, 6);
    std::int64_t d = div((gy + a + 100100) * 1461, 4) + div(153 * mod(gm + 9, 12) + 2, 5) + gd - 34840408;
    return d - div(div(gy + 100100 + a, 100) * 3, 4) + 752;
}

GregorianDate d2g(std::int64_t jdn) {
    std::int64_t j = 4 * jdn + 139361631;
    j = j + div(div(4 * jdn + 183187720, 146097) * 3, 4) * 4 - 3908;
    std::int64_t i = div(mod(j, 1461), 4) * 5 + 308;
    std::int64_t gd = div(mod(i, 153), 5) + 1;
    std::int64_t gm = mod(div(i, 153), 12) + 1;
    std::int64_t gy = div(j, 1461) - 100100 + div(8 - gm, 6);
    return {gy, gm, gd};
}

JalCalResult jalCal(std::int64_t jy) {
    std::int64_t gy = jy + 621;
    std::int64_t leapJ = -14;
    std::int64_t jp = kJalaliBreaks[0];
    std::int64_t jump = 0;
    for (std::size_t i = 1; i < kJalaliBreaks.size(); ++i) {
        std::int64_t jm = kJalaliBreaks[i];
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
    return {leap, gy, march};
}

JalaliDate toJalali(std::int64_t gy, std::int64_t gm, std::int64_t gd) {
    std::int64_t jdn = g2d(gy, gm, gd);
    std::int64_t year = d2g(jdn).year;
    std::int64_t jy = year - 621;
    JalCalResult cal = jalCal(jy);
    std::int64_t k = jdn - g2d(year, 3, cal.march);
    if (k >= 0) {
        if (k <= kLastDayOfFirstHalf) return {jy, 1 + div(k, 31), mod(k, 31) + 1};
        k -= kFirstHalfDays;
    } else {
        jy -= 1;
        k += kSecondHalfOffset;
        if (cal.leap == 1) k += 1;
    }
    return {jy, 7 + div(k, 30), mod(k, 30) + 1};
}

std::string gregorianToJalali(std::string_view text) {
    std::string_view datePart = text;
    std::string_view timePart;
    if (auto space = text.find(' '); space != std::string_view::npos) {
        datePart = text.substr(0, space);
        timePart = text.substr(space + 1);
    }

    std::optional<std::int64_t> fields[3];
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        std::size_t dash = i < 2 ? datePart.find('-', start) : datePart.size();
        if (dash == std::string_view::npos) return "";
        fields[i] = readInteger(datePart.substr(start, dash - start));
        if (!fields[i]) return "";
        start = dash + 1;
    }

    JalaliDate j = toJalali(*fields[0], *fields[1], *fields[2]);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%lld/%02lld/%02lld", static_cast<long long>(j.year),
                  static_cast<long long>(j.month), static_cast<long long>(j.day));
    std::string result = buffer;
    if (!timePart.empty()) {
        result += ' ';
        result += timePart.substr(0, timePart.find('.'));
    }
    return result;
}

}  // namespace vakor::calls
