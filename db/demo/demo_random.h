// The generator's only source of chance: xoshiro256** seeded from one number, with its own
// range and choice functions, so that a seed gives the same installation on every platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vakor::demo {

class DemoRandom {
public:
    explicit DemoRandom(std::uint64_t seed);

    std::uint64_t next();
    // Uniform in [0, bound); 0 when bound is 0.
    std::uint64_t below(std::uint64_t bound);
    // Uniform in [low, high], both included.
    std::int64_t between(std::int64_t low, std::int64_t high);
    // Uniform in [0, 1).
    double unit();
    bool chance(double probability);
    // An index drawn with the given weights (which need not sum to 1).
    std::size_t weighted(const std::vector<double>& weights);
    // Random bytes, e.g. a password salt.
    std::string bytes(std::size_t count);
    // Version-4 GUID in lower-case 8-4-4-4-12 text, the form GUID columns hold.
    std::string guid();

    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[below(items.size())];
    }

private:
    std::uint64_t state_[4];
};

}  // namespace vakor::demo
