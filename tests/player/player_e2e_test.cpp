// The program as a player runs it: muted sound, command-line conventions.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "e2e/e2e_support.h"
#include "progress/save_file.h"
#include "support/test_paths.h"
#include "support/wav_analysis.h"

namespace {

namespace fs = std::filesystem;

using e2e::Outcome;
using e2e::run;
using e2e::TempDir;

// Gives the largest absolute sample, counted from 0, so a recording with no samples at all also
// peaks at 0. A caller that expects silence must first check that something was recorded.
float peak(const test_support::Sound& s) {
    float p = 0;
    for (float v : s.samples) p = std::max(p, std::abs(v));
    return p;
}

// Both passes use the same level, seed and frame count, each in its own data folder, so the mute
// preference is the only difference between them.
TEST(PlayerEndToEnd, MutedTheLevelIsWonAsBeforeAndTheRecordingIsSilent) {
    for (bool muted : {false, true}) {
        TempDir dir;
        // The temporary stream closes at the end of this statement, so the preference is on disk
        // before the program starts.
        if (muted) std::ofstream(dir.path + "/prefs.json") << "{\"SoundMuted\": 1}\n";
        const std::string wav = dir.path + "/play.wav";
        Outcome r =
            run("--no-draw --autoplay --scene 1 --level 1 --seed 1 --frames 700 "
                "--data-dir " +
                dir.path + " --record " + wav);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("won level 1 rank"), std::string::npos) << r.output;
        auto sound = test_support::readSound(wav);
        // 700 frames at 60 a second make about 11.7 s. Without this check a recording cut short or
        // left empty would pass as silent below.
        ASSERT_GT(sound.duration(), 10.0);
        // Muted means samples of exactly zero, not merely quiet ones. The audible pass shows that
        // the same run does make sound.
        if (muted)
            EXPECT_EQ(peak(sound), 0.f);
        else
            EXPECT_GT(peak(sound), 0.05f);
    }
}

TEST(PlayerEndToEnd, EscapeInALevelHoldsItUntilResumeAndMenuLeaves) {
    // Escape during the demonstration opens the panel; its controls come from the UI dump.
    TempDir dir;
    const std::string script = dir.path + "/back.script", dump = dir.path + "/ui.json";
    // Each call rewrites the script with Escape at 3.0 s followed by `more`, runs the level from
    // its start and returns the controls dumped by that run. The script and dump paths are shared,
    // so a dump has to be read before the next call replaces it, as is done here.
    auto level = [&](const std::string& more, int frames) {
        std::ofstream(script) << "3.0 back\n" << more;
        Outcome r =
            run("--no-draw --scene 1 --level 1 --seed 1 --frames " + std::to_string(frames) +
                " --data-dir " + dir.path + "/data --script " + script + " --dump-ui " + dump);
        EXPECT_EQ(r.status, 0) << r.output;
        return e2e::readUiDump(dump);
    };
    // 200 frames end at about 3.3 s, shortly after the panel opens at 3.0 s. The positions found
    // here serve for the taps in the later runs, which lay out the same screen.
    auto held = level("", 200);
    auto resume = e2e::findControl(held, "PausePanel.Resume");
    auto menu = e2e::findControl(held, "Pause/Panel/Buttons/Menu");
    ASSERT_TRUE(resume && menu);
    EXPECT_TRUE(resume->interactable && menu->interactable);

    // Held for 4 s, the demonstration (due to end at 4.2 s) has not gone on; after Resume it ends
    // and the hint turns.
    auto hint = [](const std::vector<e2e::Control>& d) {
        auto h = e2e::findControl(d, "Canvas/Hint");
        return h ? h->text : std::string("<none>");
    };
    EXPECT_EQ(hint(level("", 420)), "Watch and listen…");
    // Script times go on counting while the level is held, or the tap at 3.5 s would not come. The
    // level loses only the half second from 3.0 to 3.5 s, so by frame 420 (7 s) it has played
    // about 6.5 s, well past the end of the demonstration.
    auto resumed = level("3.5 tap " + resume->centre() + "\n", 420);
    EXPECT_EQ(hint(resumed), "Now play it back, note for note");
    EXPECT_FALSE(e2e::findControl(resumed, "PausePanel.Resume"));

    // 240 frames end at 4 s, which leaves half a second after the tap for the menu to replace the
    // level and its hint.
    auto left = level("3.5 tap " + menu->centre() + "\n", 240);
    EXPECT_FALSE(e2e::findControl(left, "Canvas/Hint"));
    EXPECT_FALSE(e2e::findControl(left, "PausePanel.Resume"));
}

// Requests for information end with status 0, and a command line that can't be accepted ends with
// status 2 and a message naming the option at fault.
TEST(PlayerEndToEnd, CommandLineConventions) {
    Outcome v = run("--version");
    EXPECT_EQ(v.status, 0);
    // The whole output is compared, so any extra line fails. ECHOBAND_VERSION has to be a string
    // literal for the pieces to join.
    EXPECT_EQ(v.output, "echoband " ECHOBAND_VERSION "\n");
    Outcome h = run("-h");
    EXPECT_EQ(h.status, 0);
    for (const char* listed : {"-h, --help", "--version", "--fullscreen", "--opt=value", "Escape",
                               "F11", "ECHOBAND_DATA_DIR", "XDG_DATA_HOME"})
        EXPECT_NE(h.output.find(listed), std::string::npos) << listed;

    // `message` is only a part of the expected output, so the program may print more around it.
    struct Wrong {
        const char* args;
        const char* message;
    };
    // Both spellings of an option are covered, with "=" and with a space. "--frames=" does carry a
    // value, an empty one, and is refused as not being a number.
    for (Wrong w : {Wrong{"--headless=yes", "--headless takes no value"},
                    Wrong{"--frames=", "--frames needs a positive whole number"},
                    Wrong{"--scene=2", "--scene takes 0, 1 or NoGame"},
                    Wrong{"--bogus=1", "unknown option \"--bogus=1\""},
                    // Levels count from 1: 0 and below are refused rather than played as 1.
                    Wrong{"--level 0", "--level takes a level number from 1"},
                    Wrong{"--level=-3", "--level takes a level number from 1"},
                    // The stand-in's load time means nothing to the other networks.
                    Wrong{"--ad-load 2", "--ad-load goes with --ads stand-in"},
                    Wrong{"--ads none --ad-load fail", "--ad-load goes with --ads stand-in"},
                    Wrong{"--size 100x50", "smaller than the smallest window, 509x286"}}) {
        Outcome r = run(w.args);
        EXPECT_EQ(r.status, 2) << w.args;
        EXPECT_NE(r.output.find(w.message), std::string::npos) << w.args << ": " << r.output;
    }
}

TEST(PlayerEndToEnd, TheHelpTextStatesTheLimitsTheOptionsCheck) {
    Outcome h = run("--help");
    for (const char* limit : {"1 or more", "up to 16384x16384", "at most 64 ids", "needs --frames",
                              "with --ads stand-in"})
        EXPECT_NE(h.output.find(limit), std::string::npos) << limit;
    // Without a frame count nothing would end a run that draws nothing (bounded here, so the
    // fault shows as a failure rather than a hang).
    TempDir dir;
    // The third argument replaces the command that is run, so the trailing space after 30 must
    // stay to part it from the program's path. When the time runs out, timeout itself ends with
    // 124, which the check for status 2 tells apart from a refusal.
    Outcome endless = run("--no-draw --autoplay --data-dir " + dir.path, "",
                          std::string("timeout 30 ") + echobandBinary());
    EXPECT_EQ(endless.status, 2);
    EXPECT_NE(endless.output.find("--no-draw needs --frames"), std::string::npos) << endless.output;
    // The stand-in's load time is taken with the stand-in.
    Outcome ok = run("--no-draw --frames 2 --ads stand-in --ad-load 2 --data-dir " + dir.path);
    EXPECT_EQ(ok.status, 0) << ok.output;
}

TEST(PlayerEndToEnd, MakesaveMakesItsFolderAndAnswersHelp) {
    Outcome help = run("--help", "", makesaveBinary());
    EXPECT_EQ(help.status, 0) << help.output;
    EXPECT_NE(help.output.find("makesave LEDS FILE.sav"), std::string::npos) << help.output;
    Outcome wrong = run("x y", "", makesaveBinary());
    EXPECT_EQ(wrong.status, 2) << wrong.output;

    TempDir dir;
    // Neither "new" nor "folder" exists yet in the fresh directory, so the tool has to create both
    // levels before it can write.
    const std::string file = dir.path + "/new/folder/sav.sav";
    Outcome made = run("10 " + file, "", makesaveBinary());
    ASSERT_EQ(made.status, 0) << made.output;
    auto save = Assets::Scripts::Utils::loadSaveFile(file);
    ASSERT_EQ(save.outcome, Assets::Scripts::Utils::LoadOutcome::Loaded) << save.error;
    // The 10 asked for is dealt out three to a level until it runs out: 3 + 3 + 3 + 1 = 10, so the
    // fourth level gets the remaining one.
    EXPECT_EQ(save.progress.LevelsStars.items(), (std::vector<int32_t>{3, 3, 3, 1}));
}

// The two runs differ only in how the options are spelled. Each has its own data folder, so
// nothing stored by the first can change the second, and the fixed seed makes the pictures
// comparable byte for byte.
TEST(PlayerEndToEnd, OptionEqualsValueRunsAsOptionSpaceValue) {
    TempDir dir;
    const std::string a = dir.path + "/a.png", b = dir.path + "/b.png";
    Outcome r1 = run("--headless --frames 30 --seed 3 --scene 1 --size 640x360 --data-dir " +
                     dir.path + "/1 --screenshot " + a);
    Outcome r2 =
        run("--headless --frames=30 --seed=3 --scene=1 --size=640x360 --data-dir=" + dir.path +
            "/2 --screenshot=" + b);
    ASSERT_EQ(r1.status, 0) << r1.output;
    ASSERT_EQ(r2.status, 0) << r2.output;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::string da((std::istreambuf_iterator<char>(fa)), {}),
        db((std::istreambuf_iterator<char>(fb)), {});
    // Two files that could not be read would both give empty strings and compare equal, so one of
    // them must be shown to hold something.
    EXPECT_FALSE(da.empty());
    EXPECT_EQ(da, db);
}

TEST(PlayerEndToEnd, FullScreenIsRememberedUntilSwitchedOff) {
    // A window on the offscreen driver (no display needed): full screen is its desktop's size.
    TempDir dir;
    // Every call uses the same data folder, and that is how the choice passes from one run to the
    // next. The order of the three calls below therefore matters.
    auto windowed = [&](const std::string& extra) {
        const std::string png = dir.path + "/shot.png";
        Outcome r = run("--frames 2 --data-dir " + dir.path + " --screenshot " + png + " " + extra);
        EXPECT_EQ(r.status, 0) << r.output;
        std::ifstream f(png, std::ios::binary);
        // The buffer starts as zeros, so a missing screenshot reads as 0 x 0 and fails the
        // comparison with a real size.
        std::string head(24, '\0');
        f.read(head.data(), 24);
        // PNG stores its numbers with the highest byte first. 720 is stored as 00 00 02 D0: 2 << 8
        // is 512, plus 208 for D0. The cast to unsigned char is needed because D0 as a signed char
        // would be negative and spoil the higher bits.
        auto be32 = [&](int at) {
            return (static_cast<unsigned char>(head[at]) << 24) |
                   (static_cast<unsigned char>(head[at + 1]) << 16) |
                   (static_cast<unsigned char>(head[at + 2]) << 8) |
                   static_cast<unsigned char>(head[at + 3]);
        };
        return std::make_pair(be32(16), be32(20));  // the PNG header's width and height
    };
    EXPECT_EQ(windowed(""), std::make_pair(1280, 720));
    auto full = windowed("--fullscreen");
    // Only a difference is asked for, since the desktop's size belongs to the video driver.
    EXPECT_NE(full, std::make_pair(1280, 720));
    EXPECT_EQ(windowed(""), full);  // remembered
}

TEST(PlayerEndToEnd, ARelativeXdgDataHomeIsIgnored) {
    TempDir dir;
    // ECHOBAND_DATA_DIR is emptied so that a value set around the tests can't decide the folder,
    // and HOME points into the temporary directory so that the fallback lands there.
    Outcome r = run("--headless --frames 2",
                    "ECHOBAND_DATA_DIR= HOME=" + dir.path + " XDG_DATA_HOME=relative/data");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::exists(dir.path + "/.local/share/echoband"));
    EXPECT_FALSE(fs::exists("relative/data"));
    // The counterpart: an absolute XDG_DATA_HOME is followed, so the first run fell back because
    // the path was relative and not because the variable goes unread.
    Outcome a = run("--headless --frames 2",
                    "ECHOBAND_DATA_DIR= HOME=" + dir.path + " XDG_DATA_HOME=" + dir.path + "/xdg");
    ASSERT_EQ(a.status, 0) << a.output;
    EXPECT_TRUE(fs::exists(dir.path + "/xdg/echoband"));
}

// On a portrait screen the menu's level 1 and a picker flow into free play, tapped where the UI
// dump says their controls are, all inside the 1080 x 1920 portrait canvas.
TEST(PlayerEndToEnd, OnAPortraitScreenLevelOneAndThePickerIntoFreePlayAreTappedFromTheDump) {
    TempDir dir;
    const std::string dump = dir.path + "/ui.json", script = dir.path + "/taps.script";
    // `data` names a folder of its own for each run, so every run starts without progress from the
    // one before. Returns the program's output together with the controls at its end.
    auto portrait = [&](const std::string& taps, int frames, const std::string& data) {
        std::ofstream(script) << taps;
        Outcome r = run("--no-draw --size 720x1280 --seed 1 --frames " + std::to_string(frames) +
                        " --data-dir " + dir.path + "/" + data + " --script " + script +
                        " --dump-ui " + dump);
        EXPECT_EQ(r.status, 0) << r.output;
        return std::make_pair(r.output, e2e::readUiDump(dump));
    };
    // A rect is x, y, width and height in canvas units, not window pixels: the 720x1280 window
    // shows a canvas of 1080 x 1920, 1.5 units to a pixel.
    auto inside = [](const e2e::Control& c) {
        return c.rect[0] >= 0 && c.rect[1] >= 0 && c.rect[0] + c.rect[2] <= 1080 &&
               c.rect[1] + c.rect[3] <= 1920;
    };
    auto [out, menu] = portrait("", 60, "menu");
    auto level1 = e2e::findControl(menu, "Levels/Page/Level 1");
    auto freePlay = e2e::findControl(menu, "MenuDialogs.OpenPicker");
    ASSERT_TRUE(level1 && freePlay) << out;
    EXPECT_TRUE(inside(*level1) && inside(*freePlay));
    // The level panel is a 4 by 4 grid in portrait: level 5 sits under level 1.
    auto level5 = e2e::findControl(menu, "Levels/Page/Level 5");
    ASSERT_TRUE(level5);
    // Centres are compared, within one unit, to allow for rounding in the layout.
    EXPECT_NEAR(level5->rect[0] + level5->rect[2] / 2, level1->rect[0] + level1->rect[2] / 2, 1);
    // y grows upwards on the canvas, so the lower button has the smaller value.
    EXPECT_LT(level5->rect[1], level1->rect[1]);

    // Tapped twice in quick succession (before the bot would tap Play), level 1 opens once.
    std::ofstream(script) << "0.75 tap " << level1->centre() << "\n0.8 tap " << level1->centre()
                          << "\n";
    out = run("--no-draw --autoplay --size 720x1280 --seed 1 --frames 150 --data-dir " + dir.path +
              "/level --script " + script)
              .output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("level 1 starts at ([0-9.]+) s"))) << out;
    // A start before 0.85 s can be put down to the taps at 0.75 and 0.8 s.
    EXPECT_LT(std::stod(m[1]), 0.85) << out;
    // The first and the last occurrence are at the same place, so there is just one. The match
    // above has already ruled out that both searches found nothing.
    EXPECT_EQ(out.find("level 1 starts at"), out.rfind("level 1 starts at")) << out;
    EXPECT_EQ(out.find("level 2"), std::string::npos) << out;

    std::string taps = "1.2 tap " + freePlay->centre() + "\n";
    auto [pickerOut, picker] = portrait(taps, 120, "picker");
    auto add = e2e::findControl(picker, "InstrumentsGetter.AddInstrument");
    auto play = e2e::findControl(picker, "InstrumentsGetter.OpenNonGame");
    ASSERT_TRUE(add && play) << pickerOut;
    EXPECT_TRUE(add->interactable && play->interactable);
    EXPECT_TRUE(inside(*add) && inside(*play));
    // The taps are added to the earlier one because the next run begins again at the menu and must
    // open the picker itself. It ends at 5.5 s, 1.8 s after the last tap, which gives free play
    // time to be built.
    taps += "2.5 tap " + add->centre() + "\n3.7 tap " + play->centre() + "\n";
    auto [freeOut, freePlayUi] = portrait(taps, 330, "free");
    // Built for the portrait canvas: R is its width of 1080.
    EXPECT_NE(freeOut.find("1020  1080 => "), std::string::npos) << freeOut;
    auto back = e2e::findControl(freePlayUi, "NonGameLevelBuilder.MainMenu");
    auto key = e2e::findControl(freePlayUi, "ContentOut/Piano/Note12");
    ASSERT_TRUE(back && key) << freeOut;
    EXPECT_TRUE(inside(*back) && inside(*key));
}

}  // namespace

namespace {

// The program's menu as --dump-ui writes it, under the given environment and options.
std::string menuDump(const std::string& env, const std::string& args, Outcome* out) {
    TempDir dir;
    *out = run("--no-draw --frames 5 --data-dir " + dir.path + " --dump-ui " + dir.path +
                   "/ui.json " + args,
               env);
    // If no dump was written this gives an empty string, and the caller's search for a word then
    // fails.
    std::ifstream in(dir.path + "/ui.json");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PlayerEndToEnd, TheLanguageFollowsTheSystemAndLangAndABadOneFallsBackToEnglish) {
    // `shows` keeps its quotation marks so that it matches a whole text in the dump and not part
    // of a longer one. A null `logged` means that nothing is asked of the output. LANGUAGE and
    // LC_ALL are emptied in each case because they would otherwise outrank LANG. The last case
    // keeps a German system, which shows that a bad --lang leads to English and not back to the
    // system's language.
    const struct {
        const char* what;
        const char* env;
        const char* args;
        const char* shows;
        const char* logged;
    } cases[] = {
        {"the system's German", "LANGUAGE= LC_ALL= LC_MESSAGES= LANG=de_DE.UTF-8", "",
         "\"Spielen\"", nullptr},
        {"LC_MESSAGES over LANG", "LANGUAGE= LC_ALL= LC_MESSAGES=ru_RU.UTF-8 LANG=de_DE.UTF-8", "",
         "\"Играть\"", nullptr},
        {"--lang over the system", "LANGUAGE= LC_ALL= LANG=de_DE.UTF-8", "--lang=pt_BR",
         "\"Jogar\"", nullptr},
        {"a bad --lang", "LANGUAGE= LC_ALL= LANG=de_DE.UTF-8", "--lang zz", "\"Play\"",
         "--lang: no language \"zz\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome out;
        const std::string ui = menuDump(c.env, c.args, &out);
        EXPECT_EQ(out.status, 0) << out.output;
        EXPECT_NE(ui.find(c.shows), std::string::npos) << ui.substr(0, 400);
        if (c.logged) {
            EXPECT_NE(out.output.find(c.logged), std::string::npos) << out.output;
        }
    }
}

TEST(PlayerEndToEnd, AKeyboardAloneWinsALevelAndABadKeyLineIsRefused) {
    // Level 40 with seed 1: the marimba plays 0 3 3, the piano 1 5 9; the demonstration is over
    // by 8.5 s. Q is note 0, W 1, R 3, Y 5, P 9; Tab moves to the piano.
    TempDir dir;
    const std::string script = dir.path + "/keys.script";
    // Only the six intended presses may count: q r r gives 0 3 3, then after Tab w y p gives 1 5
    // 9. The press at 2.0 s and the held-key repeat at 9.7 s would each add a note too many if
    // they were taken.
    std::ofstream(script) << "2.0 key q\n"  // during the demonstration: nothing
                          << "9.0 key q\n9.3 key r\n9.6 key r\n9.7 key r repeat\n"
                          << "9.9 key tab\n10.2 key w\n10.5 key y\n10.8 key p\n";
    // 720 frames last 12 s, which leaves 1.2 s after the final key for the win to be recorded.
    Outcome r = run("--no-draw --scene 1 --level 40 --seed 1 --frames 720 --data-dir " + dir.path +
                    "/data --script " + script);
    ASSERT_EQ(r.status, 0) << r.output;
    auto save = Assets::Scripts::Utils::loadSaveFile(dir.path + "/data/sav.sav");
    ASSERT_EQ(save.outcome, Assets::Scripts::Utils::LoadOutcome::Loaded) << save.error;
    auto stars = save.progress.LevelsStars.items();
    // The list has one entry for each level up to the one won, so level 40 is at index 39. The
    // size is asserted first because the index would otherwise run past the end.
    ASSERT_EQ(stars.size(), 40u);
    EXPECT_GE(stars[39], 1);

    // Replaces the earlier script. A key name the script doesn't know ends the run with status 2,
    // as a wrong option does, and the message gives the line of the script.
    std::ofstream(script) << "1.0 key hyphen\n";
    r = run("--no-draw --frames 2 --script " + script);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("line 1: expected \"T key NAME\""), std::string::npos) << r.output;
}

TEST(PlayerEndToEnd, ReducedMotionLeavesTheSameSaveBytesAndVerdicts) {
    std::string saves[2], wins[2];
    // `reduced` is both the value written to the preferences and the index under which the results
    // are kept, so it must stay 0 or 1.
    for (int reduced : {0, 1}) {
        TempDir dir;
        std::ofstream(dir.path + "/prefs.json") << "{\"ReducedMotion\": " << reduced << "}\n";
        Outcome r =
            run("--no-draw --autoplay --scene 1 --level 1 --seed 1 --frames 1500 "
                "--data-dir " +
                dir.path);
        ASSERT_EQ(r.status, 0) << r.output;
        std::ifstream f(dir.path + "/sav.sav", std::ios::binary);
        saves[reduced].assign(std::istreambuf_iterator<char>(f), {});
        // Just the win lines are collected, with their rank and time left, so the rest of the
        // output is free to differ between the two runs.
        std::regex won("won level [0-9]+ rank [0-9] time left [0-9.]+ s");
        for (std::sregex_iterator it(r.output.begin(), r.output.end(), won), e; it != e; ++it)
            wins[reduced] += it->str() + "\n";
    }
    // Guards the comparison below, which two missing saves would also satisfy.
    EXPECT_FALSE(saves[0].empty());
    EXPECT_EQ(saves[1], saves[0]);
    // Shows that the 1500 frames (25 s) reach a second win, so the comparison covers the passage
    // from one level to the next as well.
    EXPECT_NE(wins[0].find("won level 2"), std::string::npos) << wins[0];
    EXPECT_EQ(wins[1], wins[0]);
}

}  // namespace
