// Several fingers at once, through --script, in the real program: chords count and sound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "e2e/e2e_support.h"
#include "progress/save_file.h"
#include "support/wav_analysis.h"

namespace {

using e2e::Outcome;
using e2e::run;
using e2e::TempDir;

// The note buttons of a dump by their number, "…/NoteK" under the given row.
std::map<int, e2e::Control> notesOf(const std::vector<e2e::Control>& dump, const std::string& row) {
    std::map<int, e2e::Control> out;
    const std::regex note(row + "/[^/]+/Note([0-9]+)$");
    for (const auto& c : dump) {
        std::smatch m;
        if (std::regex_search(c.path, m, note)) out[std::stoi(m[1])] = c;
    }
    return out;
}

TEST(TouchEndToEnd, TwoFingersLandingTogetherInALevelCountBothNotesAndWin) {
    TempDir dir;
    // The bot shows level 3's phrase for seed 1; the dump shows where its notes are.
    const std::string dump = dir.path + "/ui.json";
    Outcome r = run("--no-draw --autoplay --scene 1 --level 3 --seed 1 --frames 60 --data-dir " +
                    dir.path + "/bot --dump-ui " + dump);
    ASSERT_EQ(r.status, 0) << r.output;
    r = run("--no-draw --autoplay --scene 1 --level 3 --seed 1 --frames 300 --data-dir " +
            dir.path + "/bot");
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(r.output, m, std::regex("level 3 pad 0 phrase ([0-9]+) ([0-9]+)")))
        << r.output;
    const int first = std::stoi(m[1]), second = std::stoi(m[2]);
    auto notes = notesOf(e2e::readUiDump(dump), "FixedRow");
    ASSERT_TRUE(notes.count(first) && notes.count(second)) << notes.size() << " notes";

    // After the demonstration two fingers land in one frame, the first note's first; they lift
    // together.
    const std::string script = dir.path + "/chord.script";
    std::ofstream(script) << "5.0 down 3 " << notes[first].centre() << "\n"
                          << "5.0 down 1 " << notes[second].centre() << "\n"
                          << "5.3 up 3 " << notes[first].centre() << "\n"
                          << "5.3 up 1 " << notes[second].centre() << "\n";
    r = run("--no-draw --scene 1 --level 3 --seed 1 --frames 420 --data-dir " + dir.path +
            "/play --script " + script);
    ASSERT_EQ(r.status, 0) << r.output;
    auto save = Assets::Scripts::Utils::loadSaveFile(dir.path + "/play/sav.sav");
    ASSERT_EQ(save.outcome, Assets::Scripts::Utils::LoadOutcome::Loaded) << save.error;
    auto stars = save.progress.LevelsStars.items();
    ASSERT_FALSE(stars.empty());
    EXPECT_GE(stars.back(), 1) << "the level was not won with a rank";
}

TEST(TouchEndToEnd, InFreePlayAHeldFingerSlidesOnAfterAnotherFingerTappedAndLifted) {
    TempDir dir;
    const std::string dump = dir.path + "/ui.json";
    Outcome r = run("--no-draw --scene NoGame --instruments 0 --frames 30 --data-dir " + dir.path +
                    " --dump-ui " + dump);
    ASSERT_EQ(r.status, 0) << r.output;
    auto keys = notesOf(e2e::readUiDump(dump), "ContentOut");
    ASSERT_GE(keys.size(), 11u);
    // Finger 0 holds key 0; finger 1 taps key 5 and lifts; finger 0, still down, slides to key 10.
    const std::string script = dir.path + "/hold.script";
    std::ofstream(script) << "0.5 down 0 " << keys[0].centre() << "\n"
                          << "1.0 tap 1 " << keys[5].centre() << "\n"
                          << "1.5 move 0 " << keys[10].centre() << "\n"
                          << "2.0 up 0 " << keys[10].centre() << "\n";
    const std::string wav = dir.path + "/hold.wav";
    r = run("--headless --scene NoGame --instruments 0 --frames 130 --data-dir " + dir.path +
            " --script " + script + " --record " + wav);
    ASSERT_EQ(r.status, 0) << r.output;
    auto sound = test_support::readSound(wav);
    auto f0 = test_support::fundamental(sound, 0.55, 0.15, 60, 3000);
    auto f5 = test_support::fundamental(sound, 1.05, 0.15, 60, 3000);
    auto f10 = test_support::fundamental(sound, 1.55, 0.15, 60, 3000);
    ASSERT_TRUE(f0 && f5 && f10) << "a note did not sound";
    EXPECT_NEAR(12 * std::log2(*f5 / *f0), 5, 0.3);
    EXPECT_NEAR(12 * std::log2(*f10 / *f0), 10, 0.3);
}

TEST(TouchEndToEnd, AScriptsPointerIsAWholeNumberFromZeroToNine) {
    TempDir dir;
    for (const std::string line : {"1 down 10 5 5", "1 up -1 5 5", "1 tap 1.5 5 5", "1 hover 2 5 5",
                                   "1 back 3", "1 move 1 2 3 4"}) {
        const std::string script = dir.path + "/bad.script";
        std::ofstream(script) << line << "\n";
        Outcome r = run("--no-draw --frames 1 --data-dir " + dir.path + " --script " + script);
        EXPECT_EQ(r.status, 2) << line;
        EXPECT_THAT(r.output, ::testing::HasSubstr("line 1: expected")) << line;
    }
    const std::string good = dir.path + "/good.script";
    std::ofstream(good) << "0.1 down 9 5 5\n0.1 move 9 6 6\n0.2 up 9 6 6\n0.3 tap 5 5\n";
    EXPECT_EQ(run("--no-draw --frames 30 --data-dir " + dir.path + " --script " + good).status, 0);
}

}  // namespace
