// Counting and other reads of whole tables take seconds at millions of rows. They share at most
// kMaxHeavyReads of the pool's connections, so that logins, playback and page loads always find
// a connection instead of waiting behind them. A heavy read holds a HeavyRead for its length;
// one taken again on the same thread (a count inside a search) costs no second place.
#pragma once

namespace vakor::db {

inline constexpr int kMaxHeavyReads = 2;

class HeavyRead {
public:
    // Waits until fewer than kMaxHeavyReads heavy reads run on other threads.
    HeavyRead();
    ~HeavyRead();
    HeavyRead(const HeavyRead&) = delete;
    HeavyRead& operator=(const HeavyRead&) = delete;
};

// How many heavy reads hold a place now; for tests.
int heavyReadsRunning();

}  // namespace vakor::db
