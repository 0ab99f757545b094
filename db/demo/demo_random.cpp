/*
 * Produces every random value from one 256-bit state that next() advances. The other methods shape
 * its output, so the number and order of calls decide all later values: an added draw shifts
 * everything after it.
 */
#include "db/demo/demo_random.h"

namespace vakor::demo {
namespace {

std::uint64_t splitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint64_t rotate(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

DemoRandom::DemoRandom(std::uint64_t seed) {
    // splitMix advances the seed copy each time, so the words differ and the state cannot become
    // all zeros, where the generator would stay stuck.
    for (auto& word : state_) word = splitMix(seed);
}

std::uint64_t DemoRandom::next() {
    std::uint64_t result = rotate(state_[1] * 5, 7) * 9;
    std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotate(state_[3], 45);
    return result;
}

std::uint64_t DemoRandom::below(std::uint64_t bound) {
    if (bound == 0) return 0;
    // The high 64 bits of next() * bound, in portable 32-bit pieces.
    std::uint64_t x = next();
    std::uint64_t xLow = x & 0xFFFFFFFFULL, xHigh = x >> 32, bLow = bound & 0xFFFFFFFFULL, bHigh = bound >> 32;
    std::uint64_t lowLow = xLow * bLow, lowHigh = xLow * bHigh, highLow = xHigh * bLow, highHigh = xHigh * bHigh;
    // Three terms below 2^32 cannot overflow 64 bits; the upper half of the sum is the carry into
    // the result.
    std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFULL) + (highLow & 0xFFFFFFFFULL);
    return highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
}

std::int64_t DemoRandom::between(std::int64_t low, std::int64_t high) {
    if (high <= low) return low;
    return low + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(high - low) + 1));
}

// A double holds 53 bits exactly, so the top 53 are kept and the result stays below 1.
double DemoRandom::unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

bool DemoRandom::chance(double probability) { return unit() < probability; }

std::size_t DemoRandom::weighted(const std::vector<double>& weights) {
    double total = 0;
    for (double w : weights) total += w;
    double target = unit() * total;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // With weights 1 and 3, a target of 0.5 falls to -0.5 at index 0, while 2 falls to 1 and
        // then -2, giving index 1.
        target -= weights[i];
        if (target < 0) return i;
    }
    // Reached when rounding or all-zero weights leave the target at zero or above.
    return weights.empty() ? 0 : weights.size() - 1;
}

std::string DemoRandom::bytes(std::size_t count) {
    std::string out(count, '\0');
    for (auto& c : out) c = static_cast<char>(next() >> 56);
    return out;
}

std::string DemoRandom::guid() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string raw = bytes(16);
    raw[6] = static_cast<char>((raw[6] & 0x0F) | 0x40);
    raw[8] = static_cast<char>((raw[8] & 0x3F) | 0x80);
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        auto byte = static_cast<unsigned char>(raw[i]);
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    }
    return text;
}

}  // namespace vakor::demo
