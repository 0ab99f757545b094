/*
 * Builds an invented phone call in a buffer of doubles and encodes it as a WAV. An optional
 * ring-back tone comes first, then two voices take turns in syllables with gaps between them,
 * noise is laid over the whole, and the encoder scales the sum to a fixed peak. Positions and
 * lengths are counted in samples, and the adding functions stop at the buffer's end, so a call may
 * be cut off within a syllable.
 */
#include "db/demo/wav_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vakor::demo {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Iran's ring-back tone.
constexpr double kRingBackHz = 425.0;
constexpr double kTelephoneBandTopHz = 3400.0;
// The loudest sample is scaled to this share of full range, about 26214 of 32767.
constexpr double kPeak = 0.8;
constexpr double kNoiseLevel = 0.012;

struct Vowel {
    double f1, f2;
};
constexpr Vowel kVowels[] = {{730, 1090}, {530, 1840}, {270, 2290}, {570, 840}, {300, 870}, {660, 1720}};

// The 0.15 floor keeps harmonics between the formants from vanishing. For the vowel {730, 1090} a
// harmonic at 730 Hz gets 0.15 + 1 + 0.7·exp(-4), about 1.16.
double formantGain(double frequency, const Vowel& vowel) {
    auto bump = [](double f, double centre, double width) {
        double d = (f - centre) / width;
        return std::exp(-d * d);
    };
    return 0.15 + bump(frequency, vowel.f1, 120) + 0.7 * bump(frequency, vowel.f2, 180);
}

void addRingBack(std::vector<double>& samples, std::size_t from, std::size_t length) {
    for (std::size_t i = 0; i < length && from + i < samples.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        // The tone rises and falls over 0.02 s (160 samples) at its ends, which avoids clicks.
        double fade = std::min({1.0, t * 50, (static_cast<double>(length - i) / kSampleRate) * 50});
        samples[from + i] += 0.35 * fade * std::sin(2 * kPi * kRingBackHz * t);
    }
}

// One syllable: harmonics of a gliding pitch, weighted by the vowel's formants, under a
// raised-sine envelope.
void addSyllable(std::vector<double>& samples, std::size_t from, std::size_t length, double pitch, double glide,
                 const Vowel& vowel, double loudness) {
    // A pitch of 100 Hz gives 34 harmonics. A glide of 0.15 raises the top one to at most 3400 ·
    // 1.075 = 3655 Hz, below the 4000 Hz that the sample rate can carry.
    int harmonics = static_cast<int>(kTelephoneBandTopHz / pitch);
    std::vector<double> gains(static_cast<std::size_t>(harmonics) + 1);
    for (int k = 1; k <= harmonics; ++k) gains[static_cast<std::size_t>(k)] = formantGain(k * pitch, vowel) / std::sqrt(k);
    double phase = 0;
    for (std::size_t i = 0; i < length && from + i < samples.size(); ++i) {
        double progress = static_cast<double>(i) / static_cast<double>(length);
        double f0 = pitch * (1.0 + glide * (progress - 0.5));
        // The phase is summed step by step, since computing it from time and a changing f0 would
        // make the wave jump.
        phase += 2 * kPi * f0 / kSampleRate;
        double envelope = std::sin(kPi * progress);
        // sin(k·phase) for every k from two values, by sin((k+1)x) = 2cos(x)sin(kx) - sin((k-1)x).
        double twoCos = 2 * std::cos(phase), previous = 0, current = std::sin(phase), value = 0;
        for (int k = 1; k <= harmonics; ++k) {
            value += gains[static_cast<std::size_t>(k)] * current;
            double next = twoCos * current - previous;
            previous = current;
            current = next;
        }
        samples[from + i] += loudness * envelope * envelope * value;
    }
}

void appendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string encodeWav(const std::vector<double>& samples) {
    // Starting above zero avoids a division by zero for silent samples.
    double peak = 1e-9;
    for (double s : samples) peak = std::max(peak, std::abs(s));
    std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36. One
    // second has 8000 samples, 16000 data bytes and a size of 16036.
    appendLittleEndian(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    appendLittleEndian(out, 16, 4);           // fmt chunk size
    appendLittleEndian(out, 1, 2);            // PCM
    appendLittleEndian(out, 1, 2);            // mono
    appendLittleEndian(out, kSampleRate, 4);  // sample rate
    appendLittleEndian(out, kSampleRate * 2, 4);
    appendLittleEndian(out, 2, 2);   // block align
    appendLittleEndian(out, 16, 2);  // bits per sample
    out += "data";
    appendLittleEndian(out, dataBytes, 4);
    for (double s : samples) {
        // The cast to unsigned below keeps the two's complement bits, so -1 is written as FF FF.
        auto value = static_cast<std::int16_t>(std::lround(std::clamp(s / peak * kPeak, -1.0, 1.0) * 32767));
        appendLittleEndian(out, static_cast<std::uint16_t>(value), 2);
    }
    return out;
}

}  // namespace

std::string synthesizeCallAudio(DemoRandom& rng, double seconds) {
    std::size_t total = static_cast<std::size_t>(seconds * kSampleRate);
    std::vector<double> samples(total);
    std::size_t at = 0;
    if (rng.chance(0.6)) {
        std::size_t ring = kSampleRate;
        addRingBack(samples, 0, ring);
        // The pause after the ring is about 0.15 to 0.4 s. In a very short call this already
        // passes the end, and no voice follows.
        at = ring + static_cast<std::size_t>(rng.between(1200, 3200));
    }
    const double voices[2] = {rng.between(95, 135) * 1.0, rng.between(180, 240) * 1.0};
    int speaker = static_cast<int>(rng.below(2));
    while (at < total) {
        std::size_t turnEnd = at + static_cast<std::size_t>(rng.between(kSampleRate / 2, kSampleRate * 2));
        // The limit is tested where a syllable starts, so the last one may run past turnEnd.
        while (at < turnEnd && at < total) {
            std::size_t length = static_cast<std::size_t>(rng.between(900, 2400));
            double pitch = voices[speaker] * (0.9 + 0.2 * rng.unit());
            addSyllable(samples, at, length, pitch, rng.unit() * 0.3 - 0.15, kVowels[rng.below(std::size(kVowels))],
                        0.6 + 0.4 * rng.unit());
            at += length + static_cast<std::size_t>(rng.between(0, 500));
        }
        at += static_cast<std::size_t>(rng.between(800, 3200));
        speaker = 1 - speaker;
    }
    // The noise reaches 0.012 · 8 = 0.096 either way, before the scaling to the peak.
    for (double& s : samples) s += kNoiseLevel * (rng.unit() * 2 - 1) * 8;
    return encodeWav(samples);
}

}  // namespace vakor::demo
