// The progress store as the scenes use it: one store for the run, loads that never lose a save.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/ui/ui.h"
#include "progress/global_save_load.h"
#include "progress/save_file.h"
#include "support/stage_lookups.h"
#include "support/test_paths.h"

namespace {

using namespace platform;
using namespace Assets::Scripts::Utils;
namespace fs = std::filesystem;

// Holds a stage with the menu as scene 0 and a level as scene 1, and collects the log lines
// written meanwhile. Loading the menu brings in the store, which the tests then reach through
// GlobalSaveLoad::SaveLoad.
class Store : public ::testing::Test {
protected:
    Store() {
        registerEngineComponents();
        registerProgressComponents();
        StageOptions o;
        o.assetDir = testDataDir();
        o.scenes = {{"Menu", "scenes/menu.json"}, {"Level", "scenes/other.json"}};
        stage = std::make_unique<Stage>(o);
        old = setLogSink([this](std::string_view l) { lines.emplace_back(l); });
    }
    // Members are destroyed in reverse order, lines before stage. Restoring the sink first keeps
    // anything logged while the stage closes from reaching a vector that is gone.
    ~Store() override { setLogSink(old); }
    std::string savePath() const { return stage->dataDir() + "/sav.sav"; }
    std::unique_ptr<Stage> stage;
    std::vector<std::string> lines;
    LogSink old;
};

TEST_F(Store, FirstStoreLivesForTheRunAndLaterCopiesRemoveThemselves) {
    stage->loadScene(0);
    GlobalSaveLoad* first = GlobalSaveLoad::SaveLoad.get();
    ASSERT_TRUE(first);
    stage->runtime().loadScene(1);
    stage->step();
    EXPECT_EQ(GlobalSaveLoad::SaveLoad.get(), first);  // kept alive across the load
    stage->runtime().loadScene(0);                     // the menu again brings a second store
    stage->step(2);
    EXPECT_EQ(GlobalSaveLoad::SaveLoad.get(), first);
    // SaveLoad alone would not show a second store still living beside the first, so they are
    // counted.
    EXPECT_EQ(findAllOf<GlobalSaveLoad>().size(), 1u);
    // Loads and saves go on working through the first one.
    PlayerProgress p = first->LoadPlayerProgress();
    p.LevelsStars.Add(2);
    first->SavePlayerProgress(p);
    EXPECT_EQ(GlobalSaveLoad::SaveLoad->LoadPlayerProgress().LevelsStars.items(),
              (std::vector<int32_t>{0, 2}));
}

TEST_F(Store, AMissingFileIsCreatedWithTheFirstRunRecordAndEachLoadIsANewRecord) {
    stage->loadScene(0);
    GlobalSaveLoad& store = *GlobalSaveLoad::SaveLoad;
    PlayerProgress a = store.LoadPlayerProgress();
    EXPECT_EQ(fs::file_size(savePath()), 460u);
    EXPECT_EQ(a, firstRunProgress());
    PlayerProgress b = store.LoadPlayerProgress();
    b.LevelsStars.Set(0, 3);
    EXPECT_EQ(a.LevelsStars[0], 0);  // not shared
    // A missing file is the normal first start, so it is not logged as a problem.
    EXPECT_TRUE(lines.empty());
}

TEST_F(Store, DestroySaveWritesTheEmptyRecordAndReloadsTheMenu) {
    stage->loadScene(0);
    // Creates the 460-byte file, so that the 444 bytes found below prove DestroySave replaced it.
    GlobalSaveLoad::SaveLoad->LoadPlayerProgress();
    stage->step();
    GlobalSaveLoad::SaveLoad->DestroySave();
    EXPECT_EQ(fs::file_size(savePath()), 444u);
    // Read after DestroySave, so the rise by one shows a reload carried out by the next step and
    // not inside the call.
    long long loads = stage->runtime().sceneLoads();
    stage->step();
    EXPECT_EQ(stage->runtime().sceneLoads(), loads + 1);
    EXPECT_EQ(stage->runtime().activeSceneIndex(), 0);
}

TEST_F(Store, ADamagedSaveIsKeptAsideLoggedAndReplacedByAFreshRecord) {
    // The last case is exactly as long as a first-run record, so a check of the size alone would
    // accept it.
    for (std::string damage : {std::string("garbage"), std::string(), std::string(460, '\0')}) {
        // A .damaged file from the round before would push this one to .damaged.2, and the
        // comparison below would read the wrong bytes.
        fs::remove_all(stage->dataDir());
        fs::create_directories(stage->dataDir());
        { std::ofstream(savePath(), std::ios::binary) << damage; }
        stage->loadScene(0);
        // Only what LoadPlayerProgress logs should be counted, not lines from loading the scene.
        lines.clear();
        PlayerProgress p = GlobalSaveLoad::SaveLoad->LoadPlayerProgress();
        EXPECT_EQ(p, firstRunProgress());
        ASSERT_TRUE(fs::exists(savePath() + ".damaged"));
        std::ifstream kept(savePath() + ".damaged", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(kept)), {});
        EXPECT_EQ(bytes, damage);
        // The fresh record is already on disk at this point, not just in the returned value.
        EXPECT_EQ(loadSaveFile(savePath()).outcome, LoadOutcome::Loaded);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_THAT(lines[0], ::testing::HasSubstr("kept as"));
    }
}

TEST_F(Store, ASaveThatCannotBeWrittenIsLoggedAndTheGameGoesOn) {
    stage->loadScene(0);
    GlobalSaveLoad& store = *GlobalSaveLoad::SaveLoad;
    store.LoadPlayerProgress();
    // A directory in the save's place: the new record cannot replace it.
    fs::remove(savePath());
    // A file cannot be renamed over a directory, and the entry inside keeps the directory from
    // being removed as an empty one.
    fs::create_directories(savePath() + "/in-the-way");
    PlayerProgress p = firstRunProgress();
    for (int i = 0; i < 10; ++i) p.LevelsStars.Add(3);
    store.SavePlayerProgress(p);
    EXPECT_TRUE(fs::is_directory(savePath() + "/in-the-way"));
    // The first load logged nothing, so this one line comes from the failed save, which reports
    // the error in the log and returns normally.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::HasSubstr("cannot save"));
    for (auto& e : fs::directory_iterator(stage->dataDir()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

}  // namespace
