/*
 * Checks what is kept on disk and where: preferences across restarts and damaged files, the choice
 * of data directory, whole-file writes and moving files aside, and, apart from these, the seeded
 * random source. The disk tests each work in a temporary directory that is removed afterwards. A
 * restart is imitated by destroying one Stage and building another on the same directory, so the
 * first must be gone before the second opens.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "platform/files.h"
#include "probe.h"

namespace test {
namespace {

namespace fs = std::filesystem;

struct TempDir {
    TempDir() : path(platform::makeTempDir("echoband-storage-")) {
        // Throwing here means the destructor never runs, so remove_all is not called with an empty
        // path.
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
    TempDir dir;
    {
        Stage s(inDir(dir.path));
        EXPECT_EQ(preferences().getInt("LevelNumber", 1), 1);
        preferences().setInt("LevelNumber", 7);
        preferences().setInt("CurrentPage", 0);
    }
    Stage again(inDir(dir.path));
    EXPECT_EQ(preferences().getInt("LevelNumber", 1), 7);
    // A stored 0 still counts as a key that exists, unlike one that was never set.
    EXPECT_TRUE(preferences().hasKey("CurrentPage"));
    EXPECT_EQ(preferences().getInt("Other", 42), 42);
}

TEST(PreferenceStore, DamagedFilesGiveDefaultsALogLineAndAreKeptAside) {
    for (const char* damage :
         {"{\"LevelNumber\": ", "not json at all", "[1, 2]", "{\"LevelNumber\": \"seven\"}", ""}) {
        TempDir dir;
        { std::ofstream(dir.path + "/prefs.json") << damage; }
        std::vector<std::string> lines;
        auto old = setLogSink([&](std::string_view l) { lines.emplace_back(l); });
        {
            Stage s(inDir(dir.path));
            EXPECT_EQ(preferences().getInt("LevelNumber", 1), 1) << damage;
            // Setting a value after the damage was found must write a good file again; the Stage
            // opened at the end of the loop reads this 3 back.
            preferences().setInt("LevelNumber", 3);
        }
        // The sink refers to lines, which dies with this pass of the loop. The old one goes back
        // before the ASSERT below can leave the test.
        setLogSink(old);
        ASSERT_EQ(lines.size(), 1u) << damage;
        EXPECT_THAT(lines[0], ::testing::HasSubstr("damaged")) << damage;
        EXPECT_TRUE(fs::exists(dir.path + "/prefs.json.damaged")) << damage;
        Stage after(inDir(dir.path));
        EXPECT_EQ(preferences().getInt("LevelNumber", 1), 3) << damage;
    }
}

TEST(DataDirectory, CommandLineBeatsEnvironmentBeatsXdg) {
    TempDir dir;
    std::string cli = dir.path + "/cli/";
    setenv("ECHOBAND_DATA_DIR", (dir.path + "/env").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir.path + "/xdg").c_str(), 1);
    // The trailing slash of the given path is dropped, and the directory is created if it is
    // missing.
    EXPECT_EQ(resolveDataDir(cli), dir.path + "/cli");
    EXPECT_TRUE(fs::is_directory(dir.path + "/cli"));
    EXPECT_EQ(resolveDataDir(""), dir.path + "/env");
    unsetenv("ECHOBAND_DATA_DIR");
    // XDG_DATA_HOME is shared by many programs, so a subdirectory is added to it; the other two
    // sources are used as given.
    EXPECT_EQ(resolveDataDir(""), dir.path + "/xdg/echoband");
    unsetenv("XDG_DATA_HOME");
}

TEST(Files, AtomicWriteReplacesWholeAndMoveAsideNeverOverwrites) {
    TempDir dir;
    std::string f = dir.path + "/file";
    std::string err;
    ASSERT_TRUE(writeFileAtomic(f, "first", 5, &err)) << err;
    ASSERT_TRUE(writeFileAtomic(f, "2nd", 3, &err)) << err;
    auto data = readFile(f, 100);
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->begin(), data->end()), "2nd");
    EXPECT_FALSE(fs::exists(f + ".tmp"));
    EXPECT_FALSE(writeFileAtomic(dir.path + "/no/such/dir/file", "x", 1, &err));
    EXPECT_THAT(err, ::testing::HasSubstr("cannot create"));
    EXPECT_EQ(moveAsideFile(f, ".damaged"), f + ".damaged");
    writeFileAtomic(f, "again", 5, &err);
    // The name is already taken by the first file moved aside, so a number is added. The three
    // bytes of "2nd" must still be there.
    EXPECT_EQ(moveAsideFile(f, ".damaged"), f + ".damaged.1");
    EXPECT_EQ(readFile(f + ".damaged", 100)->size(), 3u);
    EXPECT_FALSE(readFile(f + ".damaged.1", 2));  // larger than allowed
}

TEST(RandomSource, SeededRangesExcludeTheUpperBoundAndRepeat) {
    // Two generators with the same seed are drawn in step, so each pair of values must match.
    Random a(5), b(5);
    std::map<int, int> seen;
    for (int i = 0; i < 6000; ++i) {
        int v = a.range(0, 3);
        EXPECT_EQ(v, b.range(0, 3));
        ++seen[v];
    }
    EXPECT_EQ(seen.size(), 3u);
    // 6000 draws over 0, 1 and 2 should give about 2000 each; 200 either way is allowed.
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
