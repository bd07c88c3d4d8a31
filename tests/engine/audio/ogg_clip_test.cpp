#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/build_paths.h"
#include "recipe.h"
#include "support/temp_dir.h"
#include "support/wav_analysis.h"

namespace {

std::vector<cliprender::ClipRecipe> shippedRecipe() {
    std::ifstream in(std::string(platform::buildAssetDir()) + "/sounds/clips.recipe");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<cliprender::ClipRecipe> clips;
    std::string error;
    EXPECT_TRUE(cliprender::parseRecipe(text, "clips.recipe", &clips, &error)) << error;
    return clips;
}

// The largest step between neighbouring samples: a click is a step the WAV does not have.
double largestStep(const test_support::Sound& s) {
    double step = 0;
    for (size_t i = 1; i < s.samples.size(); ++i)
        step = std::max(step, static_cast<double>(std::fabs(s.samples[i] - s.samples[i - 1])));
    return step;
}

// The game plays the encoded clips: each must sound like the WAV it was encoded from, with the
// same length to the sample, the same note, the same onset, no clicks and little error.
TEST(EncodedClips, SoundLikeTheWavTheyCameFrom) {
    const std::filesystem::path dir = platform::buildClipDir();
    if (!std::filesystem::exists(dir / "marimba.ogg")) GTEST_SKIP() << "clips not built in " << dir;
    for (const auto& recipe : shippedRecipe()) {
        SCOPED_TRACE(recipe.name);
        std::string error;
        const auto wavClip = platform::loadWav((dir / (recipe.name + ".wav")).string(), &error);
        ASSERT_TRUE(wavClip) << error;
        const auto oggClip = platform::loadClip((dir / (recipe.name + ".ogg")).string(), &error);
        ASSERT_TRUE(oggClip) << error;
        EXPECT_EQ(oggClip->name, recipe.name);
        EXPECT_EQ(oggClip->sampleRate, wavClip->sampleRate);
        EXPECT_EQ(oggClip->channels, wavClip->channels);
        EXPECT_EQ(oggClip->samples.size(), wavClip->samples.size());

        const auto wav = test_support::toSound(*wavClip);
        const auto ogg = test_support::toSound(*oggClip);
        double error2 = 0, signal2 = 0;
        const size_t n = std::min(wav.samples.size(), ogg.samples.size());
        for (size_t i = 0; i < n; ++i) {
            const double d = ogg.samples[i] - wav.samples[i];
            error2 += d * d;
            signal2 += wav.samples[i] * wav.samples[i];
        }
        EXPECT_GT(10 * std::log10(signal2 / std::max(error2, 1e-12)), 20.0) << "signal to error, dB";
        EXPECT_LT(largestStep(ogg), largestStep(wav) * 1.25 + 0.02);
        const auto wavOnset = test_support::onsetTime(wav, 0.0, 0.05);
        const auto oggOnset = test_support::onsetTime(ogg, 0.0, 0.05);
        ASSERT_TRUE(wavOnset && oggOnset);
        // The note starts when it did and rises as it did: the loudness of each 10 ms of the
        // first 0.3 s matches (the codec smears a sharp attack by a few milliseconds, its
        // pre-echo, and a slow one crosses a threshold a little earlier or later).
        for (double t = 0; t < 0.3 && t + 0.01 < wav.duration(); t += 0.01) {
            const double w = test_support::rms(wav, t, 0.01);
            EXPECT_NEAR(test_support::rms(ogg, t, 0.01), w, 0.25 * w + 0.005) << "at " << t << " s";
        }
        const double wavLoud = test_support::rms(wav, *wavOnset, 0.1);
        EXPECT_NEAR(test_support::rms(ogg, *wavOnset, 0.1), wavLoud, 0.1 * wavLoud);
        EXPECT_LT(std::fabs(ogg.samples.back()), 0.01);
        if (recipe.notes.size() != 1) continue;
        const auto hz = test_support::fundamental(ogg, *oggOnset + 0.03, 0.15);
        ASSERT_TRUE(hz);
        EXPECT_NEAR(test_support::semitones(*hz, test_support::midiNoteHz(recipe.notes[0])), 0.0,
                    0.25)
            << *hz << " Hz";
    }
}

class OggFile : public TempDirTest {};

// A damaged clip is refused with the file and the reason, never half decoded.
TEST_F(OggFile, DamagedFilesAreRefusedWithTheReason) {
    const std::filesystem::path dir = platform::buildClipDir();
    std::string good;
    if (std::ifstream in(dir / "marimba.ogg", std::ios::binary); in)
        good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    };
    std::vector<Case> cases = {
        {"empty", "", "not an Ogg file"},
        {"a WAV named .ogg", "RIFF\x24\0\0\0WAVEfmt ", "not an Ogg file"},
        {"only the capture pattern", "OggS", "not a readable Ogg Vorbis stream"},
    };
    if (!good.empty()) {
        cases.push_back({"cut in its headers", good.substr(0, 200), "not a readable Ogg Vorbis stream"});
        std::string scrambled = good;
        for (size_t i = 100; i < 3000 && i < scrambled.size(); ++i) scrambled[i] ^= 0x5A;
        cases.push_back({"headers scrambled", scrambled, "not a readable Ogg Vorbis stream"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path("clip.ogg");
        std::ofstream(file, std::ios::binary) << c.bytes;
        std::string error;
        EXPECT_FALSE(platform::loadClip(file, &error));
        EXPECT_EQ(error, file + ": " + c.error) << error;
    }
    std::string error;
    EXPECT_FALSE(platform::loadClip(path("missing.ogg"), &error));
    EXPECT_EQ(error, path("missing.ogg") + ": cannot open file");
}

}  // namespace
