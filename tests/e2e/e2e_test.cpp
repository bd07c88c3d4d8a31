// End-to-end tests: run the built program headless and check what it drew, sounded and saved.
#include <SDL.h>
#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "e2e/e2e_support.h"
#include "engine/core/build_paths.h"
#include "progress/save_file.h"
#include "support/test_paths.h"
#include "support/wav_analysis.h"

namespace {

namespace fs = std::filesystem;
using e2e::Outcome;
using e2e::run;
using e2e::TempDir;

// The colour of a pixel of a PNG, as 0..255 channels.
std::array<int, 3> pixel(const std::string& png, int x, int y) {
    SDL_Surface* s = IMG_Load(png.c_str());
    if (!s) return {-1, -1, -1};
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    auto* px = static_cast<uint8_t*>(rgb->pixels) + y * rgb->pitch + x * 4;
    std::array<int, 3> c{px[0], px[1], px[2]};
    SDL_FreeSurface(rgb);
    return c;
}

constexpr double kMarimbaHz = 261.63;  // the recipe's C4

// How many pixels of each half of a PNG have the keyboard frame's colour (#ffd23f).
std::array<int, 2> framePixels(const std::string& png) {
    std::array<int, 2> count{0, 0};
    SDL_Surface* s = IMG_Load(png.c_str());
    if (!s) return {-1, -1};
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    for (int y = 0; y < rgb->h; ++y)
        for (int x = 0; x < rgb->w; ++x) {
            auto* px = static_cast<uint8_t*>(rgb->pixels) + y * rgb->pitch + x * 4;
            if (std::abs(px[0] - 0xff) < 8 && std::abs(px[1] - 0xd2) < 8 &&
                std::abs(px[2] - 0x3f) < 8)
                ++count[x < rgb->w / 2 ? 0 : 1];
        }
    SDL_FreeSurface(rgb);
    return count;
}

TEST(EndToEnd, TheKeyboardsFrameIsDrawnRoundTheInstrumentTheKeysPlayAndTabMovesIt) {
    // Level 40 with seed 1: the marimba on the left, the piano on the right.
    std::array<int, 2> seen[2];
    for (int tab : {0, 1}) {
        TempDir dir;
        const std::string png = dir.path + "/shot.png", script = dir.path + "/keys.script";
        // The frame shows from the first key, during the demonstration too.
        std::ofstream(script) << "0.3 key q\n" << (tab ? "0.6 key tab\n" : "");
        Outcome r = run("--headless --scene 1 --level 40 --seed 1 --frames 60 --data-dir " +
                        dir.path + " --script " + script + " --screenshot " + png);
        ASSERT_EQ(r.status, 0) << r.output;
        seen[tab] = framePixels(png);
    }
    EXPECT_GT(seen[0][0], seen[1][0] + 500) << "on the marimba first";
    EXPECT_GT(seen[1][1], seen[0][1] + 500) << "then on the piano";
}

TEST(EndToEnd, TapOnAButtonIsDrawnInItsColourAndSoundsTheClipAnOctaveUpWithinAFrame) {
    TempDir dir;
    std::string png = dir.path + "/shot.png", wav = dir.path + "/sound.wav";
    Outcome r = run("--headless --frames 120 --seed 1 --assets " + std::string(testDataDir()) +
                    " --data-dir " + dir.path + " --script " + std::string(testDataDir()) +
                    "/tap.script --screenshot " + png + " --record " + wav);
    ASSERT_EQ(r.status, 0) << r.output;
    // 1280 x 720 window: the 400 x 300 button in the middle of the canvas.
    auto c = pixel(png, 640, 360);
    EXPECT_NEAR(c[0], 0xff, 3);
    EXPECT_NEAR(c[1], 0x33, 3);
    EXPECT_NEAR(c[2], 0x66, 3);
    auto edge = pixel(png, 20, 20);
    EXPECT_NEAR(edge[0], 0x10, 3);

    auto sound = test_support::readSound(wav);
    auto onset = test_support::onsetTime(sound, 0, 0.05);
    ASSERT_TRUE(onset);
    // Never before the tap, and within the frame that takes it.
    EXPECT_GE(*onset, 1.0);
    EXPECT_LE(*onset, 1.0 + 1.0 / 60 + 0.005);
    auto f = test_support::fundamental(sound, *onset + 0.03, 0.15, 100, 2000);
    ASSERT_TRUE(f);
    EXPECT_NEAR(*f / (2 * kMarimbaHz), 1.0, 0.03);
}

TEST(EndToEnd, SameRunGivesTheSameRecording) {
    TempDir dir;
    std::string a = dir.path + "/a.wav", b = dir.path + "/b.wav";
    std::string common = "--headless --frames 90 --seed 1 --assets " + std::string(testDataDir()) +
                         " --data-dir " + dir.path + " --script " + std::string(testDataDir()) +
                         "/tap.script --record ";
    ASSERT_EQ(run(common + a).status, 0);
    ASSERT_EQ(run(common + b).status, 0);
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::stringstream sa, sb;
    sa << fa.rdbuf();
    sb << fb.rdbuf();
    EXPECT_GT(sa.str().size(), 1000u);
    EXPECT_TRUE(sa.str() == sb.str());
}

TEST(EndToEnd, WrongOptionsAndBadScriptsGetAClearMessageAndStatusTwo) {
    TempDir dir;
    std::string bad = dir.path + "/bad.script";
    std::ofstream(bad) << "0.5 tap 10 10\n1.0 poke 3 4\n";
    struct Case {
        std::string args, message;
    };
    for (const Case& c : {Case{"--frobnicate", "unknown option \"--frobnicate\""},
                          Case{"--frames zero", "--frames needs a positive whole number"},
                          Case{"--scene 7", "--scene takes 0, 1 or NoGame"},
                          Case{"--level", "--level needs a whole number"},
                          Case{"--size 508x286", "smaller than the smallest window, 509x286 "
                                                 "(or 286x509 upright)"},
                          Case{"--size 509x285", "smaller than the smallest window"},
                          Case{"--size 285x509", "smaller than the smallest window"},
                          Case{"--size 320x200", "smaller than the smallest window"},
                          Case{"--log loud", "--log takes player or debug, not \"loud\""},
                          Case{"--headless --script " + bad, "line 2: unknown action \"poke\""},
                          Case{"--headless --frames 1 --script " + dir.path,
                               "cannot open " + dir.path + ": it is a directory"},
                          Case{"--headless --frames 1 --script " + dir.path + "/absent.script",
                               "cannot open " + dir.path + "/absent.script"},
                          // A device without end is refused at the bound, not read until memory
                          // runs out.
                          Case{"--headless --frames 1 --script /dev/zero",
                               "/dev/zero is larger than 16 MiB"}}) {
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_THAT(r.output, ::testing::HasSubstr(c.message)) << c.args;
    }
    Outcome help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.output, ::testing::HasSubstr("--screenshot-every K DIR"));
    for (const char* listed : {"the smallest is 509x286", "--log player|debug", "ECHOBAND_LOG",
                               "ECHOBAND_CACHE_DIR", "128 MiB"})
        EXPECT_THAT(help.output, ::testing::HasSubstr(listed));
}

TEST(EndToEnd, TheSmallestWindowStartsInBothDirections) {
    for (const char* size : {"509x286", "286x509"}) {
        TempDir dir;
        Outcome r = run(std::string("--headless --frames 2 --size ") + size + " --data-dir " +
                        dir.path);
        EXPECT_EQ(r.status, 0) << size << ": " << r.output;
    }
}

// By default a player sees no developer trace; the debug level shows it.
TEST(EndToEnd, TheDebugTraceNeedsTheDebugLevel) {
    TempDir dir;
    const std::string freePlay =
        "--headless --frames 10 --scene NoGame --instruments 0 --data-dir " + dir.path;
    const std::string widthLine = " => ";  // free play's width line
    EXPECT_THAT(run(freePlay, "ECHOBAND_LOG=debug").output, ::testing::HasSubstr(widthLine));
    EXPECT_THAT(run(freePlay + " --log debug", "ECHOBAND_LOG=player").output,
                ::testing::HasSubstr(widthLine));
    Outcome player = run(freePlay, "ECHOBAND_LOG=player");
    EXPECT_EQ(player.status, 0);
    EXPECT_THAT(player.output, ::testing::Not(::testing::HasSubstr(widthLine)));
    EXPECT_THAT(run(freePlay + " --log player").output,
                ::testing::Not(::testing::HasSubstr(widthLine)));
    Outcome wrong = run(freePlay, "ECHOBAND_LOG=loud");
    EXPECT_EQ(wrong.status, 0);
    EXPECT_THAT(wrong.output, ::testing::HasSubstr("ECHOBAND_LOG=loud is not player or debug"));
}

// A screenshot that cannot be written (a full disk) is reported with status 1, as --dump-ui is.
TEST(EndToEnd, AScreenshotThatCannotBeWrittenIsReportedAndFails) {
    TempDir dir;
    Outcome r = run("--headless --frames 2 --data-dir " + dir.path + " --screenshot /dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.output, ::testing::HasSubstr("cannot save screenshot /dev/full: No space left"));
}

TEST(EndToEnd, PrintSaveShowsTheRecordOrFailsClearly) {
    TempDir dir;
    Assets::Scripts::Utils::PlayerProgress p = Assets::Scripts::Utils::firstRunProgress();
    p.LevelsStars.Set(0, 3);
    std::string file = dir.path + "/sav.sav";
    ASSERT_TRUE(Assets::Scripts::Utils::writeSaveFile(file, p, nullptr));
    Outcome ok = run("--print-save " + file);
    EXPECT_EQ(ok.status, 0);
    EXPECT_THAT(ok.output, ::testing::HasSubstr("\"LevelsStars\":[3]"));
    std::ofstream(dir.path + "/junk") << "not a save";
    Outcome bad = run("--print-save " + dir.path + "/junk");
    EXPECT_EQ(bad.status, 1);
}

}  // namespace

namespace {

// The clip each of the first three levels plays, at its note 0: level L uses template (1 + L)
// mod 8.
double baseHz(int level) {
    switch (level) {
        case 1:
            return 523.25;  // xylophone, C5
        case 2:
            return 261.63;  // vibes, C4
        default:
            return 261.63;  // guitar, C4
    }
}

TEST(EndToEnd, AutoplayWinsThreeLevelsSavesTheirRanksAndRecordsTheVersesNotes) {
    TempDir dir;
    std::string wav = dir.path + "/play.wav";
    Outcome r = run("--no-draw --autoplay --scene 1 --level 1 --seed 1 --frames 2100 --data-dir " +
                    dir.path + " --record " + wav);
    ASSERT_EQ(r.status, 0) << r.output;
    for (int level : {1, 2, 3})
        EXPECT_THAT(r.output,
                    ::testing::ContainsRegex("won level " + std::to_string(level) + " rank [1-3]"));
    auto save = Assets::Scripts::Utils::loadSaveFile(dir.path + "/sav.sav");
    ASSERT_EQ(save.outcome, Assets::Scripts::Utils::LoadOutcome::Loaded) << save.error;
    auto stars = save.progress.LevelsStars.items();
    ASSERT_GE(stars.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(stars[i], 1);
        EXPECT_LE(stars[i], 3);
    }

    // The demonstration of level L starting at S sounds note j of the phrase at S + 2.2 + j x
    // interval.
    auto sound = test_support::readSound(wav);
    std::regex starts("level (\\d+) starts at ([0-9.]+) s"),
        phrase("level ([0-9]+) pad 0 phrase([ 0-9]+)");
    std::map<int, double> startAt;
    std::map<int, std::vector<int>> notes;
    for (std::sregex_iterator it(r.output.begin(), r.output.end(), starts), e; it != e; ++it)
        startAt[std::stoi((*it)[1])] = std::stod((*it)[2]);
    for (std::sregex_iterator it(r.output.begin(), r.output.end(), phrase), e; it != e; ++it) {
        std::istringstream ns((*it)[2].str());
        int n;
        while (ns >> n) notes[std::stoi((*it)[1])].push_back(n);
    }
    for (int level : {1, 2, 3}) {
        ASSERT_TRUE(startAt.count(level) && notes.count(level))
            << "level " << level << ": " << startAt.size() << " starts, " << notes.size()
            << " phrases";
        double interval = 1.0 - ((level - 1) % 16) / 24.0;
        for (size_t j = 0; j < notes[level].size(); ++j) {
            double at = startAt[level] + 2.2 + j * interval;
            auto f = test_support::fundamental(sound, at + 0.04, 0.15, 100, 3000);
            ASSERT_TRUE(f) << "level " << level << " note " << j << " at " << at;
            double want = baseHz(level) * std::pow(2.0, notes[level][j] / 12.0);
            EXPECT_NEAR(12 * std::log2(*f / want), 0, 0.3) << "level " << level << " note " << j;
        }
    }
}

}  // namespace

TEST(EndToEnd, UiDumpListsControlsInCanvasUnitsAndATapAtItsCentreClicksIt) {
    TempDir dir;
    // A square window: the canvas grows upwards to 1920 x 1920, so canvas and pixels differ.
    std::string dump = dir.path + "/ui.json", wav = dir.path + "/tap.wav";
    Outcome r = run("--headless --frames 2 --size 800x800 --assets " + std::string(testDataDir()) +
                    " --data-dir " + dir.path + " --dump-ui " + dump);
    ASSERT_EQ(r.status, 0) << r.output;
    auto controls = e2e::readUiDump(dump);
    auto button = e2e::findControl(controls, "AudioPlayer.Play");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->path, "Canvas/Button");
    EXPECT_TRUE(button->interactable);
    EXPECT_EQ(button->rect, (std::array<float, 4>{760, 810, 400, 300}));

    std::string script = dir.path + "/tap.script";
    std::ofstream(script) << "0.5 tap " << button->centre() << "\n";
    r = run("--headless --frames 60 --size 800x800 --assets " + std::string(testDataDir()) +
            " --data-dir " + dir.path + " --script " + script + " --record " + wav);
    ASSERT_EQ(r.status, 0) << r.output;
    auto onset = test_support::onsetTime(test_support::readSound(wav), 0, 0.05);
    ASSERT_TRUE(onset);
    EXPECT_NEAR(*onset, 0.5, 0.05);
}

TEST(EndToEnd, NoDrawRunsTheGameLogicWithoutAWindowAndStatsTimeEachPressToItsSound) {
    TempDir dir;
    Outcome r =
        run("--no-draw --autoplay --scene 1 --level 1 --seed 1 --frames 1200 --stats "
            "--data-dir " +
            dir.path);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, ::testing::HasSubstr("frames: 1200 in"));
    EXPECT_THAT(r.output, ::testing::ContainsRegex("touch to sound: [1-9][0-9]* presses"));
    // The bot won level 1 as it does with drawing.
    EXPECT_THAT(r.output, ::testing::ContainsRegex("won level 1 rank [1-3]"));
    auto save = Assets::Scripts::Utils::loadSaveFile(dir.path + "/sav.sav");
    ASSERT_EQ(save.outcome, Assets::Scripts::Utils::LoadOutcome::Loaded) << save.error;
    EXPECT_GE(save.progress.LevelsStars[0], 1);

    Outcome bad = run("--no-draw --screenshot " + dir.path + "/x.png");
    EXPECT_EQ(bad.status, 2);
    EXPECT_THAT(bad.output, ::testing::HasSubstr("--no-draw draws nothing"));
}

// How many colours a PNG shows, sampling every fourth pixel of every fourth row; -1 when it cannot
// be read. A frame drawn empty is one colour, the clear colour.
int colourCount(const std::string& png) {
    SDL_Surface* s = IMG_Load(png.c_str());
    if (!s) return -1;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    std::set<uint32_t> seen;
    for (int y = 0; y < rgb->h; y += 4)
        for (int x = 0; x < rgb->w; x += 4) {
            auto* px = static_cast<uint8_t*>(rgb->pixels) + y * rgb->pitch + x * 4;
            seen.insert(uint32_t{px[0]} << 16 | uint32_t{px[1]} << 8 | px[2]);
        }
    SDL_FreeSurface(rgb);
    return static_cast<int>(seen.size());
}

std::string fileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The first frame of each start scene is its picture, and --stats times a real drawing of it.
// Free play without instruments, or with a row that has no running lights (xylophone, marimba
// and vibes), stands still, so its first frame is the picture of every later one: a row built a
// few frames late, or placed a frame late, shows as a difference. A row of instruments is in the
// first frame: it differs from free play without one.
TEST(EndToEnd, TheFirstFrameOfEveryStartSceneIsDrawn) {
    struct Case {
        std::string scene;
        bool stillFromTheStart;
    };
    std::string emptyFreePlay;  // the first frame of free play without instruments
    for (const Case& c : {Case{"0", false}, Case{"1", false}, Case{"NoGame", true},
                          Case{"NoGame --instruments 2,1,3", true},
                          Case{"NoGame --instruments 0,1,2,3,4,5,6,7", false}}) {
        SCOPED_TRACE("--scene " + c.scene);
        TempDir dir;
        const std::string args = "--headless --seed 1 --stats --scene " + c.scene +
                                 " --data-dir " + dir.path + " --screenshot " + dir.path;
        Outcome first = run(args + "/first.png --frames 1");
        ASSERT_EQ(first.status, 0) << first.output;
        EXPECT_GT(colourCount(dir.path + "/first.png"), 50);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(first.output, m,
                                      std::regex("first frame drawn in ([0-9.]+) ms")))
            << first.output;
        EXPECT_GT(std::stod(m[1]), 0.0);
        if (c.scene == "NoGame") emptyFreePlay = fileBytes(dir.path + "/first.png");
        if (c.scene.find("--instruments") != std::string::npos) {
            ASSERT_FALSE(emptyFreePlay.empty());
            EXPECT_FALSE(fileBytes(dir.path + "/first.png") == emptyFreePlay);
        }
        if (c.stillFromTheStart) {
            ASSERT_EQ(run(args + "/later.png --frames 30").status, 0);
            EXPECT_TRUE(fileBytes(dir.path + "/first.png") == fileBytes(dir.path + "/later.png"));
        }
    }
}

// Sound and image libraries are loaded when first needed: a headless start whose art is in the
// raster cache maps neither, and a run that records and takes a screenshot loads both.
TEST(EndToEnd, AWarmHeadlessStartLoadsNeitherTheSoundNorTheImageLibrary) {
    TempDir dir;
    const std::string cache = "ECHOBAND_CACHE_DIR=" + dir.path + "/cache";
    const std::string args = "--headless --frames 2 --data-dir " + dir.path;
    ASSERT_EQ(run(args, cache).status, 0);  // the first start fills the raster cache
    Outcome warm = run(args, cache + " LD_DEBUG=files");
    ASSERT_EQ(warm.status, 0) << warm.output;
    EXPECT_THAT(warm.output, ::testing::HasSubstr("file=libSDL2_ttf"));  // the check can see
    EXPECT_THAT(warm.output, ::testing::Not(::testing::HasSubstr("file=libopenal")));
    EXPECT_THAT(warm.output, ::testing::Not(::testing::HasSubstr("file=libSDL2_image")));

    Outcome both =
        run(args + " --record " + dir.path + "/a.wav --screenshot " + dir.path + "/a.png",
            cache + " LD_DEBUG=files");
    ASSERT_EQ(both.status, 0) << both.output;
    EXPECT_THAT(both.output, ::testing::HasSubstr("file=libopenal"));
    EXPECT_THAT(both.output, ::testing::HasSubstr("file=libSDL2_image"));
    EXPECT_GT(std::filesystem::file_size(dir.path + "/a.wav"), 44u);
    EXPECT_GT(std::filesystem::file_size(dir.path + "/a.png"), 1000u);
}

// A first start at the size the build rasterised the menu for reads its backdrop from the rasters
// shipped with the game, as from a copy of the same art; at another size, or with the backdrop
// edited, it rasterises it into the cache as before. The cache's entries name their art file.
TEST(EndToEnd, AFirstStartReadsTheShippedRastersOfItsSize) {
    TempDir dir;
    namespace fs = std::filesystem;
    const fs::path copy = fs::path(dir.path) / "assets", edited = fs::path(dir.path) / "edited";
    fs::copy(platform::buildAssetDir(), copy, fs::copy_options::recursive);
    fs::copy(platform::buildAssetDir(), edited, fs::copy_options::recursive);
    std::ofstream(edited / "art" / "bg_menu.svg", std::ios::app) << "<!-- edited -->\n";
    struct Case {
        const char* what;
        std::string args;
        bool rasterised;
    };
    const Case cases[] = {
        {"the shipped size", "", false},
        {"a copy of the same art", "--assets " + copy.string(), false},
        {"another size", "--size 1000x600", true},
        {"the backdrop edited", "--assets " + edited.string(), true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string cache = dir.path + "/cache" + std::to_string(++n);
        Outcome r = run("--headless --frames 1 --data-dir " + dir.path + "/data " + c.args,
                        "ECHOBAND_CACHE_DIR=" + cache);
        ASSERT_EQ(r.status, 0) << r.output;
        bool backdrop = false;
        std::error_code ec;
        for (fs::directory_iterator it(cache + "/rasters", ec), end; !ec && it != end;
             it.increment(ec))
            backdrop = backdrop ||
                       fileBytes(it->path().string()).find("/bg_menu.svg|") != std::string::npos;
        EXPECT_EQ(backdrop, c.rasterised);
    }
}

// The speakers' period is the game's default, and any OpenAL Soft file of the user's wins over it:
// ~/.alsoftrc, $XDG_CONFIG_HOME/alsoft.conf, a system folder of XDG_CONFIG_DIRS, ALSOFT_CONF. The
// null driver's period, at 44.1 kHz, is what the settings asked (each a multiple of 4, which
// OpenAL Soft rounds to, and a whole number of periods a second).
TEST(EndToEnd, TheSpeakersPeriodIsTheGamesUnlessTheUsersOwnOpenAlSettingsSayOtherwise) {
    struct Case {
        const char* where;  // the user's file, under the test's folder; empty: none
        const char* text;
        const char* period;
    };
    const Case cases[] = {
        {"", "", "period 256 frames"},
        {"home/.alsoftrc", "[general]\nperiod_size = 420\n", "period 420 frames"},
        {"config/alsoft.conf", "period_size = 900\n", "period 900 frames"},
        {"xdg/alsoft.conf", "[general]\nperiod_size = 588\n", "period 588 frames"},
        {"own.conf", "period_size = 700\n", "period 700 frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        TempDir dir;
        for (const char* sub : {"/home", "/config", "/xdg", "/tmp"})
            std::filesystem::create_directories(dir.path + sub);
        if (*c.where) std::ofstream(dir.path + "/" + c.where) << c.text;
        const std::string own = std::string(c.where) == "own.conf" ? dir.path + "/own.conf" : "";
        const std::string env = "HOME=" + dir.path + "/home XDG_CONFIG_HOME=" + dir.path +
                                "/config XDG_CONFIG_DIRS=" + dir.path + "/xdg ALSOFT_CONF=" + own +
                                " TMPDIR=" + dir.path + "/tmp";
        Outcome r = run("--frames 3 --stats --data-dir " + dir.path + "/data", env);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_THAT(r.output, ::testing::HasSubstr("sound: OpenAL Soft speakers, 44100 Hz, " +
                                                   std::string(c.period)));
        // The game's settings file is gone once the device is open.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path + "/tmp"));
        // Where the system grants it, the sound threads start at real-time priority.
        EXPECT_THAT(r.output, ::testing::ContainsRegex("sound: (the sound threads start at "
                                                       "real-time|no real-time priority granted)"));
    }

    // OpenAL Soft's own switch for a real-time mixer, off in the user's file, keeps them normal.
    TempDir dir;
    std::filesystem::create_directories(dir.path + "/home");
    std::ofstream(dir.path + "/home/.alsoftrc") << "[general]\nrt-prio = 0\n";
    Outcome r = run("--frames 3 --data-dir " + dir.path + "/data",
                    "HOME=" + dir.path + "/home XDG_CONFIG_HOME=" + dir.path + "/config");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, ::testing::HasSubstr("sound threads keep the normal priority"));
}

namespace {

// The reset control of the menu works on every visit, not only the first.
TEST(EndToEnd, MenuLevelMenuResetLeavesTheEmptyRecord) {
    TempDir dir;
    const std::string menuDump = dir.path + "/menu.json", levelDump = dir.path + "/level.json";
    ASSERT_EQ(
        run("--no-draw --frames 2 --data-dir " + dir.path + "/a --dump-ui " + menuDump).status, 0);
    ASSERT_EQ(
        run("--no-draw --frames 2 --scene 1 --data-dir " + dir.path + "/b --dump-ui " + levelDump)
            .status,
        0);
    auto menu = e2e::readUiDump(menuDump), level = e2e::readUiDump(levelDump);
    auto play = e2e::findControl(menu, "MainMenuController.PlayNext");
    auto back = e2e::findControl(level, "PausePanel.OpenOrLeave");
    auto reset = e2e::findControl(menu, "MenuDialogs.AskReset");
    auto yes = e2e::findControl(menu, "MenuDialogs.ConfirmReset");
    ASSERT_TRUE(play && back && reset && yes);
    // The level's corner control pauses; the pause panel's Menu leaves.
    const std::string script = dir.path + "/visit.script";
    std::ofstream(script) << "0.5 tap " << back->centre() << "\n";
    const Outcome paused = run("--headless --frames 40 --scene 1 --data-dir " + dir.path +
                               "/b --script " + script + " --dump-ui " + levelDump);
    ASSERT_EQ(paused.status, 0) << paused.output;
    auto leave = e2e::findControl(e2e::readUiDump(levelDump), "LevelBuilder.MainMenu");
    ASSERT_TRUE(leave);
    std::ofstream(script) << "0.3 tap " << play->centre() << "\n1.5 tap " << back->centre()
                          << "\n1.8 tap " << leave->centre() << "\n2.5 tap " << reset->centre()
                          << "\n3.5 tap " << yes->centre() << "\n";
    const std::string data = dir.path + "/data";
    Outcome r = run("--no-draw --frames 260 --seed 1 --data-dir " + data + " --script " + script);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(fs::file_size(data + "/sav.sav"), 444u) << r.output;
    EXPECT_THAT(r.output, ::testing::Not(::testing::HasSubstr("is gone")));

    // Started in the level, the store is the program's own; the menu's copy removes itself.
    std::ofstream(script) << "1.0 tap " << back->centre() << "\n1.3 tap " << leave->centre()
                          << "\n2.5 tap " << reset->centre() << "\n3.5 tap " << yes->centre()
                          << "\n";
    const std::string fromLevel = dir.path + "/level-first";
    r = run("--no-draw --frames 260 --seed 1 --scene 1 --data-dir " + fromLevel + " --script " +
            script);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(fs::file_size(fromLevel + "/sav.sav"), 444u) << r.output;
}

}  // namespace

namespace {

// Broken art stops the start as broken JSON does, naming the file and what is wrong. Art with no
// size of its own never reaches the rasteriser (which leaked what it parsed of it, a leak the
// sanitizer build reports at exit).
TEST(EndToEnd, ACutSvgOrBrokenJsonRefusesToStart) {
    struct Case {
        const char* file;
        size_t keep;          // bytes kept of the file
        const char* content;  // or, when not null, what the file holds instead
        const char* message;
    };
    for (Case c :
         {Case{"art/piano_key.svg", 300, nullptr, "art/piano_key.svg is not a complete SVG"},
          Case{"art/btn_wide.svg", 0, "<svg><g/></svg>",
               "art/btn_wide.svg is not a complete SVG: the <svg> element gives no size"},
          Case{"scenes/menu.json", 200, nullptr,
               "scenes/menu.json: not valid JSON: parse error at line"}}) {
        TempDir dir;
        const std::string assets = dir.path + "/assets";
        fs::copy(platform::buildAssetDir(), assets, fs::copy_options::recursive);
        if (c.content)
            std::ofstream(assets + "/" + c.file, std::ios::trunc) << c.content;
        else
            fs::resize_file(assets + "/" + c.file, c.keep);
        Outcome r =
            run("--headless --frames 2 --assets " + assets + " --data-dir " + dir.path + "/d");
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_THAT(r.output, ::testing::HasSubstr("broken game data"));
        EXPECT_THAT(r.output, ::testing::HasSubstr(c.message)) << r.output;
    }
}

}  // namespace
