// Nothing the player earned is lost: faults on every file call of a save and a load, a kill at
// every call of a save, a damaged save that cannot be set aside, two runs on one folder, and a
// record that grows past what a save may hold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"
#include "engine/ui/ui.h"
#include "progress/global_save_load.h"
#include "progress/save_codec.h"
#include "progress/save_file.h"
#include "support/file_faults.h"
#include "support/stage_lookups.h"
#include "support/test_paths.h"

namespace {

using namespace platform;
using namespace Assets::Scripts::Utils;
namespace fs = std::filesystem;
using ::testing::HasSubstr;

PlayerProgress withStars(std::vector<int32_t> stars) {
    PlayerProgress p = resetProgress();
    for (int32_t s : stars) p.LevelsStars.Add(s);
    return p;
}

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Reliability : public ::testing::Test {
protected:
    Reliability() {
        registerEngineComponents();
        registerProgressComponents();
        StageOptions o;
        o.assetDir = testDataDir();
        o.scenes = {{"Menu", "scenes/menu.json"}, {"Level", "scenes/other.json"}};
        stage = std::make_unique<Stage>(o);
        old = setLogSink([this](std::string_view l) { lines.emplace_back(l); });
        stage->loadScene(0);
    }
    ~Reliability() override { setLogSink(old); }
    GlobalSaveLoad& store() { return *GlobalSaveLoad::SaveLoad; }
    std::string savePath() const { return stage->dataDir() + "/sav.sav"; }
    void put(const PlayerProgress& p) {
        std::string error;
        ASSERT_TRUE(writeSaveFile(savePath(), p, &error)) << error;
    }
    std::vector<int32_t> onDisk() {
        LoadResult r = loadSaveFile(savePath());
        EXPECT_EQ(r.outcome, LoadOutcome::Loaded) << r.error;
        return r.progress.LevelsStars.items();
    }
    std::vector<std::string> leftovers() {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(stage->dataDir())) {
            std::string name = e.path().filename().string();
            if (name.find(".tmp") != std::string::npos || name.find(".damaged") != std::string::npos)
                out.push_back(name);
        }
        return out;
    }
    bool logged(const std::string& part) const {
        for (auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::unique_ptr<Stage> stage;
    std::vector<std::string> lines;
    LogSink old;
};

TEST_F(Reliability, ADamagedSaveThatCannotBeKeptAsideIsNeverWrittenOver) {
    std::ofstream(savePath(), std::ios::binary) << "not a save at all";
    // Every name the save could be set aside under is taken.
    std::ofstream(savePath() + ".damaged") << "x";
    for (int n = 1; n < 10000; ++n) std::ofstream(savePath() + ".damaged." + std::to_string(n));
    PlayerProgress p = store().LoadPlayerProgress();
    EXPECT_EQ(p.LevelsStars.items(), firstRunProgress().LevelsStars.items());
    EXPECT_TRUE(logged("plays without saving"));
    p.LevelsStars.Set(0, 3);
    store().SavePlayerProgress(p);
    store().DestroySave();
    EXPECT_EQ(bytesOf(savePath()), "not a save at all");
    EXPECT_TRUE(logged("not saved"));
}

// A read that fails for a reason other than the content: retried, and if it still fails the save
// is left where it is and not written over; a later start finds it.
TEST_F(Reliability, AReadErrorNeitherSetsAsideNorOverwritesAGoodSave) {
    const PlayerProgress good = withStars({3, 2, 1});
    struct Case {
        long failAt;  // open 0, fstat 1, read 2
        int error;
        bool persistent;
    };
    for (Case c : {Case{0, EMFILE, false}, Case{0, ENFILE, false}, Case{1, ENOMEM, false},
                   Case{2, EIO, false}, Case{0, EMFILE, true}, Case{2, EIO, true}}) {
        SCOPED_TRACE(::testing::Message() << "call " << c.failAt << " errno " << c.error
                                          << (c.persistent ? " every time" : " once"));
        put(good);
        const std::string before = bytesOf(savePath());
        lines.clear();
        PlayerProgress loaded;
        {
            faults::Injected f({.failAt = c.failAt, .error = c.error, .failAfter = c.persistent});
            loaded = store().LoadPlayerProgress();
            PlayerProgress won = loaded;
            won.LevelsStars.Add(3);
            store().SavePlayerProgress(won);
        }
        if (!c.persistent) {
            EXPECT_EQ(loaded.LevelsStars.items(), (std::vector<int32_t>{3, 2, 1}));
            EXPECT_EQ(onDisk(), (std::vector<int32_t>{3, 2, 1, 3}));
        } else {
            EXPECT_TRUE(logged("plays without saving"));
            EXPECT_EQ(bytesOf(savePath()), before);
            EXPECT_EQ(store().LoadPlayerProgress().LevelsStars.items(),
                      (std::vector<int32_t>{3, 2, 1}));
        }
        EXPECT_THAT(leftovers(), ::testing::IsEmpty());
    }
}

// Each call of a save, and of a load, fails in turn with each error: the save on disk is always
// the old record or the new one, never lost, cut or set aside, and no temporary is left.
TEST_F(Reliability, AFaultAtEveryFileCallOfASaveOrALoadLosesNothing) {
    const PlayerProgress oldRecord = withStars({1, 2, 3});
    const PlayerProgress newRecord = withStars({3, 3, 3, 3});
    for (int error : {EIO, ENOSPC, EMFILE}) {
        for (long n = 0;; ++n) {
            SCOPED_TRACE(::testing::Message() << "save, call " << n << ", errno " << error);
            put(oldRecord);
            lines.clear();
            long calls = 0;
            {
                faults::Injected f({.failAt = n, .error = error});
                store().SavePlayerProgress(newRecord);
                calls = f.calls();
            }
            const auto stars = onDisk();
            EXPECT_TRUE(stars == oldRecord.LevelsStars.items() ||
                        stars == newRecord.LevelsStars.items());
            // A save that said nothing went through.
            if (lines.empty()) {
                EXPECT_EQ(stars, newRecord.LevelsStars.items());
            }
            EXPECT_THAT(leftovers(), ::testing::IsEmpty());
            if (n >= calls) break;
        }
        for (long n = 0;; ++n) {
            SCOPED_TRACE(::testing::Message() << "load, call " << n << ", errno " << error);
            put(oldRecord);
            const std::string before = bytesOf(savePath());
            long calls = 0;
            {
                faults::Injected f({.failAt = n, .error = error});
                store().LoadPlayerProgress();
                calls = f.calls();
            }
            EXPECT_EQ(bytesOf(savePath()), before);
            EXPECT_THAT(leftovers(), ::testing::IsEmpty());
            if (n >= calls) break;
        }
    }
}

#ifndef ECHOBAND_UNDER_NODE
// The process is killed (as by kill -9) at each call of a save in turn: what is left always loads,
// as the old record or, once the save has returned, the new one.
TEST_F(Reliability, AKillAtEveryFileCallOfASaveLeavesALoadableSave) {
    const PlayerProgress oldRecord = withStars({1, 2});
    const PlayerProgress newRecord = withStars({2, 2, 3});
    for (long n = 0;; ++n) {
        SCOPED_TRACE(::testing::Message() << "killed at call " << n);
        put(oldRecord);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            faults::Injected f({.failAt = n, .kill = true});
            store().SavePlayerProgress(newRecord);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        const auto stars = onDisk();
        if (finished) {
            EXPECT_EQ(stars, newRecord.LevelsStars.items());
        } else {
            EXPECT_TRUE(stars == oldRecord.LevelsStars.items() ||
                        stars == newRecord.LevelsStars.items());
        }
        // A temporary of a killed run is only removed at the next start; none is ever loaded.
        for (auto& e : fs::directory_iterator(stage->dataDir()))
            if (e.path().filename().string().find(".tmp.") != std::string::npos)
                fs::remove(e.path());
        if (finished) break;
    }
}

// Two runs on one folder, each winning its own levels one after another (each win a load, a rank
// and a save, as a level does): every win of both is on disk at the end.
TEST_F(Reliability, TwoRunsOnOneFolderKeepEachOthersWins) {
    constexpr int kLevels = 40;
    put(withStars(std::vector<int32_t>(2 * kLevels, 0)));
    pid_t runs[2];
    for (int r = 0; r < 2; ++r) {
        runs[r] = ::fork();
        ASSERT_GE(runs[r], 0);
        if (runs[r] == 0) {
            for (int k = 0; k < kLevels; ++k) {
                PlayerProgress p = store().LoadPlayerProgress();
                p.LevelsStars.Set(r * kLevels + k, 3);
                store().SavePlayerProgress(p);
            }
            ::_exit(0);
        }
    }
    for (pid_t run : runs) {
        int status = 0;
        ASSERT_EQ(::waitpid(run, &status, 0), run);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(onDisk(), std::vector<int32_t>(2 * kLevels, 3));
}
#endif

// The reader refuses a save over MaxSaveFileSize, so the writer never makes one: the old save stays.
TEST_F(Reliability, ARecordTooLargeForASaveIsNotWrittenAndTheOldOneStays) {
    put(withStars({3, 3}));
    PlayerProgress big = withStars({3, 3});
    // Just under the limit in entries; the list's array, doubled to hold them, is past it.
    for (size_t n = 0; n < MaxSaveFileSize / 4 - 200; ++n) big.LevelsStars.Add(1);
    ASSERT_GT(encodeProgress(big).size(), MaxSaveFileSize);
    store().SavePlayerProgress(big);
    EXPECT_EQ(onDisk(), (std::vector<int32_t>{3, 3}));
    EXPECT_TRUE(logged("more than a save file may hold"));
}

}  // namespace
