// Several fingers at once, through --script, in the real program: chords count and sound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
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

// On a phone, upright and turned, the flute's two sliders are taken by two fingers at once on
// the margins of their reach (above one bar, below the other), and each fills from its first block
// up to its own finger as on the bar: halfway lights 3 of 5, beyond the end all 5, a finger that
// leaves the reach still drags it; a finger that lands just outside a reach takes nothing.
TEST(TouchEndToEnd, TwoFingersFillTheFlutesTwoSlidersFromTheMarginsOfTheirReach) {
    TempDir dir;
    for (const char* size : {"390x844", "844x390"}) {
        SCOPED_TRACE(size);
        const std::string args = std::string("--no-draw --seed 1 --scene NoGame --instruments 6 ") +
                                 "--size " + size + " --data-dir " + dir.path + " --dump-ui " +
                                 dir.path + "/ui.json";
        Outcome r = run(args + " --frames 30");
        ASSERT_EQ(r.status, 0) << r.output;
        std::vector<e2e::Control> sliders;
        for (const e2e::Control& c : e2e::readUiDump(dir.path + "/ui.json"))
            if (c.isSlider) sliders.push_back(c);
        ASSERT_EQ(sliders.size(), 2u);
        for (const e2e::Control& s : sliders) {
            EXPECT_EQ(s.lit, 1) << s.path;
            // The reach stands out of the bar above and below it.
            EXPECT_LT(s.rect[1] + 10, s.bar[1]) << s.path;
            EXPECT_GT(s.rect[1] + s.rect[3], s.bar[1] + s.bar[3] + 10) << s.path;
        }
        const e2e::Control &a = sliders[0], &b = sliders[1];
        auto at = [](const e2e::Control& s, float f, float y) {
            return std::to_string(s.bar[0] + f * s.bar[2]) + " " + std::to_string(y);
        };
        const float aAbove = (a.bar[1] + a.bar[3] + a.rect[1] + a.rect[3]) / 2;  // in its margin
        const float bBelow = (b.bar[1] + b.rect[1]) / 2;
        auto play = [&](const std::string& script) {
            std::ofstream(dir.path + "/sliders.script") << script;
            Outcome o = run(args + " --frames 90 --script " + dir.path + "/sliders.script");
            EXPECT_EQ(o.status, 0) << o.output;
            std::map<std::string, int> lit;
            for (const e2e::Control& c : e2e::readUiDump(dir.path + "/ui.json"))
                if (c.isSlider) lit[c.path] = c.lit;
            return lit;
        };
        // Both fingers down together, halfway and near the start, then sliding on.
        auto lit = play("0.3 down 0 " + at(a, 0.5f, aAbove) + "\n0.3 down 1 " +
                        at(b, 0.1f, bBelow) + "\n");
        EXPECT_EQ(lit[a.path], 3);
        EXPECT_EQ(lit[b.path], 1);
        lit = play("0.3 down 0 " + at(a, 0.5f, aAbove) + "\n0.3 down 1 " + at(b, 0.1f, bBelow) +
                   "\n0.6 move 0 " + at(a, 1.4f, aAbove + 400) + "\n0.6 move 1 " +
                   at(b, 0.7f, bBelow) + "\n0.9 up 0 " + at(a, 1.4f, aAbove + 400) + "\n0.9 up 1 " +
                   at(b, 0.7f, bBelow) + "\n1.1 down 0 " + at(b, 0.1f, b.rect[1] - 6) +
                   "\n1.2 up 0 " + at(b, 0.1f, b.rect[1] - 6) + "\n");
        EXPECT_EQ(lit[a.path], 5);
        EXPECT_EQ(lit[b.path], 4);
    }
}

// On a phone, upright and turned, the guitar's upright slider is taken on the margin of its reach
// left of the bar, and the vibraphone's flat one below its bar, by two fingers at once; each fills
// up to its finger along the bar (the guitar's from the bottom); a finger just outside the reach
// takes nothing.
TEST(TouchEndToEnd, TwoFingersFillTheGuitarsAndTheVibraphonesSlidersFromTheirMargins) {
    TempDir dir;
    for (const char* size : {"390x844", "844x390"}) {
        SCOPED_TRACE(size);
        const std::string args =
            std::string("--no-draw --seed 1 --scene NoGame --instruments 3,4 ") + "--size " + size +
            " --data-dir " + dir.path + " --dump-ui " + dir.path + "/ui.json";
        Outcome r = run(args + " --frames 30");
        ASSERT_EQ(r.status, 0) << r.output;
        const e2e::Control *guitar = nullptr, *vibes = nullptr;
        const std::vector<e2e::Control> ui = e2e::readUiDump(dir.path + "/ui.json");
        for (const e2e::Control& c : ui) {
            if (!c.isSlider) continue;
            if (c.path.find("/Guitar/") != std::string::npos) guitar = &c;
            if (c.path.find("/Vibes/") != std::string::npos) vibes = &c;
        }
        ASSERT_TRUE(guitar && vibes);
        // Each reach stands out of its bar on the side the finger takes it.
        ASSERT_LT(guitar->rect[0] + 10, guitar->bar[0]);
        ASSERT_LT(vibes->rect[1] + 10, vibes->bar[1]);
        const float guitarLeft = (guitar->rect[0] + guitar->bar[0]) / 2;
        const float vibesBelow = (vibes->rect[1] + vibes->bar[1]) / 2;
        auto onGuitar = [&](float f, float x) {
            return std::to_string(x) + " " + std::to_string(guitar->bar[1] + f * guitar->bar[3]);
        };
        auto onVibes = [&](float f, float y) {
            return std::to_string(vibes->bar[0] + f * vibes->bar[2]) + " " + std::to_string(y);
        };
        struct Case {
            float guitarAt, vibesAt;
            int guitarLit, vibesLit;
        };
        for (const Case c : {Case{0.9f, 0.6f, 5, 3}, Case{0.5f, 0.95f, 3, 4}}) {
            SCOPED_TRACE(c.guitarAt);
            std::ofstream(dir.path + "/sliders.script")
                << "0.3 down 0 " << onGuitar(c.guitarAt, guitarLeft) << "\n0.3 down 1 "
                << onVibes(c.vibesAt, vibesBelow) << "\n0.5 up 0 "
                << onGuitar(c.guitarAt, guitarLeft) << "\n0.5 up 1 "
                << onVibes(c.vibesAt, vibesBelow) << "\n0.7 tap 0 "
                << onGuitar(0.9f, guitar->rect[0] - 6) << "\n0.8 tap 1 "
                << onVibes(0.95f, vibes->rect[1] - 6) << "\n";
            Outcome o = run(args + " --frames 90 --script " + dir.path + "/sliders.script");
            ASSERT_EQ(o.status, 0) << o.output;
            std::map<std::string, int> lit;
            for (const e2e::Control& s : e2e::readUiDump(dir.path + "/ui.json"))
                if (s.isSlider) lit[s.path] = s.lit;
            EXPECT_EQ(lit[guitar->path], c.guitarLit);
            EXPECT_EQ(lit[vibes->path], c.vibesLit);
        }
    }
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

// A phone's screen in CSS pixels: the canvas fits its shorter side with 1080 units, so one unit
// is that side / 1080 pixels at any density.
struct PhoneScreen {
    int w, h;
    std::string size() const { return std::to_string(w) + "x" + std::to_string(h); }
    float pxPerUnit() const { return static_cast<float>(std::min(w, h)) / 1080.f; }
};

// Parts of an instrument (its keys, lamp switch, gadgets and name, in a row or in the picker's
// preview) are measured apart.
bool instrumentPart(const std::string& path) {
    static const std::regex part(
        "/(Note[0-9]+|Gadgets|Blib)(/|$)|/(FixedRow|Row|Row2|ContentOut)/");
    return std::regex_search(path, part);
}

// Two rectangles share some area (touching edges do not count).
bool overlap(const std::array<float, 4>& a, const std::array<float, 4>& b) {
    return a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
}

// A case's frame (its border and stitching, or its rim of lights) lies within this many units
// of its edge, at the case's own scale.
constexpr float kFrameBand = 28;

// Each gadget of a screen (a radial pad or its lamp switch, or a block slider where a finger
// takes it) lies inside its case's frame and on none of its notes; at rest it is also at least
// 44 px both ways, and a slider shares no ground with another gadget, so that two fingers can
// each take their own. Returns how many it measured; *sliders counts the sliders among them.
int checkGadgets(const std::vector<e2e::Control>& ui, float pxPerUnit, bool atRest,
                 int* sliders = nullptr) {
    static const std::regex note("/Note[0-9]+$");
    int gadgets = 0;
    for (const e2e::Control& g : ui) {
        if (g.path.find("/Gadgets/") == std::string::npos || g.isCase ||
            (g.calls.empty() && !g.isSlider))
            continue;
        ++gadgets;
        if (g.isSlider && sliders) ++*sliders;
        const e2e::Control* box = nullptr;
        for (const e2e::Control& c : ui)
            if (c.isCase && g.path.starts_with(c.path + "/")) box = &c;
        if (!box) {
            ADD_FAILURE() << g.path << " has no case";
            continue;
        }
        if (atRest) {
            EXPECT_GE(g.rect[2] * pxPerUnit, 44) << g.path;
            EXPECT_GE(g.rect[3] * pxPerUnit, 44) << g.path;
            const float band = kFrameBand * box->scale;
            EXPECT_GE(g.rect[0], box->rect[0] + band) << g.path << " on the frame's left";
            EXPECT_GE(g.rect[1], box->rect[1] + band) << g.path << " on the frame's bottom";
            EXPECT_LE(g.rect[0] + g.rect[2], box->rect[0] + box->rect[2] - band)
                << g.path << " on the frame's right";
            EXPECT_LE(g.rect[1] + g.rect[3], box->rect[1] + box->rect[3] - band)
                << g.path << " on the frame's top";
            if (g.isSlider) {
                for (const e2e::Control& o : ui)
                    if (&o != &g && o.path.find("/Gadgets/") != std::string::npos &&
                        o.path.starts_with(box->path + "/") && (o.isSlider || !o.calls.empty())) {
                        EXPECT_FALSE(overlap(g.rect, o.rect)) << g.path << " covers " << o.path;
                    }
            }
        }
        for (const e2e::Control& n : ui)
            if (std::regex_search(n.path, note) && n.path.starts_with(box->path + "/")) {
                EXPECT_FALSE(overlap(g.rect, n.rect)) << g.path << " covers " << n.path;
            }
    }
    return gadgets;
}

// Every control a finger must hit is at least 44 CSS px both ways and every text at least 12 px
// tall, in the menu, the picker, a level, its pause and end panels and free play, upright and
// turned; every note of a level's row (fixed, stacked or scrolling) and of free play (one
// instrument, a band that stacks or fits, a band that scrolls) is at least 32 px wide, and every
// instrument's lamp switch 44 px; every gadget too, clear of its case's notes and frame, and still
// off the notes once tapped to its large size.
TEST(TouchEndToEnd, ControlsAndTextsAreSizedForFingersOnAPhoneUprightAndTurned) {
    TempDir dir;
    for (const PhoneScreen phone : {PhoneScreen{390, 844}, PhoneScreen{844, 390}}) {
        const float k = phone.pxPerUnit();
        auto dump = [&](const std::string& args, const std::string& script = "") {
            const std::string file = dir.path + "/ui.json", run_ = dir.path + "/run";
            std::filesystem::remove_all(run_);
            std::string cmd = "--no-draw --seed 1 --size " + phone.size() + " --data-dir " + run_ +
                              " --dump-ui " + file + " " + args;
            if (!script.empty()) {
                std::ofstream(dir.path + "/walk.script") << script;
                cmd += " --script " + dir.path + "/walk.script";
            }
            Outcome r = run(cmd);
            EXPECT_EQ(r.status, 0) << r.output;
            return e2e::readUiDump(file);
        };
        auto tapOn = [](const std::vector<e2e::Control>& ui, const std::string& call, double at) {
            auto c = e2e::findControl(ui, call);
            EXPECT_TRUE(c) << call;
            return c ? std::to_string(at) + " tap " + c->centre() + "\n" : std::string();
        };
        const auto menu = dump("--frames 30");
        const auto level = dump("--scene 1 --level 1 --frames 30");
        const std::string toPicker = tapOn(menu, "MenuDialogs.OpenPicker", 0.3);
        const std::vector<std::pair<std::string, std::vector<e2e::Control>>> screens = {
            {"menu", menu},
            {"picker", dump("--frames 90", toPicker)},
            {"level 1", level},
            {"level 40", dump("--scene 1 --level 40 --frames 30")},
            {"level 70", dump("--scene 1 --level 70 --frames 30")},
            {"level 200", dump("--scene 1 --level 200 --frames 30")},
            {"pause",
             dump("--scene 1 --level 1 --frames 60", tapOn(level, "PausePanel.OpenOrLeave", 0.5))},
            {"end", dump("--scene 1 --level 1 --autoplay --frames 400")},
            {"free play", dump("--scene NoGame --instruments 0 --frames 30")},
            {"free play of two", dump("--scene NoGame --instruments 0,1 --frames 30")},
            {"free play of four", dump("--scene NoGame --instruments 0,5,2,7 --frames 30")},
            {"free play of eight",
             dump("--scene NoGame --instruments 0,1,2,3,4,5,6,7 --frames 30")},
            {"level 5", dump("--scene 1 --level 5 --frames 30")},
            {"level 6", dump("--scene 1 --level 6 --frames 30")},
            {"free play of flute and celesta",
             dump("--scene NoGame --instruments 6,7 --frames 30")},
            {"free play of vibraphone and guitar",
             dump("--scene NoGame --instruments 3,4 --frames 30")}};
        static const std::regex note("/Note[0-9]+$");
        int gadgets = 0, sliders = 0, fluteSliders = 0;
        for (const auto& [name, ui] : screens) {
            SCOPED_TRACE(phone.size() + " " + name);
            EXPECT_GT(ui.size(), 2u);
            const bool played = name.starts_with("level") || name.starts_with("free play");
            int notes = 0;
            for (const e2e::Control& c : ui) {
                const float w = c.rect[2] * k, h = c.rect[3] * k;
                if (instrumentPart(c.path)) {
                    if (played && std::regex_search(c.path, note)) {
                        ++notes;
                        EXPECT_GE(w, 32) << c.path;
                    }
                    // An instrument's lamp switch (the gadgets' own are measured below).
                    if (c.interactable && c.path.ends_with("/Blib/Switch") &&
                        c.path.find("/Gadgets/") == std::string::npos) {
                        EXPECT_GE(w, 44) << c.path;
                        EXPECT_GE(h, 44) << c.path;
                    }
                    // An instrument's name, in a row scaled to fit or not.
                    if (played && !c.text.empty()) {
                        EXPECT_GE(c.fontSize * k, 12) << c.path;
                    }
                    continue;
                }
                if (c.interactable) {
                    EXPECT_GE(w, 44) << c.path;
                    EXPECT_GE(h, 44) << c.path;
                }
                if (!c.text.empty()) {
                    EXPECT_GE(c.fontSize * k, 12) << c.path << " \"" << c.text;
                }
            }
            if (played) {
                EXPECT_GT(notes, 4) << "no notes measured";
            }
            gadgets += checkGadgets(ui, k, true, &sliders);
            for (const e2e::Control& c : ui)
                if (c.isSlider && c.path.find("/Flute/Gadgets/") != std::string::npos)
                    ++fluteSliders;
        }
        // A pad and its switch for each of the flute's two pads and the celesta's one, in the
        // picker's preview, in free play of the two and of eight, and in levels 5 and 6 (one each).
        EXPECT_GE(gadgets, 6 + 6 + 6 + 4 + 2);
        // The flute's two sliders, the guitar's and the vibraphone's one, in the picker's preview
        // and in free play of eight, and the flute's in level 5 and its free play with the celesta.
        EXPECT_GE(sliders, 4 + 4 + 2 + 2) << "block sliders measured";
        EXPECT_GE(fluteSliders, 2 + 2 + 2 + 2) << "the flute's sliders measured";

        // Each pad tapped (where its switch is not) after the demonstration, then looked at
        // large: it has grown away from the notes.
        auto enlarged = [&](const std::string& args, const std::vector<e2e::Control>& small,
                            double at, int frames) {
            std::string script;
            for (const e2e::Control& pad : small) {
                if (std::find(pad.calls.begin(), pad.calls.end(), "RadialSetter.Enlarge") ==
                    pad.calls.end())
                    continue;
                auto sw = e2e::findControl(small, pad.path + "/Blib/Switch");
                if (!sw) continue;
                // The middle of the part of the pad beside its switch.
                const float left = pad.rect[0], right = pad.rect[0] + pad.rect[2];
                const float swLeft = sw->rect[0], swRight = sw->rect[0] + sw->rect[2];
                const float x = swLeft > left + 1 ? (left + swLeft) / 2 : (swRight + right) / 2;
                script += std::to_string(at) + " tap " + std::to_string(x) + " " +
                          std::to_string(pad.rect[1] + pad.rect[3] / 2) + "\n";
            }
            EXPECT_FALSE(script.empty()) << args;
            return dump(args + " --frames " + std::to_string(frames), script);
        };
        for (const auto& [name, args, at, frames] :
             {std::tuple{"level 5", "--scene 1 --level 5", 7.0, 660},
              std::tuple{"level 6", "--scene 1 --level 6", 7.0, 660},
              std::tuple{"free play of flute and celesta", "--scene NoGame --instruments 6,7", 0.5,
                         300}}) {
            SCOPED_TRACE(phone.size() + " " + name + " enlarged");
            const std::vector<e2e::Control>* small = nullptr;
            for (const auto& [n, ui] : screens)
                if (n == name) small = &ui;
            ASSERT_TRUE(small);
            const auto large = enlarged(args, *small, at, frames);
            EXPECT_GT(checkGadgets(large, k, false), 0);
            // Grown: each pad is larger than it was.
            for (const e2e::Control& pad : large)
                if (pad.path.find("/Gadgets/") != std::string::npos && pad.path.ends_with("Pad")) {
                    auto before = e2e::findControl(*small, pad.path);
                    ASSERT_TRUE(before) << pad.path;
                    EXPECT_NEAR(pad.rect[2], before->rect[2] / 0.7f, 1) << pad.path;
                }
        }
    }
}

}  // namespace
