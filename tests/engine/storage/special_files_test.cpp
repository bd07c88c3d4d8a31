// Files of the data folder that are not what the game wrote: other programs' temporaries are left
// alone, pipes and devices are refused without blocking, and every read is bounded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/storage/files.h"
#include "engine/core/log.h"
#include "engine/storage/preferences.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct Folder {
    Folder() : path(platform::makeTempDir("echoband-special-")) {}
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string path;
};

TEST(StaleTemporaries, OnlyTheGamesOwnTemporariesOfEndedRunsAreRemoved) {
    Folder dir;
    const std::string running = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool removed;
    };
    // 999999999 is above any process id the system hands out: that run has ended.
    for (const Case& c : {Case{"sav.sav.tmp.999999999-aB3dE9", true},
                          Case{"prefs.json.tmp.999999999-Qw12Er", true},
                          Case{"sav.sav.tmp", true},
                          Case{"sav.sav.tmp." + running + "-aB3dE9", false},
                          Case{"notes.tmp", false},
                          Case{"thesis.tex.tmp.999999999-aB3dE9", false},
                          Case{"report.tmp.999999999-x", false},
                          Case{"sav.sav.tmp.999999999-short", false},
                          Case{"sav.sav", false}}) {
#ifdef ECHOBAND_UNDER_NODE
        // Under node no other process can be asked about, so no run is known to have ended.
        if (c.removed && c.name.find(".tmp.") != std::string::npos) continue;
#endif
        std::ofstream(dir.path + "/" + c.name) << "work";
        platform::removeStaleTemporaries(dir.path);
        EXPECT_EQ(!fs::exists(dir.path + "/" + c.name), c.removed) << c.name;
    }
}

TEST(BoundedReads, AFileOrDeviceOverTheBoundIsRefusedWithTheReason) {
    Folder dir;
    std::string error;
    std::ofstream(dir.path + "/big") << std::string(5000, 'x');
    EXPECT_FALSE(platform::readFile(dir.path + "/big", 4096, &error));
    EXPECT_THAT(error, HasSubstr("is larger than 4096 bytes"));
    EXPECT_TRUE(platform::readFile(dir.path + "/big", 5000, &error));
#ifndef ECHOBAND_UNDER_NODE
    // A device is no regular file; read as a named input it still stops at the bound.
    EXPECT_FALSE(platform::readFile("/dev/zero", 1 << 20, &error));
    EXPECT_THAT(error, HasSubstr("not a regular file"));
    EXPECT_FALSE(platform::readFile("/dev/zero", 1 << 20, &error, false));
    EXPECT_THAT(error, HasSubstr("larger than 1 MiB"));
#endif
}

#ifndef ECHOBAND_UNDER_NODE
// Runs f in a child that is stopped after five seconds; true when f returned in time.
template <class F>
bool returnsInTime(F f) {
    pid_t child = ::fork();
    if (child == 0) {
        ::alarm(5);
        f();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SpecialFiles, APipeAtThePreferencesOrBehindALinkIsRefusedWithoutBlocking) {
    for (bool viaLink : {false, true}) {
        Folder dir;
        const std::string prefs = dir.path + "/prefs.json";
        const std::string pipe = viaLink ? dir.path + "/elsewhere" : prefs;
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        if (viaLink) fs::create_symlink(pipe, prefs);
        std::vector<std::string> lines;
        auto old = platform::setLogSink([&](std::string_view l) { lines.emplace_back(l); });
        EXPECT_TRUE(returnsInTime([&] {
            platform::Preferences p(prefs);
            if (p.getInt("LevelNumber", 7) != 7) ::_exit(3);
        })) << (viaLink ? "a link to a pipe" : "a pipe");
        EXPECT_FALSE(platform::readFile(prefs, 1 << 20));
        platform::setLogSink(old);
    }
}
#endif

}  // namespace
