// Faults found in play: taps before the verse exists, keys left drawn pressed, displays destroyed
// mid-sequence, level numbers too large to play.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "level_fixture.h"
#include "menu/main_menu_controller.h"
#include "progress/save_file.h"

namespace test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class LevelFaults : public LevelFixture, public ::testing::Test {
protected:
    std::vector<int32_t> savedStars() {
        auto r = loadSaveFile(stage().dataDir() + "/sav.sav");
        EXPECT_EQ(r.outcome, LoadOutcome::Loaded) << r.error;
        return r.progress.LevelsStars.items();
    }
    void runTo(double t) {
        while (stage().runtime().time() + 1e-6 < t) stage().step();
    }
    std::vector<std::string> logged;
    LogSink oldSink = setLogSink([this](std::string_view s) { logged.emplace_back(s); });
    ~LevelFaults() override { setLogSink(oldSink); }
};

TEST_F(LevelFaults, TapsBeforeTheVerseIsDrawnNeitherWinNorLockTheLevel) {
    start(1);
    for (double t : {0.02, 0.1, 0.19}) {
        runTo(t);
        PlayNote& pad = *pads()[0];
        stage().tap(stage().centreOf(pad.Buttons[0]->object()));
        stage().step();
    }
    stage().runFor(0.5f);
    EXPECT_TRUE(verse().Succeeded.empty());
    EXPECT_FALSE(verse().End->activeSelf());
    runDemonstration();
    EXPECT_TRUE(verse().Succeeded.empty());
    EXPECT_FALSE(verse().End->activeSelf());
    EXPECT_THAT(savedStars(), ElementsAre(0));  // the first-run record, untouched
    playPhrase(*pads()[0]);
    stage().runFor(0.5f);
    EXPECT_THAT(verse().Succeeded, ElementsAre(0));
    EXPECT_TRUE(verse().End->activeSelf());
    EXPECT_EQ(savedStars().size(), 1u);
}

TEST_F(LevelFaults, APhraseCompletedBeforeItsLampHasGrownIsNotCounted) {
    start(1);
    runTo(0.25);  // the verse is drawn, the lamp grows until about 1 s
    PlayNote& pad = *pads()[0];
    ASSERT_FALSE(lamps()._indicators[0]);
    playPhrase(pad);  // the verdict comes while the lamp is still growing
    EXPECT_TRUE(verse().Succeeded.empty());
    EXPECT_FALSE(verse().End->activeSelf());
    // The level can still be won after the demonstration.
    runDemonstration();
    playPhrase(pad);
    stage().runFor(0.5f);
    EXPECT_TRUE(verse().End->activeSelf());
}

TEST_F(LevelFaults, KeysTheDemonstrationPressedEaseBackAndARepeatedNoteShowsTwoPresses) {
    start(1);
    runTo(0.25);  // the verse is drawn; make it repeat one note
    *verse().InstrumentNotes[0] = {1, 1};
    PlayNote& pad = *pads()[0];
    Graphic& key = pad.Buttons[1]->object().component<Image>();
    int presses = 0;
    bool down = false;
    while (timeRank().runningDrains() == 0 && stage().runtime().time() < 10) {
        stage().step();
        const bool now = key.tint.r < 0.86f;  // between the normal 1 and the pressed 0.72
        if (now && !down) ++presses;
        down = now;
    }
    EXPECT_EQ(presses, 2);
    stage().runFor(1);
    for (auto& b : pad.Buttons) EXPECT_NEAR(b->object().component<Image>().tint.r, 1, 0.01);
}

TEST_F(LevelFaults, AKeyHeldByARealPointerStaysPressedUntilReleased) {
    start(1);
    runDemonstration();
    PlayNote& pad = *pads()[0];
    SceneObject& key = pad.Buttons[2]->object();
    stage().down(stage().centreOf(key));
    stage().runFor(0.5f);
    EXPECT_NEAR(key.component<Image>().tint.r, 0.72, 0.01);
    stage().up(stage().centreOf(key));
    stage().runFor(0.5f);
    EXPECT_NEAR(key.component<Image>().tint.r, 1, 0.01);
}

TEST_F(LevelFaults, ALevelNumberBeyondTheLargestPlaysTheLargestAndSaysSo) {
    for (int stored : {PlayVerse::MaxLevel + 1, 1000000000, INT_MAX}) {
        logged.clear();
        start(stored);
        EXPECT_EQ(findWithTag("LevelText").component<Text>().text,
                  "Level " + std::to_string(PlayVerse::MaxLevel));
        EXPECT_THAT(logged, testing::Contains(HasSubstr(std::to_string(stored)))) << stored;
        stage().runFor(1.3f);
        ASSERT_EQ(verse().InstrumentNotes.size(), 4u);
        EXPECT_EQ(verse().InstrumentNotes[0]->size(),
                  static_cast<size_t>(PlayVerse::NotesPerInstrument(PlayVerse::MaxLevel, 4)));
    }
    // The largest level is played to its end and won, and its rank is stored.
    runDemonstration();
    for (PlayNote* p : pads()) playPhrase(*p);
    stage().runFor(0.5f);
    EXPECT_TRUE(verse().End->activeSelf());
}

TEST(LevelArithmetic, NoLevelNumberOverflowsTheSizesOrTheTemplateIndex) {
    // a = 153391689 and b = 134217728; their sum passes through single precision.
    EXPECT_NEAR(PlayVerse::NotesPerInstrument(INT_MAX, 1), 153391689 + 134217728, 64);
    for (int k = 0; k < 4; ++k) {
        const int i = LevelBuilder::TemplateIndex(INT_MAX, k, 8);
        EXPECT_GE(i, 0);
        EXPECT_LT(i, 8);
    }
    EXPECT_EQ(LevelBuilder::TemplateIndex(INT_MAX, 3, 8),
              static_cast<int>((1 + 9 + 2147483647LL) % 8));
}

// Under the address sanitizer these fail where a sequence writes through a plain reference.
TEST_F(LevelFaults, DestroyingAGrowingLampEndsTheGrowingWithALogLine) {
    start(65);  // three lamps, grown one after the other
    runTo(0.5);
    SceneObject& row = lamps().object();
    ASSERT_EQ(row.childCount(), 2);  // the background and the growing lamp
    stage().runtime().destroyNow(*row.childAt(1));
    stage().runFor(3);
    EXPECT_THAT(logged, testing::Contains(HasSubstr("missing part")));
    EXPECT_FALSE(lamps()._indicators[0]);
}

TEST_F(LevelFaults, DestroyingTheSignalOrTheStripDuringTheDemonstrationStopsIt) {
    for (const char* name : {"Signal", "Strip"}) {
        start(33);
        runTo(1.5);  // the demonstration waits on its first instrument
        stage().runtime().destroyNow(*findByName(name));
        logged.clear();
        stage().runFor(12);
        EXPECT_THAT(logged, testing::Contains(HasSubstr("missing part"))) << name;
        EXPECT_EQ(timeRank().runningDrains(), 0) << name;
    }
}

// The shipped scenes: the reset control must reach the store that lives for the run.
TEST(GameFlow, MenuLevelMenuResetLeavesTheEmptyRecord) {
    echoband::registerGameComponents();
    StageOptions o;
    o.scenes = echoband::gameScenes();
    Stage stage(o);
    auto old = setLogSink([](std::string_view) {});
    stage.loadScene(0);
    stage.step(2);
    stage.tap(stage.centreOf(*findByName("PlayButton")));
    stage.step(3);
    ASSERT_EQ(stage.runtime().activeSceneIndex(), 1);
    stage.runFor(0.5f);
    stage.runtime().loadScene(0);
    stage.step(3);
    ASSERT_EQ(stage.runtime().activeSceneIndex(), 0);
    const auto loadsBefore = stage.runtime().sceneLoads();
    stage.tap(stage.centreOf(*findByName("Reset")));
    stage.runFor(1);  // the question fades in
    stage.tap(stage.centreOf(findByName("ResetQuestion")->child("Card").child("Yes")));
    stage.step(3);
    setLogSink(old);
    EXPECT_EQ(std::filesystem::file_size(stage.dataDir() + "/sav.sav"), 444u);
    EXPECT_EQ(stage.runtime().sceneLoads(), loadsBefore + 1);  // the menu was loaded again
}

TEST(GameFlow, TheMenuSumsRanksAnotherWriterMadeWithoutOverflow) {
    echoband::registerGameComponents();
    StageOptions o;
    o.scenes = echoband::gameScenes();
    Stage stage(o);
    PlayerProgress p = resetProgress();
    for (int32_t r : {3, INT_MAX, INT_MAX}) p.LevelsStars.Add(r);
    ASSERT_TRUE(writeSaveFile(stage.dataDir() + "/sav.sav", p, nullptr));
    stage.loadScene(0);
    stage.step(2);
    // Each rank counts as at most 3, the most a level earns.
    EXPECT_EQ(findByName("LevelsLeds")->component<Text>().text, "9");
    // An entry far above 3 shows the three leds of a best rank, no more.
    SceneObject& level2 = *findByName("Page")->childAt(1);
    ASSERT_GE(level2.childCount(), 4);
    for (int m = 1; m < level2.childCount(); ++m)
        EXPECT_EQ(level2.childAt(m)->component<Image>().color, kLit) << m;
}

TEST(GameFlow, ACallWhoseTargetIsGoneLogsOneLineNamingIt) {
    echoband::registerGameComponents();
    Stage stage;
    stage.loadJson(Json::parse(R"({"objects": [
        {"name": "Gone", "id": "gone", "components": [{"type": "Signal"}]},
        {"name": "Go", "components": [{"type": "Button", "onClick": [
            {"target": {"object": "gone"}, "call": "Signal.StopSignal"}]}]}]})"));
    stage.step();
    stage.runtime().destroyNow(*findByName("Gone"));
    std::vector<std::string> lines;
    auto old = setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    findByName("Go")->component<Button>().press();
    setLogSink(old);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("Signal.StopSignal"));

    // A delayed call by name whose component is destroyed before it is due.
    SceneObject& later = stage.runtime().createObject("Later");
    later.addComponent<Signal>().invoke("StopSignal", 0.1f);
    stage.runtime().destroyNow(later);
    lines.clear();
    old = setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    stage.runFor(0.2f);
    setLogSink(old);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("StopSignal"));
}

namespace flow {

// The shipped scenes on a stage, with the progress store the program creates.
struct ShippedGame {
    explicit ShippedGame(int level) {
        echoband::registerGameComponents();
        StageOptions o;
        o.scenes = echoband::gameScenes();
        stage = std::make_unique<Stage>(o);
        preferences().setInt("LevelNumber", level);
        stage->runtime().createObject("Store").addComponent<GlobalSaveLoad>();
    }
    std::unique_ptr<Stage> stage;
    LogSink old = setLogSink([this](std::string_view s) { logged.emplace_back(s); });
    std::vector<std::string> logged;
    ~ShippedGame() { setLogSink(old); }
};

}  // namespace flow

TEST(GameFlow, AReplayShowsStopSoASecondTapStopsItInsteadOfPlayingTheVerseTwice) {
    flow::ShippedGame g(1);
    g.stage->loadScene(1);
    auto journal = installSoundJournal(g.stage->runtime());
    Image& play = findByName("Play")->component<Image>();
    Image& stop = findByName("Stop")->component<Image>();
    ASSERT_TRUE(g.stage->runUntil([&] { return play.enabled(); }, 20));  // the demonstration ended
    const Vec2 round = g.stage->centreOf(play.object());
    g.stage->tap(round);
    g.stage->runFor(0.3f);
    EXPECT_TRUE(stop.enabled());  // the replay shows Stop where Play was
    EXPECT_FALSE(play.enabled());
    const double second = g.stage->runtime().time();
    g.stage->tap(round);
    g.stage->runFor(4);
    int notes = 0;
    for (const PlayRecord& r : *journal)
        if (!r.overlay && r.time > second) ++notes;
    // Stopped during its focusing wait, the replay sounds at most the note it had begun.
    EXPECT_LE(notes, 1);
    EXPECT_TRUE(play.enabled());
    EXPECT_FALSE(stop.enabled());
}

TEST(GameFlow, StartingOverOpensTheMenuOnItsFirstPage) {
    flow::ShippedGame g(1);
    PlayerProgress p = resetProgress();
    for (int i = 0; i < 20; ++i) p.LevelsStars.Add(3);
    ASSERT_TRUE(writeSaveFile(g.stage->dataDir() + "/sav.sav", p, nullptr));
    preferences().setInt("CurrentPage", 1);
    g.stage->loadScene(0);
    g.stage->runFor(1);
    ASSERT_EQ(findOneOf<Assets::Scripts::MainMenu::MainMenuController>()->_curPage, 1);
    g.stage->tap(g.stage->centreOf(*findByName("Reset")));
    g.stage->runFor(1);
    g.stage->tap(g.stage->centreOf(findByName("ResetQuestion")->child("Card").child("Yes")));
    g.stage->runFor(1);
    EXPECT_EQ(preferences().getInt("CurrentPage", -1), 0);
    EXPECT_EQ(findOneOf<Assets::Scripts::MainMenu::MainMenuController>()->_curPage, 0);
}

TEST(GameFlow, AStoredPagePastTheLastLevelOpensTheLastPageAndSaysSo) {
    for (int stored : {63, 134217727, INT_MAX}) {
        flow::ShippedGame g(1);
        preferences().setInt("CurrentPage", stored);
        g.stage->loadScene(0);
        g.stage->runFor(1);
        auto* menu = findOneOf<Assets::Scripts::MainMenu::MainMenuController>();
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->_curPage, 62) << stored;
        EXPECT_THAT(g.logged, ::testing::Contains(HasSubstr("is past the last page"))) << stored;
        EXPECT_THAT(g.logged, ::testing::Not(::testing::Contains(HasSubstr("operation stopped"))));
        // Next does not page beyond it.
        menu->NextPage();
        g.stage->runFor(1);
        EXPECT_EQ(menu->_curPage, 62);
    }
}

}  // namespace
}  // namespace test
