#include "db/demo/recording_pool.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vakor::demo {
namespace {

// Lengths in seconds, each with its number of distinct recordings: more of the lengths most
// calls have, one of each long one (a long one costs as much disk as many short ones).
struct PoolLength {
    int seconds;
    std::size_t recordings;
};
constexpr PoolLength kLengths[] = {{3, 1},  {5, 2},  {8, 2},  {12, 2}, {18, 2},  {25, 2},  {35, 2},
                                   {48, 2}, {65, 1}, {90, 1}, {125, 1}, {180, 1}, {240, 1}};

// The ladder's index of the length nearest `seconds` by ratio, among those up to `longest` (the
// shortest when none is).
std::size_t nearestLength(int seconds, int longest) {
    double wanted = std::log(static_cast<double>(std::max(seconds, 1)));
    auto distance = [&](std::size_t i) { return std::abs(std::log(static_cast<double>(kLengths[i].seconds)) - wanted); };
    std::size_t best = 0;
    for (std::size_t i = 1; i < std::size(kLengths) && kLengths[i].seconds <= longest; ++i) {
        if (distance(i) < distance(best)) best = i;
    }
    return best;
}

// The content number of the first recording of the ladder's `index`th length.
std::size_t firstContent(std::size_t index) {
    std::size_t content = 0;
    for (std::size_t i = 0; i < index; ++i) content += kLengths[i].recordings;
    return content;
}

}  // namespace

std::size_t poolSize() { return firstContent(std::size(kLengths)); }

int poolSeconds(std::size_t content) {
    for (const auto& length : kLengths) {
        if (content < length.recordings) return length.seconds;
        content -= length.recordings;
    }
    return poolLongestSeconds();
}

int poolLongestSeconds() { return kLengths[std::size(kLengths) - 1].seconds; }

PoolRecording poolRecordingFor(int seconds, int longest, DemoRandom& rng) {
    std::size_t index = nearestLength(seconds, longest);
    std::size_t variant = static_cast<std::size_t>(rng.below(kLengths[index].recordings));
    return PoolRecording{firstContent(index) + variant, kLengths[index].seconds};
}

}  // namespace vakor::demo
