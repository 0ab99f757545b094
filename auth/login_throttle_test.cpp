/*
 * Drives the failure tables with a clock moved by hand, so window edges are checked to the
 * millisecond without waiting. Tests on the fixture get a fresh table each and work through fail,
 * limited and count, whose times are offsets from one start point. The bound and account tests
 * build tables with other limits, and one test goes through the process-wide functions on the real
 * clock. The order of calls matters, because a lock check erases an entry whose window has passed
 * and so changes what a later count sees.
 */
#include "auth/login_throttle.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vakor::auth {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A throttle whose clock the test moves by hand, starting at an arbitrary point.
class ThrottleTest : public ::testing::Test {
protected:
    // Sets an absolute offset from the start rather than advancing the clock, so at(seconds(5))
    // twice leaves it at 5 s.
    void at(milliseconds sinceStart) { now_ = start_ + sinceStart; }
    void fail(milliseconds when, const std::string& user = "admin", const std::string& ip = "10.0.0.1") {
        at(when);
        throttle_.recordFailure(user, ip);
    }
    bool limited(milliseconds when, const std::string& user = "admin", const std::string& ip = "10.0.0.1") {
        at(when);
        return throttle_.rateLimited(user, ip);
    }
    // Does not move the clock and ignores expiry: an entry past its window still shows its old
    // count until a check, sweep or new failure touches it.
    std::optional<int> count(const std::string& user = "admin", const std::string& ip = "10.0.0.1") {
        return throttle_.failureCount(user, ip);
    }

    LoginThrottle::Clock::time_point start_ = LoginThrottle::Clock::time_point() + std::chrono::hours(1000);
    LoginThrottle::Clock::time_point now_ = start_;
    // The lambda reads now_ through this on each call, so moving now_ is enough to change the
    // table's time.
    LoginThrottle throttle_{[this] { return now_; }};
};

struct SecondFailureCase {
    milliseconds after;   // time of the second failure after the first
    int expectedCount;    // the pair's count after it
};

class SecondFailureWindow : public ThrottleTest, public ::testing::WithParamInterface<SecondFailureCase> {};

// The window is half-open: a second failure at 299,999 ms makes the count 2, while one at exactly
// 300 s replaces the entry with a count of 1.
TEST_P(SecondFailureWindow, AddsWithinTheWindowAndStartsAnewFromItsEnd) {
    fail(milliseconds(0));
    fail(GetParam().after);
    EXPECT_EQ(count(), GetParam().expectedCount);
}

// The suffix is built from milliseconds, giving names such as after299999ms; whole seconds would
// give two cases the same name, which the test framework rejects.
INSTANTIATE_TEST_SUITE_P(Window, SecondFailureWindow,
                         ::testing::Values(SecondFailureCase{seconds(0), 2}, SecondFailureCase{seconds(1), 2},
                                           SecondFailureCase{seconds(299), 2},
                                           SecondFailureCase{milliseconds(299'999), 2},
                                           SecondFailureCase{seconds(300), 1}, SecondFailureCase{seconds(301), 1},
                                           SecondFailureCase{seconds(3600), 1}),
                         [](const auto& info) { return "after" + std::to_string(info.param.after.count()) + "ms"; });

// countAfterCheck is nullopt, not 0, once the window has passed, because the check itself removes
// the entry.
struct LockCase {
    milliseconds checkAt;  // after the first of five failures made one second apart
    bool locked;
    std::optional<int> countAfterCheck;
};

class LockAfterFiveFailures : public ThrottleTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockAfterFiveFailures, LastsUntilFiveMinutesAfterTheFirstFailure) {
    // Failures fall at 0 to 4 s, so the lock begins at 4 s but its end is measured from 0 s.
    for (int i = 0; i < kLoginFailuresToLock; ++i) fail(seconds(i));
    EXPECT_EQ(limited(GetParam().checkAt), GetParam().locked);
    // Must follow the limited call: at 300 s the count would still read 5 without the erase done
    // there.
    EXPECT_EQ(count(), GetParam().countAfterCheck);
}

INSTANTIATE_TEST_SUITE_P(Window, LockAfterFiveFailures,
                         ::testing::Values(LockCase{seconds(4), true, 5}, LockCase{seconds(299), true, 5},
                                           LockCase{milliseconds(299'999), true, 5},
                                           LockCase{seconds(300), false, std::nullopt},
                                           LockCase{seconds(1000), false, std::nullopt}),
                         [](const auto& info) { return "at" + std::to_string(info.param.checkAt.count()) + "ms"; });

TEST_F(ThrottleTest, FourFailuresDoNotLockAndAClearForgetsThePair) {
    for (int i = 0; i < 4; ++i) fail(seconds(i));
    EXPECT_FALSE(limited(seconds(5)));
    throttle_.clearFailures("admin", "10.0.0.1");
    EXPECT_EQ(count(), std::nullopt);
    EXPECT_EQ(throttle_.size(), 0u);
}

TEST_F(ThrottleTest, CheckingALockedPairDoesNotCountAnAttempt) {
    for (int i = 0; i < 5; ++i) fail(seconds(i));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limited(seconds(10 + i)));
    EXPECT_EQ(count(), 5);
}

// Later failures raise the count but leave firstFail at 0 s, so the lock still ends at 300 s. With
// a count of 7 the pair stays locked because the check asks for at least five, not exactly five.
TEST_F(ThrottleTest, FailuresDuringTheLockDoNotExtendIt) {
    for (int i = 0; i < 5; ++i) fail(seconds(i));
    fail(seconds(200));
    fail(seconds(299));
    EXPECT_EQ(count(), 7);
    EXPECT_TRUE(limited(seconds(299)));
    EXPECT_FALSE(limited(seconds(300)));
}

TEST_F(ThrottleTest, AFailureAfterTheWindowStartsAFreshOneThatLocksAgain) {
    for (int i = 0; i < 5; ++i) fail(seconds(i));
    // The old window ends at this very instant, so this failure opens one that starts at 300 s and
    // runs to 600 s. Four more bring it to five and lock it again.
    fail(seconds(300));
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(limited(seconds(301)));
    for (int i = 1; i < 5; ++i) fail(seconds(300 + i));
    EXPECT_TRUE(limited(seconds(599)));
    EXPECT_FALSE(limited(seconds(600)));
}

// The table compares the key text exactly and does no case folding; making spellings of a name
// equal is left to throttleSubject, which callers apply first.
TEST_F(ThrottleTest, PairsDifferingInAddressOrLetterCaseCountApart) {
    for (int i = 0; i < 5; ++i) fail(seconds(i), "admin", "10.0.0.1");
    EXPECT_TRUE(limited(seconds(10), "admin", "10.0.0.1"));
    EXPECT_FALSE(limited(seconds(10), "admin", "10.0.0.2"));
    EXPECT_FALSE(limited(seconds(10), "Admin", "10.0.0.1"));
    fail(seconds(11), "Admin", "10.0.0.1");
    EXPECT_EQ(count("Admin", "10.0.0.1"), 1);
    EXPECT_EQ(count("admin", "10.0.0.1"), 5);
}

// Sweeps come at sizes 1024, 2048 and 4096 with nothing yet expired, which moves the next one to
// 8192. That size is reached in minute 8, when the names of minutes 0 to 3 are dropped and about
// 4,200 stay.
TEST_F(ThrottleTest, AFloodOfDistinctNamesIsSweptOnceTheirWindowsPass) {
    constexpr int kNamesPerMinute = 1000;
    constexpr int kMinutes = 60;
    for (int minute = 0; minute < kMinutes; ++minute) {
        for (int i = 0; i < kNamesPerMinute; ++i) {
            fail(seconds(minute * 60), "flood-" + std::to_string(minute) + "-" + std::to_string(i));
        }
        // At most the names of the last five minutes are live; the sweep keeps the table within
        // twice that.
        ASSERT_LE(throttle_.size(), 2u * 6 * kNamesPerMinute) << "minute " << minute;
    }
}

TEST_F(ThrottleTest, TheSweepLeavesRunningWindowsAsTheyAre) {
    for (int i = 0; i < 5; ++i) fail(seconds(i), "locked");
    fail(seconds(100), "counting");
    fail(seconds(101), "counting");
    // Enough new names, after the early pairs' windows passed for some, to force several sweeps.
    for (std::size_t i = 0; i < 4 * kLoginSweepMinSize; ++i) fail(seconds(250), "flood-" + std::to_string(i));
    // Here "locked" is 350 s old and expired, but the table holds about 4,100 entries and the next
    // sweep waits for 8192, so this insert alone removes nothing. The late names that follow reach
    // that size.
    fail(seconds(350), "trigger-after-first-windows");
    for (std::size_t i = 0; i < 4 * kLoginSweepMinSize; ++i) fail(seconds(350), "late-" + std::to_string(i));

    // failureCount does not test the window, so nullopt proves that the sweep removed the entry.
    EXPECT_EQ(count("locked"), std::nullopt) << "its window passed at 300 s";
    EXPECT_EQ(count("counting"), 2);
    // 299 s after the first failure at 100 s, so it still adds to the window that the sweep kept.
    fail(seconds(399), "counting");
    EXPECT_EQ(count("counting"), 3);
    EXPECT_EQ(count("flood-0"), 1);
}

// The subject starts with "?", so record, check and clear must all pick the table for names
// without an account. That table outlives the test, and the clear at the end removes the pair from
// it.
TEST(LoginThrottleProcessTable, TheLoginApiFunctionsShareOneTable) {
    const std::string user = throttleSubject(std::nullopt, "process-table-user");
    const std::string ip = "192.0.2.1";
    for (int i = 0; i < kLoginFailuresToLock; ++i) recordLoginFailure(user, ip, std::nullopt);
    EXPECT_TRUE(loginRateLimited(user, ip));
    clearLoginFailures(user, ip, std::nullopt);
    EXPECT_FALSE(loginRateLimited(user, ip));
}

TEST_F(ThrottleTest, OnlyTheFailureThatLocksSaysSo) {
    std::vector<bool> locked;
    for (int i = 0; i < kLoginFailuresToLock + 2; ++i) {
        at(seconds(i));
        locked.push_back(throttle_.recordFailure("admin", "10.0.0.1"));
    }
    // True comes only when the count equals five; the sixth and seventh failures find the pair
    // already locked and return false.
    EXPECT_EQ(locked, (std::vector<bool>{false, false, false, false, true, false, false}));
    // A new window locks again, and says so again.
    for (int i = 0; i < kLoginFailuresToLock - 1; ++i) fail(seconds(300 + i));
    at(seconds(310));
    EXPECT_TRUE(throttle_.recordFailure("admin", "10.0.0.1"));
}

// A table never holds more than its limit, whatever arrives; a full table counts no new key but
// keeps every running window whole, and takes new keys again once windows have passed.
TEST(LoginThrottleBound, AFullTableKeepsItsRunningWindowsAndCountsNoNewKey) {
    // A start far from the clock's zero point lets the first full-table sweep run at once, as the
    // last sweep time begins at zero.
    auto start = LoginThrottle::Clock::time_point() + std::chrono::hours(1000);
    auto now = start;
    // With room for 50 entries the size-triggered sweep at 1024 is never reached, so this test
    // depends on the sweep of a full table, run at most once a second.
    LoginThrottle throttle([&] { return now; }, ThrottleLimits{kLoginWindow, kLoginFailuresToLock, 50});
    for (int i = 0; i < 5; ++i) throttle.recordFailure("locked", "10.0.0.1");
    // "locked" and the first 49 addresses fill the table; the later ones are refused, since the
    // loop spans under 10 s and no window can expire.
    for (int i = 0; i < 10000; ++i) {
        now = start + std::chrono::milliseconds(i);
        throttle.recordFailure("flood", "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256));
        ASSERT_LE(throttle.size(), 50u);
    }
    EXPECT_TRUE(throttle.rateLimited("locked", "10.0.0.1"));
    EXPECT_EQ(throttle.failureCount("locked", "10.0.0.1"), 5);
    EXPECT_EQ(throttle.failureCount("late", "10.0.0.2"), std::nullopt);
    throttle.recordFailure("late", "10.0.0.2");
    EXPECT_EQ(throttle.failureCount("late", "10.0.0.2"), std::nullopt) << "the full table cut a window short";

    // At 320 s all 50 windows have passed, so the next new key triggers a sweep that makes room
    // for it.
    now = start + kLoginWindow + std::chrono::seconds(20);
    throttle.recordFailure("late", "10.0.0.2");
    EXPECT_EQ(throttle.failureCount("late", "10.0.0.2"), 1);
    EXPECT_FALSE(throttle.rateLimited("locked", "10.0.0.1"));
}

// The account table: a hundred failures within the hour lock, from whatever addresses.
TEST(AccountThrottle, AHundredFailuresWithinTheHourLockTheAccount) {
    auto start = LoginThrottle::Clock::time_point() + std::chrono::hours(1000);
    auto now = start;
    LoginThrottle accounts([&] { return now; }, kAccountLimits);
    const std::string account = throttleSubject(7, "");
    // 99 failures 30 s apart end at 2940 s, inside the hour and one short of the limit.
    for (int i = 0; i < kAccountFailuresToLock - 1; ++i) {
        now = start + seconds(i * 30);
        ASSERT_FALSE(accounts.recordFailure(account, "*"));
    }
    EXPECT_FALSE(accounts.rateLimited(account, "*"));
    // The hundredth failure comes one second before the window ends, so the lock it sets lasts
    // just that second.
    now = start + seconds(3599);
    EXPECT_TRUE(accounts.recordFailure(account, "*"));
    EXPECT_TRUE(accounts.rateLimited(account, "*"));
    now = start + kAccountWindow;
    EXPECT_FALSE(accounts.rateLimited(account, "*"));
}

struct SubjectCase {
    const char* name;
    std::optional<std::int64_t> account;
    std::string typed;
};

TEST(ThrottleSubject, NamesTheAccountOrADigestOfFixedLengthOfTheName) {
    EXPECT_EQ(throttleSubject(42, "Admin"), "#42");
    // With an account Id the typed name is ignored altogether, so its spelling cannot matter.
    EXPECT_EQ(throttleSubject(42, "ADMIN"), throttleSubject(42, "admin"));
    EXPECT_NE(throttleSubject(42, "x"), throttleSubject(43, "x"));
    // A name without an account: letter case and surrounding space do not make another key, and
    // the key's length does not grow with the name.
    EXPECT_EQ(throttleSubject(std::nullopt, "Stranger"), throttleSubject(std::nullopt, "  stranger "));
    EXPECT_NE(throttleSubject(std::nullopt, "stranger"), throttleSubject(std::nullopt, "stranger2"));
    EXPECT_EQ(throttleSubject(std::nullopt, std::string(256, 'n')).size(), throttleSubject(std::nullopt, "n").size());
    EXPECT_EQ(throttleSubject(std::nullopt, "n")[0], '?');
    // A typed name that looks like an account's key still gets the "?" prefix, so it cannot add
    // failures to account 42.
    EXPECT_NE(throttleSubject(std::nullopt, "#42"), "#42");
}

}  // namespace
}  // namespace vakor::auth
