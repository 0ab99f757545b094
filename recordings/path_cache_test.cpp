/*
 * Runs the cache on a clock the tests move by hand, so ages of ten minutes pass without waiting.
 * The fixture's three results stand for a found file, a missing file and an empty path, and the
 * tests check how long each lives, how a repeated key behaves and what a full cache gives up.
 */
#include "recordings/path_cache.h"

#include <gtest/gtest.h>

namespace vakor::recordings {
namespace {

using namespace std::chrono_literals;

class PathCacheTest : public ::testing::Test {
protected:
    AudioPathCache::Clock::time_point now{AudioPathCache::Clock::duration(1'000'000)};
    // The lambda reads the fixture's own time point, so changing now ages the stored entries at
    // once.
    AudioPathCache cache{[this] { return now; }};

    static AudioResolveResult found() { return {"\\\\ARCH\\D$\\a.WAV", ".WAV", true}; }
    static AudioResolveResult missing() { return {"\\\\ARCH\\D$\\a.WAV", ".WAV", false}; }
    // Marked as existing but without a path, to show that the flag alone does not earn the long
    // lifetime.
    static AudioResolveResult noPath() { return {"", ".WAV", true}; }
};

TEST_F(PathCacheTest, KeyIsCallIdBarTableExactlyAsGiven) {
    EXPECT_EQ(audioCacheKey(" ABC ", "OfflineCallInfo1"), " ABC |OfflineCallInfo1");
}

// Each case looks one second before the limit and exactly at it: a found file is still there at
// 599 seconds and gone at 600, the others at 14 and 15. An age equal to the limit is therefore
// already stale.
TEST_F(PathCacheTest, EntriesLiveTenMinutesWhenFoundAndFifteenSecondsOtherwise) {
    struct Case {
        const char* name;
        AudioResolveResult result;
        std::chrono::seconds lastFresh;
    };
    const Case cases[] = {
        {"found file", found(), pathPosTTL - 1s},
        {"missing file", missing(), pathNegTTL - 1s},
        {"no path, even when marked existing", noPath(), pathNegTTL - 1s},
    };
    for (const auto& c : cases) {
        auto start = now;
        cache.store(c.name, c.result);
        now = start + c.lastFresh;
        EXPECT_TRUE(cache.lookup(c.name).has_value()) << c.name;
        now = start + c.lastFresh + 1s;
        EXPECT_FALSE(cache.lookup(c.name).has_value()) << c.name;
        EXPECT_EQ(cache.size(), 1u) << c.name << ": a stale entry is not removed by a lookup";
        cache.clear();
        now = start;
    }
}

TEST_F(PathCacheTest, StoringAgainReplacesTheEntryAndRestartsItsAge) {
    cache.store("k", missing());
    now += 10s;
    cache.store("k", found());
    // The entry is now 15 seconds old, which a missing result would not survive; the hit shows
    // that the found result and its longer lifetime took over.
    now += pathNegTTL;
    auto hit = cache.lookup("k");
    ASSERT_TRUE(hit.has_value());
    EXPECT_TRUE(hit->FileExists);
    EXPECT_EQ(cache.size(), 1u);
}

TEST_F(PathCacheTest, FullCacheOfFreshEntriesIsEmptiedBeforeTheNextStore) {
    // The clock stands still while filling, so the sweep finds nothing stale and the next store
    // has to empty the cache, leaving only the new entry.
    for (std::size_t i = 0; i < pathCacheMax; ++i) cache.store("k" + std::to_string(i), found());
    EXPECT_EQ(cache.size(), pathCacheMax);
    cache.store("new", found());
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(cache.lookup("new").has_value());
    EXPECT_FALSE(cache.lookup("k0").has_value());
}

TEST_F(PathCacheTest, FullCacheLosesOnlyItsStaleEntriesWhenThatMakesRoom) {
    // 9999 found files and one miss fill the cache. The sweep drops the miss, leaving 9999, and
    // the new entry brings it back to exactly 10000.
    for (std::size_t i = 0; i < pathCacheMax - 1; ++i) cache.store("found" + std::to_string(i), found());
    cache.store("miss", missing());
    now += pathNegTTL;  // the miss is stale now, the found files are not
    cache.store("new", found());
    EXPECT_EQ(cache.size(), pathCacheMax);
    EXPECT_TRUE(cache.lookup("found0").has_value());
    EXPECT_TRUE(cache.lookup("new").has_value());
}

TEST_F(PathCacheTest, StoringIntoACacheBelowTheLimitSweepsNothing) {
    cache.store("miss", missing());
    now += pathNegTTL + 1s;
    cache.store("other", found());
    // Both entries count although the miss is past its time, since size includes stale ones.
    EXPECT_EQ(cache.size(), 2u);
}

}  // namespace
}  // namespace vakor::recordings
