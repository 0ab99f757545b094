// Recordings for the demo: real, playable telephone-quality WAV files (8 kHz, 16-bit, mono)
// made of a ring-back tone and two voices taking turns, shaped like speech (syllables with
// vowel formants over a wandering pitch) with a little line noise.
#pragma once

#include <string>

#include "db/demo/demo_random.h"

namespace vakor::demo {

inline constexpr int kSampleRate = 8000;

// The bytes of a complete WAV file of about `seconds` seconds.
std::string synthesizeCallAudio(DemoRandom& rng, double seconds);

}  // namespace vakor::demo
