// The demo's pool of distinct recordings: a few recordings of each of a ladder of lengths, from
// three seconds to four minutes. Every recorded call holds one of them, of the length nearest
// its own, and its duration becomes that length: the database and the file agree to the second.
// Written once per share and linked from each call's path, the pool keeps the demo small
// however many calls it has.
#pragma once

#include <cstddef>

#include "db/demo/demo_random.h"

namespace vakor::demo {

struct PoolRecording {
    std::size_t content = 0;  // which of the pool's recordings, 0 to poolSize() - 1
    int seconds = 0;          // its exact length
};

// How many distinct recordings the pool holds.
std::size_t poolSize();
// The exact length in seconds of one of them.
int poolSeconds(std::size_t content);
// The longest pool length in seconds.
int poolLongestSeconds();
// MP3 recordings last a minute at most: the encoder takes far longer than the synthesis, and the
// demo needs only a few MP3 files.
inline constexpr int kLongestMp3Seconds = 65;

// A recording for a call of `seconds`: the pool's length nearest to it by ratio among those up
// to `longest` (the longest of them for anything longer), and one of that length's recordings.
// Takes exactly one draw from `rng` whatever the length, so that the draws after it do not
// depend on the pool.
PoolRecording poolRecordingFor(int seconds, int longest, DemoRandom& rng);

}  // namespace vakor::demo
