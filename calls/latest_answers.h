// The newest calls' answers, kept for a moment and shared between requests. Every logged-in user
// sees the same newest page, the calls page asks for it often, and building one answer (the
// statement, the channel names and Jalali dates of 100 calls, the JSON) costs about four times the
// statement alone: so one answer serves every request for the same page within kLatestAnswerKeep.
//
// What may make a kept answer stale, and how each is handled:
// - the played mark (/api/played): forget() is called once the mark is written, so the next
//   answer shows it at once;
// - calls and call tables the recorder adds, in its own process: they appear once the kept
//   answer is kLatestAnswerKeep old, that is within about a second;
// - the maintenance resets change columns the route does not show (cartable, phone book id,
//   encryption, fax, processing state, call-center matching, the channels' exchange line), and a
//   channel's new name shows as the channel-name cache's five minutes allow anyway: neither
//   forgets anything here.
//
// Requests that miss together share one read: the first reads, the others wait for its answer.
// A failed read is never kept; the requests that waited for it get its error.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "server/core/result.h"

namespace vakor::calls {

// Short enough that a call just recorded shows on the next refresh of the calls page, long enough
// that requests arriving together (many users, or one user's reloads) share one answer.
inline constexpr std::chrono::seconds kLatestAnswerKeep{1};

// One answer of the newest calls: its serialised body, and what its log line tells.
struct LatestAnswer {
    std::string body;
    std::string table;  // the call table read; "" when there was none
    std::size_t calls = 0;
    bool hasMore = false;
};

// Which page an answer is: the first row and the page size. The call table is the newest one
// when the answer was read; a new one shows within the keep time, like a new call.
struct LatestPageKey {
    std::int64_t offset = 0;
    std::int64_t perPage = 0;

    friend bool operator<(const LatestPageKey& a, const LatestPageKey& b) {
        return std::tie(a.offset, a.perPage) < std::tie(b.offset, b.perPage);
    }
};

class LatestAnswers {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Reader = std::function<Result<LatestAnswer>()>;

    explicit LatestAnswers(Clock clock = [] { return std::chrono::steady_clock::now(); },
                           std::chrono::steady_clock::duration keep = kLatestAnswerKeep);
    LatestAnswers(const LatestAnswers&) = delete;
    LatestAnswers& operator=(const LatestAnswers&) = delete;

    // The page's kept answer while it is younger than the keep time; else the answer of a read
    // already under way for the page, waited for; else `read`'s, run on this thread and kept
    // when it succeeds and nothing was forgotten while it ran.
    Result<std::shared_ptr<const LatestAnswer>> answer(const LatestPageKey& key, const Reader& read);

    // Drops every kept answer, and keeps none of the reads under way: the next request reads.
    void forget();

private:
    struct Kept {
        std::shared_ptr<const LatestAnswer> answer;
        std::chrono::steady_clock::time_point readAt;
    };
    // One read under way, and the requests waiting for it.
    struct Flight {
        bool done = false;
        Result<std::shared_ptr<const LatestAnswer>> result = Error{"read not finished"};
    };

    Result<std::shared_ptr<const LatestAnswer>> readAndShare(std::unique_lock<std::mutex>& lock,
                                                             const LatestPageKey& key, const Reader& read);
    void dropOutdated(std::chrono::steady_clock::time_point now);

    Clock clock_;
    std::chrono::steady_clock::duration keep_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::map<LatestPageKey, Kept> kept_;
    std::map<LatestPageKey, std::shared_ptr<Flight>> flights_;
    std::uint64_t generation_ = 0;  // counts forget()s: a read that saw one in between is not kept
};

// The answers the server's /api/latest shares, forgotten by the played mark.
LatestAnswers& processLatestAnswers();

}  // namespace vakor::calls
