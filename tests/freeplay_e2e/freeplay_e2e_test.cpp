// Free play end to end: the built program opened on a row of instruments, a finger slid across
// every key, and the recording's pitches checked note by note.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "e2e/e2e_support.h"
#include "progress/save_file.h"
#include "support/wav_analysis.h"

namespace {

using e2e::Control;

// Note 0 of each shipped free-play template, by id: the clip recipe's notes.
const std::map<std::string, double> kBaseHz = {
    {"Piano", 261.63}, {"Marimba", 261.63}, {"Xylophone", 523.25}};

// One key of the row: the name of the object it sits under, and its entry in the dump.
struct Key {
    std::string instrument;
    Control control;
};

// The instruments of the dump left to right, each with its keys left to right.
std::vector<std::vector<Key>> rowOf(const std::vector<Control>& dump) {
    // Keys are grouped by the full path of their parent, so two instruments with the same path
    // would merge into one group. The tests that use this pick different instruments.
    std::map<std::string, std::vector<Key>> by;
    for (const Control& c : dump) {
        auto slash = c.path.rfind('/');
        const bool inRow = c.path.find("/ContentOut/") != std::string::npos ||
                           c.path.find("/Wide/") != std::string::npos;
        // Keeps controls in either container whose last path part starts with "Note".
        // ContentOut/Piano/Note0 passes and gives the instrument "Piano".
        if (!inRow || slash == std::string::npos ||
            c.path.compare(slash + 1, 4, "Note") != 0)
            continue;
        std::string parent = c.path.substr(0, slash);
        by[parent].push_back({parent.substr(parent.rfind('/') + 1), c});
    }
    std::vector<std::vector<Key>> row;
    for (auto& [_, keys] : by) {
        // Sorted by left edge and not by name, where Note10 would come before Note2.
        std::sort(keys.begin(), keys.end(),
                  [](const Key& a, const Key& b) { return a.control.rect[0] < b.control.rect[0]; });
        row.push_back(keys);
    }
    // The map hands the groups over in path order, which says nothing of their places on screen.
    // Each group has at least one key, so a[0] exists, and after the sort above it is the
    // leftmost.
    std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) {
        return a[0].control.rect[0] < b[0].control.rect[0];
    });
    return row;
}

// The program runs twice with the same scene, ids, seed and size. The first run only dumps where
// the keys lie, and the second plays a script aimed at those positions, so options that affect the
// layout have to stay in the shared string.
TEST(FreePlayEndToEnd, ASlideOverEveryKeyOfThreeInstrumentsSoundsEachAnOctaveApart) {
    e2e::TempDir dir;
    const std::string common =
        "--no-draw --scene NoGame --instruments 2,0,1 --seed 1 --size 3200x1080 --data-dir " +
        dir.path;  // wide enough for the three side by side
    e2e::Outcome look = e2e::run(common + " --frames 10 --dump-ui " + dir.path + "/ui.json");
    ASSERT_EQ(look.status, 0) << look.output;
    auto row = rowOf(e2e::readUiDump(dir.path + "/ui.json"));
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0][0].instrument, "Xylophone");
    EXPECT_EQ(row[1][0].instrument, "Piano");
    EXPECT_EQ(row[2][0].instrument, "Marimba");

    // One key every quarter second, the finger down from the first key to the last.
    const double step = 0.25, start = 0.5;
    std::string script;
    struct Expect {
        double at, hz;
        std::string what;
    };
    std::vector<Expect> expected;
    double t = start;
    for (size_t j = 0; j < row.size(); ++j)
        for (size_t k = 0; k < row[j].size(); ++k) {
            // Only the first key gets a "down", because expected is still empty then. The others
            // are moves of the same held finger.
            script += std::to_string(t) + (expected.empty() ? " down " : " move ") +
                      row[j][k].control.centre() + "\n";
            // The template's base note, raised by k semitones and by j - 1 octaves. Xylophone key
            // 0 gives 523.25 / 2, about 261.6 Hz, and marimba key 0 gives 261.63 * 2, about 523.3
            // Hz. The cast to double comes before the subtraction, since an unsigned 0 - 1 would
            // wrap round.
            const double hz = kBaseHz.at(row[j][k].instrument) * std::pow(2.0, k / 12.0) *
                              std::pow(2.0, static_cast<double>(j) - 1);
            expected.push_back({t, hz, row[j][k].instrument + " key " + std::to_string(k)});
            t += step;
        }
    script += std::to_string(t) + " up " + row.back().back().control.centre() + "\n";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the program reads it.
    std::ofstream(dir.path + "/slide.script") << script;
    // Seven xylophone, thirteen piano and eight marimba keys. Without this count, a key lost from
    // the dump would simply go untested.
    ASSERT_EQ(expected.size(), 7u + 13u + 8u);

    // Frames at 60 a second, with half a second left after the lift. 28 keys from 0.5 end at 7.5,
    // which makes 480 frames.
    const long frames = static_cast<long>((t + 0.5) * 60);
    e2e::Outcome play = e2e::run(common + " --frames " + std::to_string(frames) + " --script " +
                                 dir.path + "/slide.script --record " + dir.path + "/slide.wav");
    ASSERT_EQ(play.status, 0) << play.output;
    auto sound = test_support::readSound(dir.path + "/slide.wav");
    for (const Expect& e : expected) {
        // Listens from 0.04 to 0.20 seconds after the key is entered, past the start of the note
        // and before the next key at 0.25.
        auto f = test_support::fundamental(sound, e.at + 0.04, 0.16, 100, 3000);
        ASSERT_TRUE(f) << e.what;
        // The tolerance of 0.35 semitones is less than half the distance between neighbouring
        // keys, so a wrong key cannot pass.
        EXPECT_NEAR(test_support::semitones(*f, e.hz), 0, 0.35) << e.what << ": " << *f << " Hz";
    }
}

// A list of id 0 repeated, so longList(3) is "0,0,0". The ids are valid, which leaves the length
// as the only reason to refuse it.
std::string longList(int ids) {
    std::string list = "0";
    for (int i = 1; i < ids; ++i) list += ",0";
    return list;
}

TEST(FreePlayEndToEnd, InstrumentIdsOnTheCommandLineAreCheckedAndBadIdsAreLeftOut) {
    struct Case {
        std::string args, message;
    };
    for (const Case& c : {Case{"--scene NoGame --instruments 2,x", "--instruments takes"},
                          Case{"--scene NoGame --instruments", "--instruments takes"},
                          Case{"--scene NoGame --instruments 1,,2", "--instruments takes"},
                          Case{"--instruments 1", "--instruments goes with --scene NoGame"},
                          // More than the row holds, and far more than an int's width sum.
                          Case{"--scene NoGame --instruments " + longList(65), "at most 64 ids"},
                          Case{"--scene NoGame --instruments " + longList(21000), "at most 64 ids"},
                          // No id names a template: there would be nothing to play.
                          Case{"--no-draw --frames 2 --scene NoGame --instruments 8,40",
                               "no instrument has the id 8 or 40"}}) {
        e2e::Outcome r = e2e::run(c.args);
        // A refused command line ends with status 2. The later run with 0,40 ends with 0, because
        // one id that names a template is enough to start, and the other is only logged.
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_THAT(r.output, ::testing::HasSubstr(c.message)) << c.args;
    }
    e2e::TempDir dir;
    e2e::Outcome r =
        e2e::run("--headless --frames 10 --scene NoGame --instruments 0,40 --data-dir " + dir.path +
                 " --dump-ui " + dir.path + "/ui.json");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, ::testing::HasSubstr("no instrument template 40"));
    auto dump = e2e::readUiDump(dir.path + "/ui.json");
    EXPECT_TRUE(e2e::findControl(dump, "ContentOut/Piano/Note0"));
    EXPECT_TRUE(e2e::findControl(dump, "NonGameLevelBuilder.MainMenu"));
}

// A run from the menu with the script so far, its dump taken after the last frame.
std::vector<Control> dumpAfter(const std::string& common, const std::string& script, long frames,
                               const std::string& dir, const std::string& name) {
    std::ofstream(dir + "/" + name + ".script") << script;
    e2e::Outcome r = e2e::run(common + " --frames " + std::to_string(frames) + " --script " + dir +
                              "/" + name + ".script --dump-ui " + dir + "/" + name + ".json");
    // EXPECT and not ASSERT, because googletest's fatal assertions return without a value and
    // cannot be used in a function that returns one.
    EXPECT_EQ(r.status, 0) << r.output;
    return e2e::readUiDump(dir + "/" + name + ".json");
}

// One script line: the time in seconds, the action and the point to touch.
std::string tap(double at, const Control& c) {
    return std::to_string(at) + " tap " + c.centre() + "\n";
}

// The script grows stage by stage. Each dump comes from a new run that replays everything so far
// from the start, and it shows where the next taps must go. The final run then plays the whole
// route in one go.
TEST(FreePlayEndToEnd, FromTheMenuPickTwoInstrumentsPlayBothAndComeBack) {
    e2e::TempDir dir;
    // 60 leds: two slots, and the marimba (40 leds) open.
    Assets::Scripts::Utils::PlayerProgress p = Assets::Scripts::Utils::resetProgress();
    // Twenty levels with three stars each make the 60.
    for (int i = 0; i < 20; ++i) p.LevelsStars.Add(3);
    ASSERT_TRUE(Assets::Scripts::Utils::writeSaveFile(dir.path + "/sav.sav", p, nullptr));
    // Wide enough for the piano and the marimba side by side.
    const std::string common = "--no-draw --seed 1 --size 2560x1080 --data-dir " + dir.path;

    auto menu = dumpAfter(common, "", 5, dir.path, "menu");
    // The menu's control that opens the picker, straight or through the menu's dialogs.
    auto appear = e2e::findControl(menu, "InstrumentsGetter.Appear");
    if (!appear) appear = e2e::findControl(menu, "MenuDialogs.OpenPicker");
    ASSERT_TRUE(appear);
    std::string script = tap(0.3, *appear);
    // 60 frames end at 1.0 second, 0.7 after the tap that opens the picker. The next taps start at
    // that same moment, so they meet the layout seen in this dump.
    auto picker = dumpAfter(common, script, 60, dir.path, "picker");
    auto add = e2e::findControl(picker, "InstrumentsGetter.AddInstrument");
    auto right = e2e::findControl(picker, "InstrumentsGetter.Right");
    auto play = e2e::findControl(picker, "InstrumentsGetter.OpenNonGame");
    ASSERT_TRUE(add && right && play);
    EXPECT_TRUE(add->interactable);
    // The piano, then the marimba; open free play once both have landed.
    script += tap(1.0, *add) + tap(1.2, *right) + tap(1.4, *add) + tap(2.8, *play);
    // 200 frames end at about 3.3 seconds, after the tap on play at 2.8 and before the first key
    // at 3.5, so the dump shows the row untouched.
    auto freePlay = dumpAfter(common, script, 200, dir.path, "freeplay");
    auto row = rowOf(freePlay);
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0][0].instrument, "Piano");
    EXPECT_EQ(row[1][0].instrument, "Marimba");
    auto back = e2e::findControl(freePlay, "NonGameLevelBuilder.MainMenu");
    ASSERT_TRUE(back);

    struct Expect {
        double at, hz;
        std::string what;
    };
    std::vector<Expect> expected;
    double t = 3.5;
    for (size_t j = 0; j < row.size(); ++j)
        for (size_t k = 0; k < row[j].size(); ++k) {
            script += std::to_string(t) + (expected.empty() ? " down " : " move ") +
                      row[j][k].control.centre() + "\n";
            // With two instruments the offsets are -1 and 0, so j - 1 still holds: the piano
            // starts at about 130.8 Hz and the marimba at its own 261.63.
            expected.push_back({t,
                                kBaseHz.at(row[j][k].instrument) * std::pow(2.0, k / 12.0) *
                                    std::pow(2.0, static_cast<double>(j) - 1),
                                row[j][k].instrument + " key " + std::to_string(k)});
            t += 0.25;
        }
    script += std::to_string(t) + " up " + row.back().back().control.centre() + "\n";
    script += tap(t + 0.5, *back);
    // Leaves a full second after the tap on the back control, so that the menu is up when the last
    // dump is taken.
    const long frames = static_cast<long>((t + 1.5) * 60);
    std::ofstream(dir.path + "/all.script") << script;
    e2e::Outcome r = e2e::run(common + " --frames " + std::to_string(frames) + " --script " +
                              dir.path + "/all.script --record " + dir.path +
                              "/all.wav --dump-ui " + dir.path + "/end.json");
    ASSERT_EQ(r.status, 0) << r.output;
    auto sound = test_support::readSound(dir.path + "/all.wav");
    for (const Expect& e : expected) {
        auto f = test_support::fundamental(sound, e.at + 0.04, 0.16, 100, 3000);
        ASSERT_TRUE(f) << e.what;
        EXPECT_NEAR(test_support::semitones(*f, e.hz), 0, 0.35) << e.what << ": " << *f << " Hz";
    }
    // Back in the menu, with its picker closed again.
    auto end = e2e::readUiDump(dir.path + "/end.json");
    EXPECT_TRUE(e2e::findControl(end, "InstrumentsGetter.Appear") ||
                e2e::findControl(end, "MenuDialogs.OpenPicker"));
    // The free-play back control has to be gone as well, or the menu's control alone could hide a
    // scene that never closed.
    EXPECT_FALSE(e2e::findControl(end, "NonGameLevelBuilder.MainMenu"));
}

}  // namespace
