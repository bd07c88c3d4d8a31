/*
 * Runs the save file functions against real files in a temporary directory. Records written by
 * writeSaveFile are read back and compared, and damaged files are put in place by hand to see
 * which outcome and message loadSaveFile gives. Several tests also list the directory, because a
 * save may leave nothing but sav.sav behind, whether it succeeds or fails. A damaged save goes
 * through loadSaveFile, moveAside and writeSaveFile in that order.
 */
#include "progress/save_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "expected_layout.h"
#include "engine/storage/files.h"
#include "engine/core/log.h"
#include "progress/save_codec.h"

namespace Assets::Scripts::Utils {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards, and the log lines written meanwhile.
class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the string must be writable and holds the real
        // name afterwards.
        std::string pattern = (fs::temp_directory_path() / "echoband-save-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        save = (dir / "sav.sav").string();
        previousSink =
            platform::setLogSink([this](std::string_view line) { logged.emplace_back(line); });
    }
    void TearDown() override {
        // The sink captured this, so it has to go before the fixture is destroyed.
        platform::setLogSink(previousSink);
        fs::remove_all(dir);
    }

    // A file that cannot be opened gives an empty vector, the same as an empty file.
    static std::vector<uint8_t> contents(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Replaces the old contents. The stream closes on return, so the next call can read the bytes.
    static void put(const fs::path& file, const std::vector<uint8_t>& bytes) {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        // directory_iterator promises no order, so the names are sorted before they are compared
        // with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
    std::string save;
    std::vector<std::string> logged;
    platform::LogSink previousSink;
};

// Stars {3, 2, 1} in four slots. The version is 3: it starts at 1, Set leaves it alone and each of
// the two Adds raises it by one.
PlayerProgress threeLevels() {
    PlayerProgress p = firstRunProgress();
    p.LevelsStars.Set(0, 3);
    p.LevelsStars.Add(2);
    p.LevelsStars.Add(1);
    return p;
}

TEST_F(SaveFileTest, FirstRunCreatesThe460ByteFileAndReadsItBack) {
    EXPECT_EQ(loadSaveFile(save).outcome, LoadOutcome::Missing);
    std::string error;
    ASSERT_TRUE(writeSaveFile(save, firstRunProgress(), &error)) << error;
    EXPECT_EQ(contents(save), progress_test::expectedGameFile(
                                  {.level = 1, .entries = {0}, .version = 1, .capacity = 4}));
    EXPECT_EQ(entries(), std::vector<std::string>{"sav.sav"}) << "no temporary is left";

    LoadResult loaded = loadSaveFile(save);
    ASSERT_EQ(loaded.outcome, LoadOutcome::Loaded) << loaded.error;
    EXPECT_EQ(loaded.progress, firstRunProgress());
}

// The old record has 460 bytes and the new one 444, so writing over the file without shortening it
// would leave a tail of 16 old bytes.
TEST_F(SaveFileTest, AResetReplacesTheFileWithThe444ByteRecord) {
    ASSERT_TRUE(writeSaveFile(save, threeLevels(), nullptr));
    ASSERT_TRUE(writeSaveFile(save, resetProgress(), nullptr));
    EXPECT_EQ(contents(save), progress_test::expectedGameFile(
                                  {.level = 1, .entries = {}, .version = 0, .capacity = 0}));
}

TEST_F(SaveFileTest, StaleTemporariesFromACrashAreRemovedAtStart) {
#ifdef ECHOBAND_UNDER_NODE
    GTEST_SKIP()
        << "under node every program is process 42 and no other process can be asked after";
#endif
    put(dir / "sav.sav.tmp", std::vector<uint8_t>(5000, 0xAB));  // the fixed name of older builds
    // Linux process ids do not reach this number, so no running process can own the file.
    put(dir / "sav.sav.tmp.999999999-abcdef", std::vector<uint8_t>(5000, 0xAB));
    ASSERT_TRUE(writeSaveFile(save, threeLevels(), nullptr));
    EXPECT_EQ(loadSaveFile(save).progress, threeLevels());
    // The clean-up happens while the data directory is resolved. It takes both strays and leaves
    // the save.
    platform::resolveDataDir(dir.string());
    EXPECT_EQ(entries(), std::vector<std::string>{"sav.sav"});
}

// Each way a save can fail leaves the old file as it was and no temporary of ours behind.
TEST_F(SaveFileTest, AFailedSaveKeepsTheOldFile) {
#ifdef ECHOBAND_UNDER_NODE
    GTEST_SKIP() << "resource limits (setrlimit) are not emulated under node";
#endif
    struct Case {
        const char* what;
        int resource;  // the limit that makes the save fail
        rlim_t limit;
        const char* error;
    };
    // The lowest free descriptor: with that many allowed, no file can be opened.
    const int freeFd = ::dup(0);
    ::close(freeFd);
    // If dup gave 5, descriptors 0 to 4 are taken and a limit of 5 allows no more. In the second
    // case the record needs 444 bytes, so a limit of 100 stops the write partway.
    const Case cases[] = {
        {"temporary cannot be created", RLIMIT_NOFILE, static_cast<rlim_t>(freeFd),
         "cannot create a file in"},
        {"disk full", RLIMIT_FSIZE, 100, "cannot write"},
    };
    const std::vector<uint8_t> old = encodeProgress(threeLevels());
    for (const Case& c : cases) {
        // Each case starts from the same directory. This is done under the normal limits, since
        // listing it and writing the old save both need a descriptor.
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        put(save, old);
        std::string error;
        // A file grown past its limit raises SIGXFSZ, which would end the test.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit before{};
        ::getrlimit(c.resource, &before);
        rlimit tight = before;
        // Only the soft limit drops. The hard limit stays where it was, so the process can raise
        // the soft one again without privileges.
        tight.rlim_cur = c.limit;
        ASSERT_EQ(::setrlimit(c.resource, &tight), 0) << c.what;
        const bool saved = writeSaveFile(save, resetProgress(), &error);
        ::setrlimit(c.resource, &before);
        std::signal(SIGXFSZ, oldHandler);
        // The checks wait until the limits are back, because contents and entries open files
        // themselves and would fail under the descriptor limit.
        EXPECT_FALSE(saved) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(contents(save), old) << c.what;
        EXPECT_EQ(entries(), std::vector<std::string>{"sav.sav"}) << c.what;
    }
}

TEST_F(SaveFileTest, ASaveIntoAMissingDirectoryFailsAndCreatesNothing) {
    std::string error;
    EXPECT_FALSE(writeSaveFile((dir / "gone" / "sav.sav").string(), firstRunProgress(), &error));
    // The message names the directory that is missing, not only a file inside it.
    EXPECT_NE(error.find("cannot create a file in " + (dir / "gone").string() + ": No such file"),
              std::string::npos)
        << error;
    // Nothing new in dir means the save did not create the missing directory either.
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(loadSaveFile((dir / "gone" / "sav.sav").string()).outcome, LoadOutcome::Missing);
}

TEST_F(SaveFileTest, AFileThatIsNotARecordIsDamaged) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* message;
    };
    // The letter h is 104, which is read as a record type. In the cut file the length byte is at
    // 261, so 300 - 262 = 38 bytes are left for a name of 126. The pipe has no writer, so an
    // ordinary blocking open for reading would hang the test instead of reporting damage.
    const Case cases[] = {
        {"garbage",
         [](const fs::path& p) {
             put(p, {'h', 'e', 'l', 'l', 'o'});
         },
         "byte 0: record type 104"},
        {"empty", [](const fs::path& p) { put(p, {}); }, "byte 0: file ends"},
        {"cut short",
         [](const fs::path& p) {
             std::vector<uint8_t> bytes = encodeProgress(firstRunProgress());
             bytes.resize(300);
             put(p, bytes);
         },
         "byte 261: a class name is 126 bytes long but only 38 are left"},
        {"a directory", [](const fs::path& p) { fs::create_directory(p); }, "not a regular file"},
        {"a pipe", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }, "not a regular file"},
        {"too large",
         [](const fs::path& p) {
             put(p, {});
             // One byte past the limit, set without writing the data out here. The message shows
             // the limit to be 16777216 bytes.
             fs::resize_file(p, MaxSaveFileSize + 1);
         },
         "16777217 bytes, too large"},
    };
    for (const Case& c : cases) {
        // The case before may have left a directory or a pipe, so the path is cleared for the next
        // one.
        fs::remove_all(save);
        c.make(save);
        // Node's file layer, under the browser build's tests, makes a plain file for a pipe.
        if (std::string(c.what) == "a pipe" && !fs::is_fifo(save)) continue;
        LoadResult loaded = loadSaveFile(save);
        EXPECT_EQ(loaded.outcome, LoadOutcome::Damaged) << c.what;
        // rfind with position 0 matches only at the start, so the message has to begin with the
        // path.
        EXPECT_EQ(loaded.error.rfind(save + ": ", 0), 0u) << c.what << ": " << loaded.error;
        EXPECT_NE(loaded.error.find(c.message), std::string::npos)
            << c.what << ": " << loaded.error;
    }
}

TEST_F(SaveFileTest, MoveAsideNeverOverwritesAnEarlierDamagedSave) {
    put(dir / "sav.sav.damaged.1", {'o', 'l', 'd'});
    std::vector<std::string> moved;
    // The single byte tells the files apart. Round 0 finds .damaged free, round 1 finds it and
    // .damaged.1 taken and gets .damaged.2, and round 2 gets .damaged.3.
    for (uint8_t n = 0; n < 3; ++n) {
        put(save, {n});
        moved.push_back(moveAside(save));
    }
    EXPECT_EQ(moved, (std::vector<std::string>{save + ".damaged", save + ".damaged.2",
                                               save + ".damaged.3"}));
    EXPECT_EQ(contents(save + ".damaged"), std::vector<uint8_t>{0});
    EXPECT_EQ(contents(save + ".damaged.1"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(contents(save + ".damaged.2"), std::vector<uint8_t>{1});
    EXPECT_EQ(contents(save + ".damaged.3"), std::vector<uint8_t>{2});
    EXPECT_FALSE(fs::exists(save));
}

TEST_F(SaveFileTest, MoveAsideOfNoFileFailsAndSaysWhy) {
    // An empty string means failure; the reason goes to the log and not to the caller.
    EXPECT_EQ(moveAside(save), "");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("cannot move aside " + save), std::string::npos) << logged[0];
}

// The store's way with a damaged save: set it aside, start afresh, and the old bytes survive.
TEST_F(SaveFileTest, ADamagedSaveIsKeptBesideTheFreshOne) {
    std::vector<uint8_t> damagedBytes = encodeProgress(threeLevels());
    damagedBytes.resize(200);
    put(save, damagedBytes);

    ASSERT_EQ(loadSaveFile(save).outcome, LoadOutcome::Damaged);
    // The move comes before the write, which would otherwise replace the damaged bytes with the
    // new record.
    ASSERT_EQ(moveAside(save), save + ".damaged");
    ASSERT_TRUE(writeSaveFile(save, firstRunProgress(), nullptr));
    EXPECT_EQ(loadSaveFile(save).progress, firstRunProgress());
    EXPECT_EQ(contents(save + ".damaged"), damagedBytes);
}

TEST_F(SaveFileTest, PrintSaveShowsTheRecordAsOneJsonLine) {
    PlayerProgress p = threeLevels();
    // One letter in two UTF-8 bytes, which must come out as they are and not as an escape.
    p.Name = "J\xC3\xB6";
    ASSERT_TRUE(writeSaveFile(save, p, nullptr));
    std::ostringstream out, err;
    EXPECT_EQ(printSave(save, out, err), 0);
    EXPECT_EQ(out.str(),
              "{\"Name\":\"J\xC3\xB6\",\"Level\":1,\"LevelsStars\":[3,2,1],\"capacity\":4,"
              "\"_size\":3,\"_version\":3}\n");
    EXPECT_EQ(err.str(), "");
}

TEST_F(SaveFileTest, PrintSaveShowsANameThatIsNotUtf8WithReplacementCharacters) {
    PlayerProgress p = resetProgress();
    // 0xFF occurs in no valid UTF-8 text. It is printed as U+FFFD, the bytes EF BF BD, and the
    // call still returns 0.
    p.Name = "a\xFF";
    ASSERT_TRUE(writeSaveFile(save, p, nullptr));
    std::ostringstream out, err;
    EXPECT_EQ(printSave(save, out, err), 0);
    EXPECT_EQ(out.str().rfind("{\"Name\":\"a\xEF\xBF\xBD\",", 0), 0u) << out.str();
}

TEST_F(SaveFileTest, PrintSaveFailsWithAClearMessage) {
    std::ostringstream out, err;
    EXPECT_EQ(printSave(save, out, err), 1);
    EXPECT_EQ(err.str(), "echoband: --print-save: " + save + ": no save file\n");

    // Byte 0 passes as a record type here, unlike the 104 of the garbage case, so the error is
    // reported at byte 1, where the header is cut off.
    put(save, {0, 1, 2});
    std::ostringstream out2, err2;
    EXPECT_EQ(printSave(save, out2, err2), 1);
    EXPECT_EQ(err2.str(),
              "echoband: --print-save: " + save + ": byte 1: file ends in the header\n");
    // Both failures leave out empty, so a program that reads the JSON gets no partial line.
    EXPECT_EQ(out.str() + out2.str(), "");
}

}  // namespace
}  // namespace Assets::Scripts::Utils
