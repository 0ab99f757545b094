/*
 * Checks with real threads that computations under different keys are limited to the slot count,
 * that requests for one key share the running computation, and that an exception frees the slot
 * and reaches a waiter as a failure. Overlap is arranged by sleeps in the first and last tests and
 * by waitingFor in the sharing test.
 */
#include "dashboard/heavy_reads.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vakor::dashboard {
namespace {

using namespace std::chrono_literals;

ComputedAnswer answerWith(int value) {
    ComputedAnswer answer;
    answer.body = nlohmann::ordered_json{{"value", value}};
    return answer;
}

TEST(HeavyReads, AtMostTwoRunAtOnceAndTheOthersWaitTheirTurn) {
    HeavyReads reads(2);
    std::atomic<int> running{0}, most{0}, done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([&, i] {
            auto answer = reads.run("range " + std::to_string(i), [&] {
                int now = ++running;
                // Raises `most` to `now` without losing a larger value: a failed exchange reloads
                // `seen`, and the loop ends once that is no smaller than `now`.
                for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {}
                // Holding the slot for 30ms lets a second run overlap, which the exact peak of 2
                // below depends on.
                std::this_thread::sleep_for(30ms);
                --running;
                return answerWith(i);
            });
            EXPECT_EQ(answer.body["value"], i);
            ++done;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(done, 6);
    EXPECT_EQ(most, 2);
}

TEST(HeavyReads, RequestsForTheSameKeyShareOneComputation) {
    HeavyReads reads(2);
    std::atomic<int> computed{0};
    std::atomic<bool> release{false};
    std::vector<std::thread> threads;
    std::vector<int> values(5, -1);
    for (int i = 0; i < 5; ++i) {
        threads.emplace_back([&, i] {
            auto answer = reads.run("week", [&] {
                ++computed;
                while (!release) std::this_thread::sleep_for(1ms);
                return answerWith(42);
            });
            values[static_cast<std::size_t>(i)] = answer.body["value"].get<int>();
        });
    }
    while (reads.waitingFor("week") < 4) std::this_thread::sleep_for(1ms);  // all have joined the first
    // Four waiters plus the one computing account for all five threads; releasing earlier could
    // let a late one start a second computation.
    release = true;
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(computed, 1);
    EXPECT_EQ(values, std::vector<int>(5, 42));
    // Once it finished, the same key computes again: nothing is kept after the answer.
    reads.run("week", [&] {
        ++computed;
        return answerWith(1);
    });
    EXPECT_EQ(computed, 2);
}

TEST(HeavyReads, AFailingComputationFreesItsSlotAndAnswersItsWaitersWithAFailure) {
    HeavyReads reads(1);
    std::thread waiter;
    std::optional<ComputedAnswer> waited;
    EXPECT_THROW(reads.run("x",
                           [&]() -> ComputedAnswer {
                               // Started from inside the computation, when "x" is already
                               // registered, so the waiter can join it; arriving after the
                               // failure, it would compute 7 itself and carry no failure.
                               waiter = std::thread([&] { waited = reads.run("x", [] { return answerWith(7); }); });
                               std::this_thread::sleep_for(50ms);
                               throw std::runtime_error("boom");
                           }),
                 std::runtime_error);
    waiter.join();
    ASSERT_TRUE(waited.has_value());
    ASSERT_TRUE(waited->failure.has_value());
    EXPECT_EQ(waited->failure->status, 500);
    // If the only slot were still taken, this call would wait for ever.
    EXPECT_EQ(reads.run("y", [] { return answerWith(3); }).body["value"], 3);
}

}  // namespace
}  // namespace vakor::dashboard
