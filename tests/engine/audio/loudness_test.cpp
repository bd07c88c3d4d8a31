// The clip renderer's loudness measure beside a separately written one, on sounds whose loudness
// is known, and its true-peak limiter.
#include "loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/bs1770_reference.h"

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// Stretches of sine: each {seconds, hz, amplitude in dBFS}.
struct Stretch {
    double seconds, hz, dbfs;
};

std::vector<float> tones(std::initializer_list<Stretch> stretches, double phase = 0.0) {
    std::vector<float> out;
    for (const Stretch& s : stretches) {
        const double amplitude = std::pow(10.0, s.dbfs / 20.0);
        const long count = std::lround(s.seconds * kRate);
        for (long i = 0; i < count; ++i)
            out.push_back(static_cast<float>(
                amplitude * std::sin(2.0 * kPi * s.hz * static_cast<double>(i) / kRate + phase)));
    }
    return out;
}

test_support::Sound asSound(const std::vector<float>& samples) {
    return {kRate, samples};
}

TEST(Loudness, AgreesWithTheReferenceOnKnownSounds) {
    struct Case {
        const char* what;
        std::vector<float> samples;
        double lufs;       // expected; NAN where only the two measures are compared
        double tolerance;  // against the expected figure
    };
    const double nan = std::nan("");
    const Case cases[] = {
        // A full-scale 997 Hz sine in one channel reads -3.01 LUFS: the filter gains 0.69 dB there.
        {"997 Hz at 0 dBFS", tones({{3.0, 997, 0.0}}), -3.01, 0.05},
        {"997 Hz at -20 dBFS", tones({{3.0, 997, -20.0}}), -23.01, 0.05},
        // The shelf lifts the highs by about 4 dB, the high-pass takes the deep lows.
        {"5 kHz", tones({{3.0, 5000, -20.0}}), nan, 0},
        {"60 Hz", tones({{3.0, 60, -20.0}}), nan, 0},
        // A part 30 dB down is gated out, but for the three blocks that straddle the step (3/4,
        // 1/2 and 1/4 loud beside 17 wholly loud ones); a part 6 dB down counts.
        {"loud then far quieter", tones({{2.0, 997, -20.0}, {2.0, 997, -50.0}}),
         -23.01 + 10 * std::log10(18.5 / 20), 0.05},
        {"loud then a little quieter", tones({{2.0, 997, -20.0}, {2.0, 997, -26.0}}), nan, 0},
        // Shorter than one gating block: measured over its own length.
        {"a 250 ms tone", tones({{0.25, 997, -20.0}}), -23.01, 0.05},
        {"a decaying note", {}, nan, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> samples = c.samples;
        if (samples.empty()) {  // a plucked note: a harmonic tone that dies away
            for (int i = 0; i < kRate * 3 / 2; ++i) {
                const double t = static_cast<double>(i) / kRate;
                samples.push_back(static_cast<float>(
                    0.5 * std::exp(-3.0 * t) *
                    (std::sin(2 * kPi * 262 * t) + 0.4 * std::sin(2 * kPi * 786 * t))));
            }
        }
        const double ours = cliprender::integratedLoudness(samples, kRate);
        const double reference = test_support::bs1770::integratedLoudness(asSound(samples));
        EXPECT_NEAR(ours, reference, 0.05);
        if (!std::isnan(c.lufs)) {
            EXPECT_NEAR(ours, c.lufs, c.tolerance);
        }
    }
    const double loud = cliprender::integratedLoudness(tones({{3.0, 997, -20.0}}), kRate);
    EXPECT_GT(cliprender::integratedLoudness(tones({{3.0, 5000, -20.0}}), kRate), loud + 3.0);
    EXPECT_LT(cliprender::integratedLoudness(tones({{3.0, 60, -20.0}}), kRate), loud);
    EXPECT_LT(cliprender::integratedLoudness(tones({{2.0, 997, -20.0}, {2.0, 997, -26.0}}), kRate),
              loud - 1.0);
    EXPECT_EQ(cliprender::integratedLoudness(std::vector<float>(kRate, 0.f), kRate),
              -std::numeric_limits<double>::infinity());
}

TEST(Loudness, TruePeakFindsThePeakBetweenSamples) {
    // A quarter of the sample rate at 45 degrees: every sample is at 0.707 of the peak, which lies
    // between them, 3 dB above the highest sample.
    const std::vector<float> between = tones({{0.5, kRate / 4.0, -6.0}}, kPi / 4);
    float samplePeak = 0;
    for (const float s : between) samplePeak = std::max(samplePeak, std::fabs(s));
    EXPECT_NEAR(20 * std::log10(samplePeak), -9.0, 0.05);
    EXPECT_NEAR(cliprender::truePeakDb(between), -6.0, 0.1);
    EXPECT_NEAR(test_support::bs1770::truePeakDb(asSound(between)), -6.0, 0.1);
    const std::vector<float> plain = tones({{0.5, 440, -12.0}});
    EXPECT_NEAR(cliprender::truePeakDb(plain), -12.0, 0.05);
}

TEST(Loudness, TheLimiterHoldsAPeakAndLeavesTheRest) {
    // A quiet tone with a loud 3 ms click of 3 kHz 0.2 s in: only the click's neighbourhood is
    // turned down.
    std::vector<float> sound = tones({{1.0, 440, -20.0}});
    const std::vector<float> click = tones({{0.003, 3000, -0.5}});
    for (size_t i = 0; i < click.size(); ++i) sound[kRate / 5 + i] += click[i];
    const std::vector<float> before = sound;
    const double reduction = cliprender::limitTruePeak(&sound, -1.0, kRate);
    EXPECT_GT(reduction, 0.0);
    EXPECT_LE(cliprender::truePeakDb(sound), -1.0);
    // The two interpolators differ by hundredths of a dB.
    EXPECT_LE(test_support::bs1770::truePeakDb(asSound(sound)), -0.95);
    for (size_t i = 0; i < static_cast<size_t>(kRate / 10); ++i) EXPECT_EQ(sound[i], before[i]);
    for (size_t i = static_cast<size_t>(kRate / 2); i < sound.size(); ++i)
        ASSERT_NEAR(sound[i], before[i], 1e-4) << i;

    std::vector<float> quiet = tones({{0.5, 440, -6.0}});
    const std::vector<float> untouched = quiet;
    EXPECT_EQ(cliprender::limitTruePeak(&quiet, -1.0, kRate), 0.0);
    EXPECT_EQ(quiet, untouched);
}

}  // namespace
