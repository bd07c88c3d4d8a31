#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "engine/core/build_paths.h"
#include "platform/openal/openal_audio.h"
#include "recipe.h"
#include "support/bs1770_reference.h"
#include "support/temp_dir.h"
#include "support/wav_analysis.h"

namespace {

using cliprender::ClipRecipe;

std::vector<ClipRecipe> shippedRecipe() {
    std::ifstream in(std::string(platform::buildAssetDir()) + "/sounds/clips.recipe");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<ClipRecipe> clips;
    std::string error;
    EXPECT_TRUE(cliprender::parseRecipe(text.str(), "clips.recipe", &clips, &error)) << error;
    return clips;
}

TEST(ClipRecipe, ShipsTheInstrumentsVerdictsAndWin) {
    int instruments = 0;
    bool right = false, wrong = false, win = false;
    for (const ClipRecipe& clip : shippedRecipe()) {
        instruments += clip.notes.size() == 1;
        right |= clip.name == "right";
        wrong |= clip.name == "wrong";
        win |= clip.name == "win";
    }
    EXPECT_GE(instruments, 8);
    EXPECT_TRUE(right && wrong && win);
}

TEST(ClipRecipe, FaultsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"# nothing\n\n", "r: no clips"},
        {"a 0 60 100\n", "r:1: expected 'name program notes velocity seconds [stagger]', got 4"},
        {"ok 0 60 100 1\n../x 0 60 100 1\n", "r:2: clip name '../x' may hold only"},
        {"a 0 60 100 1\na 1 60 100 1\n", "r:2: clip 'a' comes twice"},
        {"a 128 60 100 1\n", "r:1: program '128' is not a number from 0 to 127"},
        {"a 0 60,x 100 1\n", "r:1: note 'x' is not a MIDI note"},
        {"a 0 60, 100 1\n", "r:1: notes '60,' must be MIDI notes separated by commas"},
        {"a 0 60 0 1\n", "r:1: velocity '0' is not a number from 1 to 127"},
        {"a 0 60 100 0\n", "r:1: length '0' is not a number of seconds"},
        {"a 0 60 100 1s\n", "r:1: length '1s' is not a number of seconds"},
        {"a 0 60 100 1 -0.1\n", "r:1: stagger '-0.1' is not a number of seconds from 0"},
        {"a 0 60,64,67 100 1 0.5\n", "r:1: the last note would start after the clip's end"},
        {"@loudness\na 0 60 100 1\n", "r:1: expected '@loudness LUFS' with a level from -60 to 0"},
        {"@loudness 3\n", "r:1: expected '@loudness LUFS'"},
        {"@loudness -20 x\n", "r:1: expected '@loudness LUFS'"},
        {"@level -20\n", "r:1: unknown setting '@level'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<ClipRecipe> clips;
        std::string error;
        EXPECT_FALSE(cliprender::parseRecipe(c.text, "r", &clips, &error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    std::vector<ClipRecipe> clips;
    std::string error;
    ASSERT_TRUE(cliprender::parseRecipe(
        "a 0 60 100 1\n@loudness -23.5\nwin 56 60,64,67 110 1.5 0.1  # fanfare\n", "r", &clips,
        &error))
        << error;
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_DOUBLE_EQ(clips[0].loudness, cliprender::kDefaultLoudness);
    EXPECT_EQ(clips[1].notes, (std::vector<int>{60, 64, 67}));
    EXPECT_DOUBLE_EQ(clips[1].stagger, 0.1);
    EXPECT_DOUBLE_EQ(clips[1].loudness, -23.5);
}

// The instrument clips the shipped scenes and templates play (the recipe holds a few spares).
std::set<std::string> playedClips() {
    std::set<std::string> names;
    const std::regex field(R"re("Clip"\s*:\s*"([A-Za-z0-9_-]+)")re");
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(platform::buildAssetDir())) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string json = text.str();
        for (std::sregex_iterator it(json.begin(), json.end(), field), end; it != end; ++it)
            names.insert((*it)[1]);
    }
    return names;
}

// The clips the build rendered: each starts at once, fades to silence, and each
// instrument sounds the note its recipe line names, and an octave higher at pitch 2 (the top of a
// note pad) when played through the game's recording device.
class RenderedClips : public TempDirTest {};

TEST_F(RenderedClips, SoundWhatTheRecipeAsks) {
    const std::filesystem::path dir = platform::buildClipDir();
    if (!std::filesystem::exists(dir / "marimba.wav")) GTEST_SKIP() << "clips not built in " << dir;
    const std::set<std::string> played = playedClips();
    for (const ClipRecipe& recipe : shippedRecipe()) {
        SCOPED_TRACE(recipe.name);
        const std::string file = (dir / (recipe.name + ".wav")).string();
        std::string error;
        const platform::ClipPtr clip = platform::loadWav(file, &error);
        ASSERT_TRUE(clip) << error;
        const test_support::Sound sound = test_support::toSound(*clip);
        EXPECT_EQ(sound.sampleRate, 44100);
        EXPECT_GT(sound.duration(), 0.3);
        EXPECT_LE(sound.duration(), recipe.seconds);
        // Loudness, not the peak, sets a clip's level: the onset is where it reaches a share of
        // its own peak.
        const auto onset =
            test_support::onsetTime(sound, 0.0, 0.06 * test_support::peak(sound, 0.0, 1.0));
        ASSERT_TRUE(onset);
        EXPECT_LT(*onset, 0.03);
        EXPECT_LT(std::fabs(sound.samples.back()), 1e-3);
        if (recipe.notes.size() != 1) continue;

        const double expected = test_support::midiNoteHz(recipe.notes[0]);
        const auto hz = test_support::fundamental(sound, *onset + 0.03, 0.15);
        ASSERT_TRUE(hz);
        EXPECT_NEAR(test_support::semitones(*hz, expected), 0.0, 0.25) << *hz << " Hz";
        // An instrument the game plays is in tune to 5 cents over its first 0.3 s.
        if (played.count(recipe.name)) {
            const auto tuned = test_support::fundamental(sound, *onset + 0.03, 0.3);
            ASSERT_TRUE(tuned);
            EXPECT_NEAR(100 * test_support::semitones(*tuned, expected), 0.0, 5.0)
                << *tuned << " Hz";
        }
#ifdef ECHOBAND_NO_LOOPBACK
        continue;  // the octave is heard through the recording device, which is native-only
#endif

        auto device = platform::openRecordingAudioDevice(path("octave.wav"), 44100, &error);
        ASSERT_TRUE(device) << error;
        device->play(device->newVoice(), clip, 2.f);
        for (int frame = 0; frame < 20; ++frame) device->advance(1.0 / 60.0);
        ASSERT_TRUE(device->finish(&error)) << error;
        const test_support::Sound octave = test_support::readSound(path("octave.wav"));
        const auto octaveHz = test_support::fundamental(octave, *onset / 2 + 0.02, 0.1);
        ASSERT_TRUE(octaveHz);
        EXPECT_NEAR(test_support::semitones(*octaveHz, 2 * expected), 0.0, 0.25)
            << *octaveHz << " Hz";
    }
}

// Measured with the tests' own loudness meter, not the renderer's: every clip sits at the
// loudness its recipe asks for (the instruments at one level, the verdicts and the win at another),
// clips of one level lie within 1 LU of each other, and no true peak passes -1 dBTP.
TEST_F(RenderedClips, AreEquallyLoudBelowTheTruePeakCeiling) {
    const std::filesystem::path dir = platform::buildClipDir();
    if (!std::filesystem::exists(dir / "marimba.wav")) GTEST_SKIP() << "clips not built in " << dir;
    std::map<double, std::pair<double, double>> range;  // target -> lowest and highest measured
    for (const ClipRecipe& recipe : shippedRecipe()) {
        SCOPED_TRACE(recipe.name);
        const test_support::Sound sound =
            test_support::readSound((dir / (recipe.name + ".wav")).string());
        const double lufs = test_support::bs1770::integratedLoudness(sound);
        EXPECT_NEAR(lufs, recipe.loudness, 0.5);
        EXPECT_LE(test_support::bs1770::truePeakDb(sound), -1.0);
        auto [it, fresh] = range.try_emplace(recipe.loudness, lufs, lufs);
        it->second = {std::min(it->second.first, lufs), std::max(it->second.second, lufs)};
    }
    for (const auto& [target, measured] : range) {
        SCOPED_TRACE(target);
        EXPECT_LE(measured.second - measured.first, 1.0);
    }
    // The instruments come first in the recipe and are louder than the verdicts and the win.
    const std::vector<ClipRecipe> recipe = shippedRecipe();
    const auto right = std::find_if(recipe.begin(), recipe.end(),
                                    [](const ClipRecipe& c) { return c.name == "right"; });
    ASSERT_NE(right, recipe.end());
    EXPECT_LT(right->loudness, recipe.front().loudness);
}

// A pad's notes run from the clip's own pitch to an octave above it, and free play moves a whole
// instrument down by octaves: played through the game's recording device, each played
// instrument's note at pitch 2 (a pad's top) and at 1/2 and 1/4 (two places left of free play's
// middle) stays within 3 LU of the pad's middle note, so no note needs a gain of its own.
TEST_F(RenderedClips, StayEvenlyLoudFromTwoOctavesDownToAnOctaveUp) {
#ifdef ECHOBAND_NO_LOOPBACK
    GTEST_SKIP() << ECHOBAND_NO_LOOPBACK;
#endif
    const std::filesystem::path dir = platform::buildClipDir();
    if (!std::filesystem::exists(dir / "marimba.wav")) GTEST_SKIP() << "clips not built in " << dir;
    const std::set<std::string> played = playedClips();
    EXPECT_GE(played.size(), 8u);
    const float middle = std::pow(2.f, 6.f / 12.f);
    for (const ClipRecipe& instrument : shippedRecipe()) {
        if (!played.count(instrument.name)) continue;
        SCOPED_TRACE(instrument.name);
        std::string error;
        const platform::ClipPtr clip =
            platform::loadWav((dir / (instrument.name + ".wav")).string(), &error);
        ASSERT_TRUE(clip) << error;
        auto loudnessAt = [&](float pitch) {
            const std::string file = path("pitch.wav");
            auto device = platform::openRecordingAudioDevice(file, 44100, &error);
            EXPECT_TRUE(device) << error;
            if (!device) return 0.0;
            device->play(device->newVoice(), clip, pitch);
            const double seconds = std::min(3.0, clip->length() / pitch + 0.05);
            for (double t = 0; t < seconds; t += 1.0 / 60) device->advance(1.0 / 60);
            EXPECT_TRUE(device->finish(&error)) << error;
            return test_support::bs1770::integratedLoudness(test_support::readSound(file));
        };
        const double reference = loudnessAt(middle);
        for (const float pitch : {0.25f, 0.5f, 1.f, 2.f}) {
            SCOPED_TRACE(pitch);
            EXPECT_NEAR(loudnessAt(pitch), reference, 3.0);
        }
    }
}

}  // namespace
