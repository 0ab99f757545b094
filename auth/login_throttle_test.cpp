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
    void at(milliseconds sinceStart) { now_ = start_ + sinceStart; }
    void fail(milliseconds when, const std::string& user = "admin", const std::string& ip = "10.0.0.1") {
        at(when);
        throttle_.recordFailure(user, ip);
    }
    bool limited(milliseconds when, const std::string& user = "admin", const std::string& ip = "10.0.0.1") {
        at(when);
        return throttle_.rateLimited(user, ip);
    }
    std::optional<int> count(const std::string& user = "admin", const std::string& ip = "10.0.0.1") {
        return throttle_.failureCount(user, ip);
    }

    LoginThrottle::Clock::time_point start_ = LoginThrottle::Clock::time_point() + std::chrono::hours(1000);
    LoginThrottle::Clock::time_point now_ = start_;
    LoginThrottle throttle_{[this] { return now_; }};
};

struct SecondFailureCase {
    milliseconds after;   // time of the second failure after the first
    int expectedCount;    // the pair's count after it
};

class SecondFailureWindow : public ThrottleTest, public ::testing::WithParamInterface<SecondFailureCase> {};

TEST_P(SecondFailureWindow, AddsWithinTheWindowAndStartsAnewFromItsEnd) {
    fail(milliseconds(0));
    fail(GetParam().after);
    EXPECT_EQ(count(), GetParam().expectedCount);
}

INSTANTIATE_TEST_SUITE_P(Window, SecondFailureWindow,
                         ::testing::Values(SecondFailureCase{seconds(0), 2}, SecondFailureCase{seconds(1), 2},
                                           SecondFailureCase{seconds(299), 2},
                                           SecondFailureCase{milliseconds(299'999), 2},
                                           SecondFailureCase{seconds(300), 1}, SecondFailureCase{seconds(301), 1},
                                           SecondFailureCase{seconds(3600), 1}),
                         [](const auto& info) { return "after" + std::to_string(info.param.after.count()) + "ms"; });

struct LockCase {
    milliseconds checkAt;  // after the first of five failures made one second apart
    bool locked;
    std::optional<int> countAfterCheck;
};

class LockAfterFiveFailures : public ThrottleTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockAfterFiveFailures, LastsUntilFiveMinutesAfterTheFirstFailure) {
    for (int i = 0; i < kLoginFailuresToLock; ++i) fail(seconds(i));
    EXPECT_EQ(limited(GetParam().checkAt), GetParam().locked);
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
    fail(seconds(300));
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(limited(seconds(301)));
    for (int i = 1; i < 5; ++i) fail(seconds(300 + i));
    EXPECT_TRUE(limited(seconds(599)));
    EXPECT_FALSE(limited(seconds(600)));
}

TEST_F(ThrottleTest, PairsDifferingInAddressOrLetterCaseCountApart) {
    for (int i = 0; i < 5; ++i) fail(seconds(i), "admin", "10.0.0.1");
    EXPECT_TRUE(limited(seconds(10), "admin", "10.0.0.1"));
    EXPECT_FALSE(limited(seconds(10), "admin", "10.0.0.2"));
    EXPECT_FALSE(limited(seconds(10), "Admin", "10.0.0.1"));
    fail(seconds(11), "Admin", "10.0.0.1");
    EXPECT_EQ(count("Admin", "10.0.0.1"), 1);
    EXPECT_EQ(count("admin", "10.0.0.1"), 5);
}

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
    fail(seconds(350), "trigger-after-first-windows");
    for (std::size_t i = 0; i < 4 * kLoginSweepMinSize; ++i) fail(seconds(350), "late-" + std::to_string(i));

    EXPECT_EQ(count("locked"), std::nullopt) << "its window passed at 300 s";
    EXPECT_EQ(count("counting"), 2);
    fail(seconds(399), "counting");
    EXPECT_EQ(count("counting"), 3);
    EXPECT_EQ(count("flood-0"), 1);
}

TEST(LoginThrottleProcessTable, TheLoginApiFunctionsShareOneTable) {
    const std::string user = "process-table-user";
    const std::string ip = "192.0.2.1";
    for (int i = 0; i < kLoginFailuresToLock; ++i) recordLoginFailure(user, ip);
    EXPECT_TRUE(loginRateLimited(user, ip));
    clearLoginFailures(user, ip);
    EXPECT_FALSE(loginRateLimited(user, ip));
}

}  // namespace
}  // namespace vakor::auth
