/*
 * Turns argv into an Options value and supplies the texts that go with it: the help, the version
 * and the smallest window size. parseCommandLine walks the arguments once from left to right,
 * stops at the first wrong one with a message, and afterwards checks the rules that span several
 * options. Numeric values go through number, which accepts a text only as a whole. Nothing is
 * printed or carried out here: even --help and --version are just recorded for the caller.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace echoband {

// Built from the constants, so the message for a refused --size follows a change to them.
std::string smallestWindowText() {
    return std::to_string(kSmallestWindowLong) + "x" + std::to_string(kSmallestWindowShort) +
           " (or " + std::to_string(kSmallestWindowShort) + "x" +
           std::to_string(kSmallestWindowLong) + " upright)";
}

// Longer side is compared with longer and shorter with shorter, so orientation does not matter:
// 300x600 passes, while 500x500 fails because 500 is below 509.
bool windowBigEnough(int w, int h) {
    return std::max(w, h) >= kSmallestWindowLong && std::min(w, h) >= kSmallestWindowShort;
}

// Ends with a newline, so it can be printed as it is.
std::string versionText() {
    return std::string("echoband ") + ECHOBAND_VERSION + "\n";
}

// The figures in this text are written by hand: the smallest window, the 64 ids, the 16384 pixel
// limit and the defaults. A change to the constants or to Options has to be repeated here. Line
// breaks and spaces in the raw string are output exactly as typed.
const char* usageText() {
    return R"(Usage: echoband [options]

Echo Band: listen to the verse, then play it back on the instruments.

Options:
  --data-dir DIR            where the save file and preferences live
                            (default: $ECHOBAND_DATA_DIR, else $XDG_DATA_HOME/echoband,
                            else ~/.local/share/echoband)
  --scene 0|1|NoGame        start in the menu (0), the level (1) or free play (NoGame)
  --level L                 the level to play when starting in the level scene (1 or more;
                            a level above 999 plays level 999)
  --instruments I,J,...     with --scene NoGame: open free play with these instrument ids,
                            as the menu's picker does (ids count from 0; at most 64 ids)
  --headless                no window and no sound card (offscreen video)
  --frames N                run N frames at a fixed 1/60 s, then quit
  --seed S                  seed of the random verse (a whole number)
  --screenshot FILE.png     save a screenshot after the last frame
  --screenshot-every K DIR  save a screenshot every K frames into DIR
  --record FILE.wav         record what the game sounds, frame by frame; paused frames are
                            silence in their place, so N frames last N / 60 s
  --script FILE             timed pointer actions, one per line: T down|move|up|tap [P] X Y
                            (T in seconds, P the finger, 0 to 9, 0 when left out, so two
                            fingers play a chord; X and Y in canvas units from the lower left),
                            T hover X Y (the mouse with no button down), T back (Escape),
                            or T key NAME [repeat] (a key by its place: q ... ], a ... \,
                            z ... /, tab, shift+tab, space, enter, up, down, left, right;
                            repeat is what a held key sends)
  --autoplay                a bot plays every phrase after each demonstration and goes on
  --no-draw                 no window and no drawing: run the game logic at full speed
                            (needs --frames; with --autoplay, --script; implies --headless)
  --stats                   at the end, print the start's steps and their times, frames per
                            second, the sound device and its period, and the time from each
                            press to the sound it starts
  --size WxH                window size in pixels, up to 16384x16384 (default 1280x720);
                            the smallest is 509x286, or 286x509 upright, where every text is
                            still 9 pixels tall
  --assets DIR              use the scenes, templates and art in DIR (for tests)
  --print-save FILE         print the progress record in FILE as JSON and exit
  --dump-ui FILE.json       after the last frame, write every active object with a button
                            or a text (path, rectangle in canvas units, text, click calls)
                            and each instrument's case (its rectangle and scale), and each
                            block slider (where a finger takes it, its blocks, how many lit)
  --ads none|stand-in       the ad network: none (the default: no ads are shown) or a stand-in
                            that draws test ads, for tests and demonstrations
  --ad-load SECONDS|fail    with --ads stand-in: its loads complete after SECONDS (0 to 3600,
                            default 1) or fail
  --fullscreen              start in full screen (F11 switches; the choice is remembered)
  --lang de|en|es|fr|pt_BR|ru
                            the language of the game's texts for this run (default: the one
                            chosen in the menu, else LANGUAGE, LC_ALL, LC_MESSAGES or LANG;
                            an unknown one says so and plays in English)
  --log player|debug        what the log on stderr shows: what a player needs, each line once
                            (player, the default), or also the developer's trace (debug)
  -h, --help                this text
  --version                 the program's version
Options that take a value accept --opt=value as well as --opt value.

Keys:
  Escape (back key)         in a level: pause, with Resume and Menu; in the menu: close what
                            is open, else ask before quitting; in free play: back to the menu
  F11                       full screen on or off
  Q W E R T Y U I O P [ ]   in a level and in free play: the framed instrument's notes, left
  A S D F G H J K L ; ' \   to right, on from the row above (the keys at these places on any
  Z X C V B N M , . /       layout); a held key plays once
  Tab, Shift+Tab            the frame to the next or the previous instrument (in the menu and
                            the picker: the next or the previous control)
  Space                     in a level: play the demonstration again
  Arrow keys, Enter         move the frame between the controls, and press the framed one

Environment:
  ECHOBAND_DATA_DIR         the data directory, when --data-dir is not given
  XDG_DATA_HOME             the data directory is $XDG_DATA_HOME/echoband (an absolute path;
                            a relative one is ignored)
  ECHOBAND_LOG              the log level when --log is not given: player or debug
  LANGUAGE, LC_ALL, LC_MESSAGES, LANG
                            the language, until one is chosen in the menu or with --lang
  ECHOBAND_CACHE_DIR        the raster cache is $ECHOBAND_CACHE_DIR/rasters (default:
                            $XDG_CACHE_HOME/echoband/rasters, else ~/.cache/echoband/rasters)

Raster cache: the art drawn at each size is kept (up to 128 MiB) so that later starts are
quick. Move it with ECHOBAND_CACHE_DIR; clear it by deleting the folder (it is made again).
)";
}

namespace {

// Reads all of s as one number, or returns false. Callers rely on leftovers being refused: "12x"
// is not 12, and an empty text is no number.
template <class T>
bool number(const char* s, T& out) {
    // Both branches compare where reading stopped with this end, which is how trailing characters
    // are caught.
    const char* end = s + std::strlen(s);
    if constexpr (std::is_floating_point_v<T>) {
        // strtod, since the browser build's libc++ has no floating-point from_chars. What
        // from_chars would refuse is refused here too: a leading space or plus, hex forms.
        if (*s == '\0' || *s == ' ' || *s == '\t' || *s == '+' || std::strpbrk(s, "xX"))
            return false;
        char* stop = nullptr;
        // strtod reports a value out of range only through errno and never clears it, so an
        // earlier error would otherwise be taken for this one.
        errno = 0;
        const double v = std::strtod(s, &stop);
        if (stop != end || errno == ERANGE) return false;
        out = static_cast<T>(v);
        return true;
    } else {
        // T sets the accepted range: a value that does not fit gives an error instead of wrapping,
        // and a minus sign is refused when T is unsigned.
        auto [p, ec] = std::from_chars(s, end, out);
        return ec == std::errc() && p == end;
    }
}

}  // namespace

// error must point to a string, since every failure writes to it; on success it is left untouched.
// When an option is repeated, a later plain value replaces the earlier one.
std::optional<Options> parseCommandLine(int argc, char** argv, std::string* error) {
    Options o;
    bool adLoadGiven = false;
    auto fail = [&](const std::string& msg) -> std::optional<Options> {
        *error = msg;
        return std::nullopt;
    };
    // Starts after the program's name. The value helper below also advances i, so an option's
    // separate value is not read again as an option.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // --opt=value: the value rides with the option; it is taken as the option's first value.
        std::optional<std::string> attached;
        // Only names with two dashes are split, so "-h=1" stays whole and ends up as an unknown
        // option. The cut is at the first '=', which lets a value contain more of them.
        if (a.rfind("--", 0) == 0)
            if (auto eq = a.find('='); eq != std::string::npos) {
                attached = a.substr(eq + 1);
                a.resize(eq);
            }
        // Hands out the current option's next value: the attached one first, then the following
        // arguments, or null when argv has run out. An option with two values calls it twice, so
        // "--screenshot-every=5 shots" gives "5" and then "shots". The pointers lead into argv and
        // stay valid after attached is reset.
        auto value = [&](const char* what) -> const char* {
            (void)what;
            if (attached) {
                // a now holds just the name, so its length plus one for the '=' is where the value
                // starts: for "--level=3" that is 7 + 1 = 8, the "3".
                const char* v = argv[i] + a.size() + 1;
                attached.reset();
                return v;
            }
            if (i + 1 >= argc) return nullptr;
            // The next argument is taken even with a leading dash, so "--level -3" reaches the
            // range check and its own message.
            return argv[++i];
        };
        const bool flag = a == "--help" || a == "-h" || a == "--version" || a == "--headless" ||
                          a == "--autoplay" || a == "--fullscreen" || a == "--no-draw" ||
                          a == "--stats";
        // Without this check "--headless=0" would switch headless on and drop the 0.
        if (flag && attached) return fail(a + " takes no value");
        if (a == "--help" || a == "-h") {
            // Parsing goes on after --help and --version, so a wrong option later in the line
            // still fails.
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--fullscreen") {
            o.fullScreen = true;
        } else if (a == "--no-draw") {
            o.noDraw = true;
            // Set here so that later code can test headless alone to know there is no window.
            o.headless = true;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--data-dir" || a == "--scene" || a == "--screenshot" || a == "--record" ||
                   a == "--script" || a == "--print-save" || a == "--assets" || a == "--dump-ui" ||
                   a == "--log" || a == "--lang") {
            const char* v = value(a.c_str());
            // An empty value, as in "--data-dir=", is refused too, because an empty string in
            // Options means that the option was not given.
            if (!v || !*v) return fail(a + " needs a value");
            // The last else of this chain stands for --print-save. A name added to the condition
            // above needs its own branch here, or its value would land in printSave.
            if (a == "--data-dir")
                o.dataDir = v;
            else if (a == "--scene") {
                o.scene = v;
                if (o.scene != "0" && o.scene != "1" && o.scene != "NoGame")
                    return fail("--scene takes 0, 1 or NoGame, not \"" + o.scene + "\"");
            } else if (a == "--screenshot")
                o.screenshot = v;
            else if (a == "--record")
                o.record = v;
            else if (a == "--script")
                o.script = v;
            else if (a == "--assets")
                o.assetDir = v;
            else if (a == "--dump-ui")
                o.dumpUi = v;
            else if (a == "--lang")
                o.lang = v;
            else if (a == "--log") {
                o.logLevel = v;
                if (o.logLevel != "player" && o.logLevel != "debug")
                    return fail("--log takes player or debug, not \"" + o.logLevel + "\"");
            }
            else
                o.printSave = v;
        } else if (a == "--level") {
            const char* v = value("");
            int l = 0;
            if (!v || !number(v, l)) return fail("--level needs a whole number");
            // Only the lower bound is checked here; 1200 is stored as 1200.
            if (l < 1) return fail("--level takes a level number from 1, not " + std::to_string(l));
            o.level = l;
        } else if (a == "--instruments") {
            const char* v = value("");
            std::string list = v ? v : "";
            // A repeated --instruments replaces the earlier list instead of adding to it.
            o.instruments.clear();
            // With "2,0" the pieces start at 0 and 2, and at then becomes 4, past the size of 3,
            // which ends the loop. The <= matters: "2," and an empty list yield an empty piece,
            // which number refuses.
            for (size_t at = 0; v && at <= list.size();) {
                size_t comma = std::min(list.find(',', at), list.size());
                int id = 0;
                if (!number(list.substr(at, comma - at).c_str(), id) || id < 0) {
                    // A null v marks a bad list as well as a missing value, so both get the
                    // message after the loop.
                    v = nullptr;
                    break;
                }
                // Tested before adding, so 64 ids pass and the 65th fails.
                if (o.instruments.size() == kMostInstruments)
                    return fail("--instruments takes at most " + std::to_string(kMostInstruments) +
                                " ids");
                o.instruments.push_back(id);
                at = comma + 1;
            }
            if (!v) return fail("--instruments takes instrument ids like 2,0");
        } else if (a == "--frames") {
            const char* v = value("");
            long n = 0;
            if (!v || !number(v, n) || n < 1) return fail("--frames needs a positive whole number");
            o.frames = n;
        } else if (a == "--seed") {
            const char* v = value("");
            // The unsigned 32-bit type enforces the range the message names: -1 and 4294967296 are
            // both refused.
            uint32_t s = 0;
            if (!v || !number(v, s))
                return fail("--seed needs a whole number from 0 to 4294967295");
            o.seed = s;
        } else if (a == "--screenshot-every") {
            const char* k = value("");
            int n = 0;
            if (!k || !number(k, n) || n < 1)
                return fail("--screenshot-every needs a positive number of frames and a folder");
            const char* dir = value("");
            if (!dir || !*dir)
                return fail("--screenshot-every needs a folder after the number of frames");
            // Stored once both values have proved good, so the interval is never set without a
            // folder.
            o.screenshotEvery = n;
            o.screenshotDir = dir;
        } else if (a == "--ads") {
            const char* v = value("");
            o.ads = v ? v : "";
            if (o.ads != "none" && o.ads != "stand-in")
                return fail("--ads takes none or stand-in, not \"" + o.ads + "\"");
        } else if (a == "--ad-load") {
            const char* v = value("");
            std::string s = v ? v : "";
            // Options cannot show whether its default of 1 second was typed, so this is remembered
            // for the check after the loop.
            adLoadGiven = true;
            // strtod also reads "nan" and "inf"; the two comparisons below turn both away, since
            // nan fails every comparison and inf is above 3600.
            float seconds = 0;
            if (s == "fail")
                o.adLoadFail = true;
            else if (number(s.c_str(), seconds) && seconds >= 0 && seconds <= 3600)
                o.adLoadSeconds = seconds;
            else
                return fail("--ad-load takes a number of seconds (0 to 3600) or fail");
        } else if (a == "--size") {
            const char* v = value("");
            std::string s = v ? v : "";
            // Splits at the first 'x': "1280x720" gives 1280 and 720, while "1280x720x2" leaves
            // "720x2", which number refuses.
            auto x = s.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !number(s.substr(0, x).c_str(), w) ||
                !number(s.substr(x + 1).c_str(), h) || w < 1 || h < 1 || w > 16384 || h > 16384)
                return fail("--size takes WIDTHxHEIGHT in pixels, up to 16384x16384, e.g. 1280x720");
#ifndef __EMSCRIPTEN__
            // The browser's page passes its own size, which a player cannot be refused for.
            if (!windowBigEnough(w, h))
                return fail("--size " + s + " is smaller than the smallest window, " +
                            smallestWindowText() + ", where every text is still readable");
#endif
            o.width = w;
            o.height = h;
        } else {
            // Quotes argv[i] because a has lost any "=value" part. Arguments without dashes come
            // here too, as the program takes no positional ones.
            return fail("unknown option \"" + std::string(argv[i]) + "\"");
        }
    }
    // Rules between options wait until all are read, so their order on the command line does not
    // matter.
    if (!o.instruments.empty() && o.scene != "NoGame")
        return fail("--instruments goes with --scene NoGame");
    if (o.noDraw && (!o.screenshot.empty() || o.screenshotEvery > 0))
        return fail("--no-draw draws nothing to take a screenshot of");
    // A run that draws nothing has no window to close and no display to pace it.
    if (o.noDraw && !o.frames && !o.help && !o.version && o.printSave.empty())
        return fail("--no-draw needs --frames N: nothing else ends a run that draws nothing");
    // ads starts as "none", so --ad-load on its own is refused as well.
    if (adLoadGiven && o.ads != "stand-in") return fail("--ad-load goes with --ads stand-in");
    return o;
}

}  // namespace echoband
