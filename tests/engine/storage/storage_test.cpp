/*
 * Checks preferences, the file helpers beneath them, the choice of the data directory and the
 * seeded random numbers. Each test that touches files works in a temporary directory of its own. A
 * restart is played by ending one Stage's scope and building another over the same directory, so
 * values can only come back through the file. Log lines are caught by swapping the log sink for
 * the time of the step under test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "engine/storage/files.h"
#include "probe.h"

namespace test {
namespace {

namespace fs = std::filesystem;

struct TempDir {
    TempDir() : path(platform::makeTempDir("echoband-storage-")) {
        // With an empty path, names such as path + "/prefs.json" would point at the root of the
        // file system, so the test has to end here.
        if (path.empty()) throw std::runtime_error("cannot create a temporary directory");
    }
    ~TempDir() { fs::remove_all(path); }
    std::string path;
};

StageOptions inDir(const std::string& dir) {
    StageOptions o;
    o.dataDir = dir;
    return o;
}

TEST(PreferenceStore, ValuesSurviveARestart) {
    // Declared before the stages so that it is removed after they are gone.
    TempDir dir;
    {
        Stage s(inDir(dir.path));
        EXPECT_EQ(preferences().getInt("LevelNumber", 1), 1);
        preferences().setInt("LevelNumber", 7);
        preferences().setInt("CurrentPage", 0);
    }
    Stage again(inDir(dir.path));
    EXPECT_EQ(preferences().getInt("LevelNumber", 1), 7);
    // A stored 0 still counts as present, which getInt with a default of 0 could not tell.
    EXPECT_TRUE(preferences().hasKey("CurrentPage"));
    EXPECT_EQ(preferences().getInt("Other", 42), 42);
}

TEST(PreferenceStore, DamagedFilesGiveDefaultsALogLineAndAreKeptAside) {
    // In order: cut off in the middle, no JSON, JSON that is not an object, a value of the wrong
    // type, and an empty file.
    for (const char* damage :
         {"{\"LevelNumber\": ", "not json at all", "[1, 2]", "{\"LevelNumber\": \"seven\"}", ""}) {
        TempDir dir;
        { std::ofstream(dir.path + "/prefs.json") << damage; }
        std::vector<std::string> lines;
        auto old = setLogSink([&](std::string_view l) { lines.emplace_back(l); });
        {
            Stage s(inDir(dir.path));
            EXPECT_EQ(preferences().getInt("LevelNumber", 1), 1) << damage;
            // Saving after the damage must go to a new prefs.json and leave the one set aside
            // alone; the last stage reads this 3 back.
            preferences().setInt("LevelNumber", 3);
        }
        setLogSink(old);
        ASSERT_EQ(lines.size(), 1u) << damage;
        EXPECT_THAT(lines[0], ::testing::HasSubstr("damaged")) << damage;
        EXPECT_TRUE(fs::exists(dir.path + "/prefs.json.damaged")) << damage;
        Stage after(inDir(dir.path));
        EXPECT_EQ(preferences().getInt("LevelNumber", 1), 3) << damage;
    }
}

TEST(PreferenceStore, AFileTooLargeToReadIsKeptAsideAndLogged) {
    TempDir dir;
    {
        std::ofstream f(dir.path + "/prefs.json");
        // 2 MiB of spaces inside the braces keep the JSON valid, so size is the only reason to
        // refuse it.
        f << "{\"LevelNumber\": 7" << std::string(2 << 20, ' ') << "}";
    }
    // Taken before the stage moves the file, to show later that it was kept whole and not cut at
    // the read limit.
    const auto size = fs::file_size(dir.path + "/prefs.json");
    std::vector<std::string> lines;
    auto old = setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    {
        Stage s(inDir(dir.path));
        EXPECT_EQ(preferences().getInt("LevelNumber", 1), 1);
        preferences().setInt("CurrentPage", 2);
    }
    setLogSink(old);
    EXPECT_THAT(lines, ::testing::Contains(::testing::HasSubstr("larger than 1 MiB")));
    ASSERT_TRUE(fs::exists(dir.path + "/prefs.json.damaged"));
    EXPECT_EQ(fs::file_size(dir.path + "/prefs.json.damaged"), size);
}

TEST(PreferenceStore, AnIntegerOutOfRangeCountsAsAbsentAndIsLogged) {
    // One value above 32 bits (2^32 + 5, which would turn into 5 if cut), one just below the
    // smallest int, and 2^64 - 1, which does not even fit a signed 64-bit number.
    for (const char* big : {"4294967301", "-2147483649", "18446744073709551615"}) {
        TempDir dir;
        {
            std::ofstream(dir.path + "/prefs.json")
                << "{\"LevelNumber\": " << big << ", \"CurrentPage\": 3}";
        }
        std::vector<std::string> lines;
        auto old = setLogSink([&](std::string_view l) { lines.emplace_back(l); });
        Stage s(inDir(dir.path));
        // The sink is restored as soon as the stage is built, so the warning has to come from
        // loading and not from the later getInt.
        setLogSink(old);
        EXPECT_EQ(preferences().getInt("LevelNumber", 1), 1) << big;
        EXPECT_FALSE(preferences().hasKey("LevelNumber")) << big;
        // Only the bad key is dropped; its neighbour in the same file is still read.
        EXPECT_EQ(preferences().getInt("CurrentPage", 0), 3) << big;
        EXPECT_THAT(lines, ::testing::Contains(::testing::HasSubstr("out of range"))) << big;
    }
}

TEST(DataDirectory, ADirectoryThatCannotBeMadeIsReportedWithTheReason) {
    TempDir dir;
    { std::ofstream(dir.path + "/file") << "in the way"; }
    std::vector<std::string> lines;
    auto old = setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    // The parent is a regular file, so creating the directory fails whatever rights the user has.
    const std::string wanted = dir.path + "/file/data";
    // The wanted path is returned even though it could not be made, and each later write then
    // fails with its own reason.
    EXPECT_EQ(resolveDataDir(wanted), wanted);
    std::string err;
    EXPECT_FALSE(writeFileAtomic(wanted + "/prefs.json", "{}", 2, &err));
    setLogSink(old);
    // Only resolveDataDir logs; writeFileAtomic reports through err.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::HasSubstr(wanted + " cannot be created: Not a directory"));
    EXPECT_THAT(err, ::testing::HasSubstr("cannot create a file in " + wanted));
}

TEST(DataDirectory, TwoRunsOnOneDirectoryUseTheirOwnTemporariesAndStaleOnesGo) {
#ifdef ECHOBAND_UNDER_NODE
    GTEST_SKIP()
        << "under node every program is process 42 and no other process can be asked after";
#endif
    TempDir dir;
    const std::string f = dir.path + "/prefs.json";
    // Another run's temporary, still being written, and one left by a run that has ended.
    const std::string live = f + ".tmp." + std::to_string(::getpid()) + "-abcdef";
    // The number after ".tmp." is a process id: the live file carries this process's own, and
    // 999999999 is one no running process has.
    const std::string stale = dir.path + "/sav.sav.tmp.999999999-abcdef";
    { std::ofstream(live) << "half"; }
    { std::ofstream(stale) << "half"; }
    { std::ofstream(f + ".tmp") << "a fixed name from an older build"; }
    std::string err;
    // A second run starts its save, this run saves in between, and then the second one finishes.
    std::string other;
    // Returns an open descriptor and puts the file's name into other; writing, closing and
    // renaming are left to the caller.
    int fd = createTemporaryBeside(f, &other, &err);
    ASSERT_GE(fd, 0) << err;
    // With one shared temporary name this save would take away the file that the other run still
    // has open.
    ASSERT_TRUE(writeFileAtomic(f, "{}", 2, &err)) << err;
    ASSERT_EQ(::write(fd, "{ }", 3), 3);
    ::close(fd);
    EXPECT_EQ(::rename(other.c_str(), f.c_str()), 0);
    // The last rename wins as a whole: three bytes of "{ }", not the two of "{}".
    EXPECT_EQ(readFile(f, 10)->size(), 3u);
    EXPECT_TRUE(fs::exists(live));
    // Resolving the directory is also what clears out stale temporaries.
    resolveDataDir(dir.path);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));  // its run is alive
}

TEST(DataDirectory, CommandLineBeatsEnvironmentBeatsXdg) {
    TempDir dir;
    // The slash at the end is dropped from the resolved path.
    std::string cli = dir.path + "/cli/";
    // All sources are set at the start and then removed from the strongest down, so each check
    // shows which one comes next.
    setenv("ECHOBAND_DATA_DIR", (dir.path + "/env").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir.path + "/xdg").c_str(), 1);
    EXPECT_EQ(resolveDataDir(cli), dir.path + "/cli");
    EXPECT_TRUE(fs::is_directory(dir.path + "/cli"));
    EXPECT_EQ(resolveDataDir(""), dir.path + "/env");
    unsetenv("ECHOBAND_DATA_DIR");
    // The XDG directory is shared between programs, so a folder of the game's own is added; the
    // game's own variable is used as it is.
    EXPECT_EQ(resolveDataDir(""), dir.path + "/xdg/echoband");
    // The environment belongs to the whole process and would carry over into later tests.
    unsetenv("XDG_DATA_HOME");
}

TEST(Files, AtomicWriteReplacesWholeAndMoveAsideNeverOverwrites) {
    TempDir dir;
    std::string f = dir.path + "/file";
    std::string err;
    ASSERT_TRUE(writeFileAtomic(f, "first", 5, &err)) << err;
    // Shorter than the first text on purpose: writing over it in place would leave "2ndst".
    ASSERT_TRUE(writeFileAtomic(f, "2nd", 3, &err)) << err;
    auto data = readFile(f, 100);
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->begin(), data->end()), "2nd");
    for (auto& e : fs::directory_iterator(dir.path))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    // Missing parent directories are not created; the write fails.
    EXPECT_FALSE(writeFileAtomic(dir.path + "/no/such/dir/file", "x", 1, &err));
    EXPECT_THAT(err, ::testing::HasSubstr("cannot create"));
    EXPECT_EQ(moveAsideFile(f, ".damaged"), f + ".damaged");
    writeFileAtomic(f, "again", 5, &err);
    // The plain name is taken by now, so a number is added and the earlier file keeps its three
    // bytes.
    EXPECT_EQ(moveAsideFile(f, ".damaged"), f + ".damaged.1");
    EXPECT_EQ(readFile(f + ".damaged", 100)->size(), 3u);
    EXPECT_FALSE(readFile(f + ".damaged.1", 2));  // larger than allowed
}

TEST(RandomSource, SeededRangesExcludeTheUpperBoundAndRepeat) {
    Random a(5), b(5);
    std::map<int, int> seen;
    // Three equally likely values should come up about 2000 times each. The spread is roughly 37,
    // so 200 leaves ample room, and the fixed seed makes the outcome repeatable.
    for (int i = 0; i < 6000; ++i) {
        int v = a.range(0, 3);
        EXPECT_EQ(v, b.range(0, 3));
        ++seen[v];
    }
    EXPECT_EQ(seen.size(), 3u);
    for (auto& [v, n] : seen) EXPECT_NEAR(n, 2000, 200) << v;
    // An empty or reversed range gives its lower bound.
    EXPECT_EQ(a.range(4, 4), 4);
    EXPECT_EQ(a.range(4, 2), 4);
    for (int i = 0; i < 100; ++i) {
        int v = a.range(-2, 2);
        EXPECT_GE(v, -2);
        EXPECT_LT(v, 2);
    }
}

}  // namespace
}  // namespace test
