#pragma once
// The program's options. A wrong option gets a clear message and exit status 2.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace echoband {

// The smallest window the game draws every text readably in (at least 9 pixels tall): its
// smallest texts are 34 canvas units on a 1920 x 1080 canvas, so the longer side needs 509
// pixels and the shorter 286 (portrait the other way round).
constexpr int kSmallestWindowLong = 509;
constexpr int kSmallestWindowShort = 286;
// "509x286 (or 286x509 upright)", for messages and the help.
std::string smallestWindowText();
// Whether a window of w x h pixels is at least the smallest supported one.
bool windowBigEnough(int w, int h);

struct Options {
    std::string dataDir;
    std::string assetDir;  // empty: the game's own assets
    std::string scene;     // "0", "1" or "NoGame"; empty: the menu
    std::optional<int> level;
    std::vector<int> instruments;  // free play's instrument ids, opened through a loader
    bool headless = false;
    std::optional<long> frames;
    std::optional<uint32_t> seed;
    std::string screenshot;
    int screenshotEvery = 0;
    std::string screenshotDir;
    std::string record;
    std::string script;
    bool autoplay = false;
    bool stats = false;   // print frame rate, sound period and touch-to-sound time at the end
    bool noDraw = false;  // no window and no drawing: the game logic at full speed
    std::string printSave;
    std::string dumpUi;  // after the last frame: the controls and texts on screen, as JSON
    int width = 1280, height = 720;
    std::string lang;      // --lang: a language code; empty: the stored choice, else the system's
    std::string logLevel;  // --log: "player" or "debug"; empty: $ECHOBAND_LOG, else player
    bool fullScreen = false;   // --fullscreen: start in full screen (remembered for later runs)
    std::string ads = "none";  // the ad network: "none" or "stand-in"
    float adLoadSeconds = 1;   // how long the stand-in network's loads take
    bool adLoadFail = false;   // the stand-in network's loads fail
    bool help = false;
    bool version = false;
};

// The most instrument ids --instruments takes: far more than the picker's slots, and a row the
// free-play builder sizes without a care.
inline constexpr size_t kMostInstruments = 64;

// Parses argv; on a wrong option returns nullopt and sets *error.
std::optional<Options> parseCommandLine(int argc, char** argv, std::string* error);
const char* usageText();
// "echoband 0.1" and the like.
std::string versionText();

}  // namespace echoband
