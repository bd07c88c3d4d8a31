// The level pages and the menu's questions on a small menu scene without a picker (16 plain
// level buttons, a page whose turn clips last 0.5 s forward and 0.25 s back), and the shipped menu.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numeric>

#include "app/back_key.h"
#include "app/game.h"
#include "app/keyboard.h"
#include "engine/core/log.h"
#include "engine/ui/animation.h"
#include "freeplay/canvas_helper.h"
#include "freeplay/getter_non_game.h"
#include "freeplay/instruments_getter.h"
#include "menu/locked_level.h"
#include "menu/main_menu_controller.h"
#include "menu/menu_dialogs.h"
#include "progress/global_save_load.h"
#include "progress/save_file.h"
#include "support/stage_lookups.h"
#include "support/test_paths.h"

namespace {

using namespace platform;
using namespace Assets::Scripts::MainMenu;
using namespace Assets::Scripts::Utils;

// Leds are compared with these exact values: green for lit, dark for unlit on an open level, grey
// for a locked level.
const Color kLit{0, 1, 0, 1};
const Color kUnlit{0.212f, 0.251f, 0.278f, 1};
const Color kGrey{0.5f, 0.5f, 0.5f, 1};

// Parses the file anew on each call, so a test can change its scene without affecting the others.
Json fixtureScene() {
    std::ifstream f(std::string(testDataDir()) + "/scenes/menu.json");
    return Json::parse(f);
}

class Menu : public ::testing::Test {
protected:
    Menu() {
        echoband::registerGameComponents();
        // The sink keeps this fixture's address and collects each log line for the tests that
        // check what was reported.
        old = setLogSink([this](std::string_view l) { lines.emplace_back(l); });
    }
    // Has to happen in the destructor's body: members are destroyed in reverse order, so `lines`
    // goes before `stage`, and anything the stage logged while closing would otherwise be written
    // to a dead vector.
    ~Menu() override { setLogSink(old); }

    // A stage whose save holds `stars` (none written when null), on the menu scene `scene`.
    void open(const std::vector<int32_t>* stars, int currentPage = -1, Json scene = fixtureScene(),
              bool realAssets = false) {
        // The old stage must be gone before the new one is built. Assigning alone would construct
        // the second while the first still exists.
        stage.reset();
        StageOptions o;
        if (!realAssets) {
            o.assetDir = testDataDir();
            o.scenes = {{"Menu", "scenes/menu.json"}, {"Level", "scenes/level.json"}};
        } else {
            o.scenes = echoband::gameScenes();
        }
        stage = std::make_unique<Stage>(o);
        // The save and the stored page are written before the scene loads, because the menu reads
        // them when it starts. With null no file is made, which stands for a first run.
        if (stars) {
            PlayerProgress pp;
            for (int32_t s : *stars) pp.LevelsStars.Add(s);
            std::string error;
            ASSERT_TRUE(writeSaveFile(stage->dataDir() + "/sav.sav", pp, &error)) << error;
        }
        if (currentPage >= 0) preferences().setInt("CurrentPage", currentPage);
        // With real assets the scene is loaded by index from the game's own list, and the `scene`
        // argument is ignored.
        if (realAssets)
            stage->loadScene(0);
        else
            stage->loadJson(scene, "Menu");
        // One frame lets the components start, so labels, leds and handlers are in place when a
        // test looks at them.
        stage->step();
    }
    void open(std::vector<int32_t> stars, int currentPage = -1) { open(&stars, currentPage); }

    MainMenuController& menu() { return requireOneOf<MainMenuController>(); }
    MenuDialogs& dialogs() { return requireOneOf<MenuDialogs>(); }
    SceneObject& page() { return findByName("Levels")->child("Page"); }
    SceneObject& button(int k) { return *page().childAt(k); }
    std::string label(int k) { return button(k).childAt(0)->component<Text>().text; }
    // Child 0 of a button is its label and children 1 to 3 are its leds, so m counts from 1.
    Color led(int k, int m) { return button(k).childAt(m)->component<Image>().color; }
    // An open level has one click handler and a locked one has none, which makes this count the
    // test for whether a level can be started.
    int handlers(int k) { return button(k).component<Button>().clickHandlerCount(); }
    std::string ledTotal() { return findByName("LevelsLeds")->component<Text>().text; }
    std::vector<std::string> labels() {
        std::vector<std::string> v;
        for (int k = 0; k < page().childCount(); ++k) v.push_back(label(k));
        return v;
    }
    // Goes through a real pointer tap at the button's centre, so anything lying over the button
    // would take it. The extra frame lets a requested scene load happen.
    void tap(int k) {
        stage->tap(stage->centreOf(button(k)));
        stage->step();
    }
    bool shown(const char* name) { return MenuDialogs::Shown(findByName(name)); }

    std::unique_ptr<Stage> stage;
    std::vector<std::string> lines;
    LogSink old;
};

// Both ends are included: numbers(17, 32) gives the 16 labels of page 1.
std::vector<std::string> numbers(int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back(std::to_string(i));
    return v;
}

// What a level button shows: lit leds for a recorded level, 'n' for the next one, 'x' locked.
struct PageCase {
    const char* name;
    std::vector<int32_t> stars;
    // Tells a missing save from an empty one: both have no stars here, but a missing save becomes
    // the record [0], while an empty one stays empty.
    bool writeSave;
    int currentPage;
    std::string total;
    // Equals 16 x page + 1, so 17 for page 1 and 49 for page 3.
    int firstLabel;
    std::string states;  // per button: '0'..'3' recorded with that many lit, 'n' next, 'x' locked
};

class MenuPages : public Menu, public ::testing::WithParamInterface<PageCase> {};

TEST_P(MenuPages, ShowTheLabelsLedsAndOpenLevelsOfTheRecord) {
    const PageCase& c = GetParam();
    open(c.writeSave ? &c.stars : nullptr, c.currentPage);
    EXPECT_EQ(ledTotal(), c.total);
    EXPECT_EQ(labels(), numbers(c.firstLabel, c.firstLabel + 15));
    // The loop reads one character per button, so a shorter string must stop the test before it is
    // indexed.
    ASSERT_EQ(c.states.size(), 16u);
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE("button " + std::to_string(k) + " labelled " + label(k));
        char s = c.states[static_cast<size_t>(k)];
        EXPECT_EQ(handlers(k), s == 'x' ? 0 : 1);
        for (int m = 1; m <= 3; ++m) {
            // For a recorded level the digit is the number of lit leds: with '2', leds 1 and 2 are
            // lit and led 3 is not. The next level is open but has all three unlit.
            Color want = s == 'x' ? kGrey : s == 'n' ? kUnlit : (m <= s - '0' ? kLit : kUnlit);
            EXPECT_EQ(led(k, m), want) << "led " << m;
        }
    }
}

// In the case with twenty entries, page 1 starts at level 17, so its first four buttons are
// recorded, level 21 is next and the rest are locked. In the last case the ranks count as 3, 3 and
// 0, which makes the total 6.
INSTANTIATE_TEST_SUITE_P(
    Records, MenuPages,
    ::testing::Values(
        // A first run makes the record [0]: level 1 recorded with no led, level 2 open.
        PageCase{"NewSave", {}, false, -1, "0", 1, "0nxxxxxxxxxxxxxx"},
        PageCase{"AfterAReset", {}, true, -1, "0", 1, "nxxxxxxxxxxxxxxx"},
        PageCase{"ThreeAndTwo", {3, 2}, true, -1, "5", 1, "32nxxxxxxxxxxxxx"},
        PageCase{"StoredPageOneWithTwentyEntries", std::vector<int32_t>(20, 1), true, 1, "20", 17,
                 "1111nxxxxxxxxxxx"},
        PageCase{"AnEntryAboveTheLedCountLightsThemAll", {7}, true, -1, "3", 1, "3nxxxxxxxxxxxxxx"},
        PageCase{
            "APageBeyondTheLastOpenLevelIsAllLocked", {2}, true, 3, "2", 49, "xxxxxxxxxxxxxxxx"},
        // A damaged save's ranks count as 0 to 3 in the total (the 7 above counts as 3).
        PageCase{"ANegativeRankCountsAsNone", {-100}, true, -1, "0", 1, "0nxxxxxxxxxxxxxx"},
        PageCase{"HugeAndNegativeRanksCountAsThreeAndNone",
                 {2147483647, 2147483647, -5},
                 true,
                 -1,
                 "6",
                 1,
                 "330nxxxxxxxxxxxx"}),
    [](const auto& info) { return info.param.name; });

TEST_F(Menu, ColoursRunFromGreenToRedAndCyclerPhasesRepeatEveryFiveButtons) {
    open({3, 2});
    const float cycler[] = {0, 0.2f, 0.4f, 0.6f, 0.8f};
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE("button " + std::to_string(k));
        // Red rises by 1/16 per button while green falls by the same, so button 0 is already 1/16
        // red and button 15 is pure red. The phase depends on k mod 5: button 7 has 0.4, like
        // button 2.
        float t = static_cast<float>(k + 1) / 16;
        Color c = button(k).component<Image>().color;
        EXPECT_FLOAT_EQ(c.r, t);
        EXPECT_FLOAT_EQ(c.g, 1 - t);
        EXPECT_FLOAT_EQ(c.b, 0);
        EXPECT_FLOAT_EQ(c.a, 1);
        EXPECT_NEAR(button(k).component<AnimationController>().GetFloat("Cycler"), cycler[k % 5],
                    1e-6);
    }
    EXPECT_EQ(button(15).component<Image>().color, (Color{1, 0, 0, 1}));
}

TEST_F(Menu, StartPlaysTheEntranceAndHandsNoPickerAnything) {
    open({1});
    EXPECT_EQ(findByName("Main")->component<AnimationController>().CurrentState(), "MenyIn");
    // The fixture scene has no picker. The menu must cope with that silently, which the empty log
    // shows.
    EXPECT_EQ(findOneOf<InstrumentsGetter>(), nullptr);
    EXPECT_THAT(lines, ::testing::IsEmpty());
}

TEST_F(Menu, ThePickerGetsTheRecordsRanksListItselfWhicheverStartsFirst) {
    for (bool pickerFirst : {true, false}) {
        SCOPED_TRACE(pickerFirst ? "picker before the menu" : "picker after the menu");
        Json scene = fixtureScene();
        Json picker = {{"name", "Instruments"},
                       {"components",
                        {{{"type", "GroupFade"}, {"alpha", 0}, {"interactable", false}},
                         {{"type", "InstrumentsGetter"}}}}};
        // Index 1 is the canvas. Putting the picker before or after its other children changes
        // which of the two components starts first.
        auto& canvasKids = scene["objects"][1]["children"];
        canvasKids.insert(pickerFirst ? canvasKids.begin() : canvasKids.end(), picker);
        std::vector<int32_t> stars{3, 2, 1};
        open(&stars, -1, scene);
        InstrumentsGetter& getter = requireOneOf<InstrumentsGetter>();
        ASSERT_TRUE(menu()._playerProgress);
        // Compares addresses: the picker must refer to the record's own list, not to a copy that
        // could fall behind it.
        EXPECT_EQ(getter.Availables.get(), &menu()._playerProgress->LevelsStars);
        EXPECT_EQ(getter.LedTotal(), 6);
    }
}

TEST_F(Menu, TappingTheButtonLabelledSevenStoresSevenAndLoadsTheLevel) {
    // Six recorded levels make level 7 the next one, so it is open although it is not in the
    // record yet.
    open(std::vector<int32_t>(6, 2));
    ASSERT_EQ(label(6), "7");
    tap(6);
    EXPECT_EQ(preferences().getInt("LevelNumber", 0), 7);
    EXPECT_EQ(stage->runtime().activeSceneIndex(), 1);
}

TEST_F(Menu, TappingALockedLevelDoesNothing) {
    open({3, 2});
    // 99 is a marker that no button on this page would store. The load counter is needed as well,
    // since reloading the menu would leave the scene index unchanged.
    preferences().setInt("LevelNumber", 99);
    const long long loads = stage->runtime().sceneLoads();
    // With two recorded levels the third button is the next level, so button 3 is the first locked
    // one and button 15 the last.
    tap(3);
    tap(15);
    EXPECT_EQ(preferences().getInt("LevelNumber", 0), 99);
    EXPECT_EQ(stage->runtime().sceneLoads(), loads);
}

TEST_F(Menu, APageTurnRelabelsWhenTheTurnClipHasPlayedAndBackReturnsToTheSamePage) {
    open(std::vector<int32_t>(20, 3));
    menu().NextPage();
    EXPECT_EQ(page().component<AnimationController>().CurrentState(), "TurnOut");
    // Stops just before the clip's end, and the next run of 0.1 s goes just past it, so the
    // relabelling is pinned to between 0.45 and 0.55 s.
    stage->runFor(0.45f);
    EXPECT_EQ(label(0), "1") << "the old page stays until the 0.5 s clip has played";
    stage->runFor(0.1f);
    EXPECT_EQ(labels(), numbers(17, 32));
    // The same button was level 5 with a handler of its own. A count of 1 shows that relabelling
    // replaces the handler instead of adding a second, which would start two levels on one tap.
    EXPECT_EQ(handlers(4), 1);  // 21, the next level
    EXPECT_EQ(handlers(5), 0);

    menu().PreviousPage();
    EXPECT_EQ(page().component<AnimationController>().CurrentState(), "TurnBack");
    // The clip for turning back lasts 0.25 s, so the old labels are still there at 0.2 s and the
    // new ones have to be there at 0.3 s.
    stage->runFor(0.2f);
    EXPECT_EQ(label(0), "17");
    stage->runFor(0.1f);
    EXPECT_EQ(labels(), numbers(1, 16));
    EXPECT_EQ(led(0, 3), kLit);
    EXPECT_EQ(menu()._curPage, 0);
}

TEST_F(Menu, BackOnPageZeroChangesNothing) {
    open({3, 2});
    menu().PreviousPage();
    EXPECT_EQ(page().component<AnimationController>().CurrentState(), "Shown");
    // No turn may even begin: a sequence left waiting here would lay the page out again later.
    EXPECT_EQ(stage->runtime().runningSequences(menu()), 0);
    stage->runFor(1);
    EXPECT_EQ(menu()._curPage, 0);
    EXPECT_EQ(labels(), numbers(1, 16));
}

TEST_F(Menu, OverlappingTurnsEachMoveAPageAndEachLaysOutTheNewest) {
    open({1});
    menu().NextPage();
    stage->runFor(0.2f);
    menu().NextPage();
    // The page number moves at the press and not after the wait, so two quick presses give 2 while
    // the buttons still show page 0.
    EXPECT_EQ(menu()._curPage, 2);
    EXPECT_EQ(stage->runtime().runningSequences(menu()), 2);
    // The first turn's wait ends first and already lays out the page the second press chose.
    stage->runFor(0.35f);
    // Page 2 begins at 2 x 16 + 1 = 33. Labels 17 to 32 are never laid out, and the second wait,
    // when it ends, lays out the same page again.
    EXPECT_EQ(labels(), numbers(33, 48));
    stage->runFor(0.5f);
    EXPECT_EQ(labels(), numbers(33, 48));
    EXPECT_EQ(stage->runtime().runningSequences(menu()), 0);
}

TEST_F(Menu, ATapDuringATurnsWaitStartsTheLevelTheButtonStillShows) {
    open(std::vector<int32_t>(20, 1));
    menu().NextPage();
    stage->runFor(0.2f);
    // The current page is already 1, so a handler that worked out its level from it would start
    // 18. The level must be the 2 that the button shows.
    tap(1);
    EXPECT_EQ(preferences().getInt("LevelNumber", 0), 2);
}

TEST_F(Menu, WithNoClipPlayingAtATurnThePageIsLaidOutAtOnce) {
    Json scene = fixtureScene();
    // A page whose controller has no turn states: its triggers change nothing and nothing plays.
    Json& pageNode = scene["objects"][1]["children"][0]["children"][0]["children"][0];
    // The node is reached by position in the file, so its name is checked before its controller is
    // replaced.
    ASSERT_EQ(pageNode["name"], "Page");
    pageNode["components"][0]["controller"] = {{"states", {{{"name", "Shown"}}}}};
    std::vector<int32_t> stars{1};
    open(&stars, -1, scene);
    menu().NextPage();
    // No frame is stepped in between: with no clip to wait for, the new labels must be there when
    // NextPage returns.
    EXPECT_EQ(labels(), numbers(17, 32));
}

// The next level is the number of entries plus one, whatever the ranks are: four entries give 5
// even with zeros among them. The one exception is a record of a single 0, which gives 1.
TEST_F(Menu, PlayOpensTheFirstLevelNotWonYet) {
    struct {
        std::vector<int32_t> stars;
        int level;
    } cases[] = {{{0}, 1},       {{}, 1},    {{3, 2}, 3}, {{3, 0, 2, 0}, 5},
                 // A level won with no led is won: only a first run's lone 0 means nothing won.
                 {{3, 0}, 3},    {{0, 0}, 3}};
    for (auto& c : cases) {
        IntList list;
        for (int32_t s : c.stars) list.Add(s);
        EXPECT_EQ(MainMenuController::NextLevel(list), c.level);
    }
    open({3, 2});
    menu().PlayNext();
    stage->step();
    EXPECT_EQ(preferences().getInt("LevelNumber", 0), 3);
    EXPECT_EQ(stage->runtime().activeSceneIndex(), 1);
}

TEST_F(Menu, RanksOutsideZeroToThreeAreLoggedOnceAndTheSaveKeepsThem) {
    // These ranks count as 0, 2, 3 and 0, so the total is 5. Three of them are out of range, yet
    // only one line may be logged.
    std::vector<int32_t> stars{-100, 2, 2147483647, -5};
    open(&stars, -1, Json(), true);
    EXPECT_EQ(ledTotal(), "5");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("outside 0 to 3") != std::string::npos;
                            }),
              1)
        << ::testing::PrintToString(lines);
    // The picker counts them the same way, so the always-open first instrument stays open.
    EXPECT_EQ(requireOneOf<InstrumentsGetter>().LedTotal(), 5);
    // Limiting applies to the counting only. The record must keep its odd values, or the next save
    // would overwrite what the file held.
    EXPECT_EQ(std::vector<int32_t>(menu()._playerProgress->LevelsStars.begin(),
                                   menu()._playerProgress->LevelsStars.end()),
              stars);
}

TEST_F(Menu, ALedTotalTooWideForItsBoxIsSetSmallerToFit) {
    // Only a damaged save holds this many levels; its total must still sit inside its box.
    std::vector<int32_t> stars(40000, 3);
    open(&stars, -1, Json(), true);
    Text& total = findByName("LevelsLeds")->component<Text>();
    EXPECT_EQ(total.text, "120000");
    // The width is measured at the size in use, and the lower limit on the font size shows that
    // the text was made to fit without becoming unreadably small.
    EXPECT_LE(total.preferredSize().x, findByName("LevelsLeds")->size().x);
    EXPECT_GT(total.fontSize, 10);
}

TEST_F(Menu, TheBackKeyAsksBeforeQuittingAndClosesTheQuestionAgain) {
    open({1});
    // Presses the scene's own Back button, so its wiring to the dialogs is tested along with them.
    auto back = [&] {
        findByName("Back")->component<Button>().press();
        stage->step();
    };
    back();
    EXPECT_TRUE(shown("QuitQuestion"));
    EXPECT_FALSE(stage->runtime().quitRequested());
    back();
    EXPECT_FALSE(shown("QuitQuestion"));
    back();
    // The question is open again at this point, since the third press asked a second time. Closing
    // it with the second press must not have quit.
    dialogs().ConfirmQuit();
    EXPECT_TRUE(stage->runtime().quitRequested());
}

TEST_F(Menu, TheBackKeyClosesAShownPickerInsteadOfAskingToQuit) {
    Json scene = fixtureScene();
    // Alpha 1 and interactable make the picker count as shown from the start, without playing its
    // fade.
    scene["objects"][1]["children"].push_back(
        {{"name", "Instruments"},
         {"components",
          {{{"type", "GroupFade"}, {"alpha", 1}, {"interactable", true}},
           {{"type", "InstrumentsGetter"}}}}});
    std::vector<int32_t> stars{1};
    open(&stars, -1, scene);
    dialogs().Back();
    EXPECT_FALSE(shown("QuitQuestion"));
    // A hidden picker is not in the way: the next back press asks.
    GroupFade& fade = findByName("Instruments")->component<GroupFade>();
    // Hidden by hand, so the second half does not depend on how long the picker's fade takes.
    fade.alpha = 0;
    fade.interactable = false;
    dialogs().Back();
    EXPECT_TRUE(shown("QuitQuestion"));
}

TEST_F(Menu, InTheShippedPickerTheBackKeyClosesThePopupFirstThenThePickerThenAsks) {
    std::vector<int32_t> stars{3};
    open(&stars, -1, Json(), true);
    InstrumentsGetter& picker = requireOneOf<InstrumentsGetter>();
    // Kept as a pointer because the popup is checked again after it has been switched off.
    SceneObject* popup = requireOneOf<CanvasHelper>().Helper.get();
    auto back = [&] {
        echoband::pressBack(stageRuntime());  // what Escape does
        // Half a second lets a closing fade finish, so each press meets a settled screen and
        // closes exactly one layer: popup, then picker, then the question.
        stage->runFor(0.5f);
    };
    dialogs().OpenPicker();
    stage->runFor(0.5f);
    picker.OpenNonGame();  // an empty band: the popup says so
    ASSERT_TRUE(popup->activeSelf());

    back();
    EXPECT_FALSE(popup->activeSelf());
    EXPECT_TRUE(MenuDialogs::Shown(&picker.object())) << "the picker stays behind the popup";
    back();
    EXPECT_FALSE(MenuDialogs::Shown(&picker.object()));
    EXPECT_FALSE(shown("QuitQuestion"));
    back();
    EXPECT_TRUE(shown("QuitQuestion"));
}

TEST_F(Menu, ResettingAsksFirstThenClearsTheLiveStoresRecordAndReloadsTheMenu) {
    open({3, 3, 2});
    dialogs().ConfirmReset();  // not asked: nothing happens
    stage->step();
    EXPECT_EQ(ledTotal(), "8");

    dialogs().AskReset();
    EXPECT_TRUE(shown("ResetQuestion"));
    // With the reset question open, asking to quit is ignored and does not replace it. Cancel then
    // has only one question to close.
    dialogs().AskQuit();
    EXPECT_FALSE(shown("QuitQuestion")) << "one question at a time";
    dialogs().Cancel();
    EXPECT_FALSE(shown("ResetQuestion"));
    EXPECT_EQ(ledTotal(), "8");

    dialogs().AskReset();
    dialogs().ConfirmReset();
    dialogs().ConfirmReset();  // a double tap resets once
    // Gives the reload time to happen and the new menu time to start.
    stage->step(2);
    EXPECT_EQ(ledTotal(), "0");
    // After a reset the record is empty, so level 1 is the next level and level 2 is locked. On a
    // first run the record is [0] and level 2 is open as well.
    EXPECT_EQ(handlers(0), 1);
    EXPECT_EQ(handlers(1), 0);
    // Asks the store that is still in memory: clearing only the file would let the old ranks
    // return with the next save.
    EXPECT_EQ(GlobalSaveLoad::SaveLoad->LoadPlayerProgress().LevelsStars.Count(), 0);
    EXPECT_FALSE(shown("ResetQuestion"));
}

TEST_F(Menu, TapsDuringThePickersFadesGoToWhatTheyAreHeadingFor) {
    std::vector<int32_t> stars{3};
    open(&stars, -1, Json(), true);
    InstrumentsGetter& picker = requireOneOf<InstrumentsGetter>();
    SceneObject& pickerObject = picker.object();
    auto tapOn = [&](const char* name) {
        stage->tap(stage->centreOf(pickerObject.child(name)));
        stage->step();
    };
    // Fading in, about 60 % visible: the picker's Play answers, not the menu's beneath.
    stage->tap(stage->centreOf(*findByName("FreePlay")));
    // The bounds on alpha below make sure the tap really falls within the fade; with a faster or
    // slower fade the test would otherwise pass without testing it.
    stage->runFor(0.2f);
    ASSERT_GT(pickerObject.component<GroupFade>().alpha, 0.3f);
    ASSERT_LT(pickerObject.component<GroupFade>().alpha, 1.f);
    preferences().setInt("LevelNumber", 99);
    tapOn("Play");
    stage->step(2);
    // The marker 99 would have become a level number if the menu's Play had taken the tap. The
    // popup shows that the picker's Play took it and found an empty band.
    EXPECT_EQ(preferences().getInt("LevelNumber", 0), 99);
    EXPECT_EQ(stage->runtime().activeSceneIndex(), 0);
    EXPECT_EQ(requireOneOf<CanvasHelper>().Helper->activeSelf(), true);
    requireOneOf<CanvasHelper>().Helper->setActive(false);

    // Fading out: a tap where its Play was no longer opens free play.
    stage->runFor(0.5f);
    tapOn("Add");
    stage->runFor(1.2f);
    // The band must not be empty before the second part. With no instrument chosen, Play would not
    // open free play anyway and the check would prove nothing.
    ASSERT_EQ(picker.Instruments, std::vector<int>{0});
    tapOn("Back");
    stage->runFor(0.15f);
    ASSERT_GT(pickerObject.component<GroupFade>().alpha, 0.f);
    tapOn("Play");
    // What lies beneath may take the tap; free play does not open.
    stage->step(3);
    EXPECT_EQ(findOneOf<GetterNonGame>(), nullptr);
    EXPECT_NE(stage->runtime().activeSceneIndex(), 2);
}

TEST_F(Menu, DuringARealPageTurnTheOldPageIsStillLive) {
    std::vector<int32_t> stars(20, 2);
    open(&stars, -1, Json(), true);
    menu().NextPage();
    stage->runFor(0.1f);  // the page is fading out as it slides to the left
    ASSERT_LT(page().component<GroupFade>().alpha, 1.f);
    tap(7);
    // Level 8 is what the button still shows. On the page being turned to, the same button would
    // be level 24.
    EXPECT_EQ(preferences().getInt("LevelNumber", 0), 8);
}

TEST_F(Menu, TheShippedMenuTurnsItsPageWithARealClipAndOpensAtTheStoredPage) {
    std::vector<int32_t> stars(20, 2);
    open(&stars, 1, Json(), true);
    EXPECT_EQ(ledTotal(), "40");
    EXPECT_EQ(labels(), numbers(17, 32));
    EXPECT_EQ(findOneOf<InstrumentsGetter>()->LedTotal(), 40);
    menu().NextPage();
    // Read directly after the turn begins, while the turn clip is the current one. The wait below
    // is built on it, so the test keeps working if the shipped clip's length changes within these
    // bounds.
    float wait = page().component<AnimationController>().CurrentClipLength();
    EXPECT_GT(wait, 0.1f);
    EXPECT_LT(wait, 1.0f);
    stage->runFor(wait + 0.05f);
    EXPECT_EQ(labels(), numbers(33, 48));
    // The menu's ad controller writes its own lines (tests/ads checks them); nothing else is
    // logged.
    std::erase_if(lines, [](const std::string& l) {
        return l.rfind("ads: ", 0) == 0 || l == "Getting Banner";
    });
    EXPECT_THAT(lines, ::testing::IsEmpty());
}

}  // namespace

namespace {

// A locked level keeps the page's colour and grey leds, and adds a lock mark and a darker face;
// a tap on it names the level to win first, and opens nothing.
TEST_F(Menu, ALockedLevelLooksLockedAndATapNamesTheLevelToWinFirst) {
    struct Case {
        std::vector<int32_t> stars;
        int firstLocked;  // button index
        std::string message;
    };
    // With [3, 2] level 3 is next and button 3, level 4, is the first locked one. With [0] level 2
    // is open as well, but the level to win first is still 1, as NextLevel gives for that record.
    for (const Case& c : {Case{{3, 2}, 3, "Win level 3 first"}, Case{{0}, 2, "Win level 1 first"}}) {
        std::vector<int32_t> stars = c.stars;
        open(&stars, -1, {}, /*realAssets=*/true);
        stage->step(60);  // the entrance has played
        for (int k = 0; k < 16; ++k) {
            SCOPED_TRACE("button " + std::to_string(k));
            const bool locked = k >= c.firstLocked;
            SceneObject* lock = button(k).childAt(0)->findChild("Lock");
            ASSERT_NE(lock, nullptr);
            EXPECT_EQ(lock->activeInHierarchy(), locked);
            const Color face = button(k).component<Button>().normalColor;
            EXPECT_EQ(face == kWhite, !locked);
            const float t = static_cast<float>(k + 1) / 16;
            // Being locked must not change the image colour that runs from green to red; the
            // darker look comes from the button's normalColor alone.
            EXPECT_EQ(button(k).component<Image>().color, (Color{t, 1 - t, 0, 1}));
            if (locked) {
                EXPECT_EQ(led(k, 1), kGrey);
            }
        }
        preferences().setInt("LevelNumber", 99);
        const long long loads = stage->runtime().sceneLoads();
        const SceneObject& shaken = button(c.firstLocked + 1);
        const Vec3 still = shaken.worldPosition();
        // Taps the second locked button, one further than the first. The message must still name
        // the next level to win and not simply the level before the tapped one.
        tap(c.firstLocked + 1);
        SceneObject& note = requireOneOf<LockedNote>().object();
        EXPECT_EQ(note.child("Text").component<Text>().text, c.message);
        EXPECT_EQ(note.component<GroupFade>().alpha, 1);
        EXPECT_FALSE(note.component<GroupFade>().catchesInput) << "the note blocks no tap";
        EXPECT_EQ(handlers(c.firstLocked + 1), 0);
        float moved = 0;
        // Takes the largest shift over half a second of frames, because a single sample could fall
        // on a moment when the shaking button crosses its resting place.
        for (int f = 0; f < 30; ++f) {
            stage->step();
            moved = std::max(moved, std::fabs(shaken.worldPosition().x - still.x));
        }
        EXPECT_GT(moved, 1) << "the button is seen to shake";
        EXPECT_NEAR(shaken.worldPosition().x, still.x, 1e-3f) << "the shake ends in place";
        // The offset must be exactly 0, since any remainder would add up over repeated taps and
        // move the button away.
        EXPECT_EQ(button(c.firstLocked + 1).transform().offset.x, 0);
        stage->runFor(2);
        EXPECT_EQ(note.component<GroupFade>().alpha, 0) << "the note fades after a moment";
        EXPECT_EQ(preferences().getInt("LevelNumber", 0), 99);
        EXPECT_EQ(stage->runtime().sceneLoads(), loads);
    }
}

// Four-digit level numbers and a four-digit led total fit their boxes.
TEST_F(Menu, LevelNumbersAndTheLedTotalFitTheirBoxes) {
    std::vector<int32_t> stars(999, 3);
    // Page 62 shows levels 62 x 16 + 1 = 993 to 1008, so it has both three-digit and four-digit
    // labels; 999 levels with 3 leds make 2997.
    open(&stars, 62, {}, /*realAssets=*/true);
    stage->step(60);
    EXPECT_EQ(label(15), "1008");
    EXPECT_EQ(ledTotal(), "2997");
    TextMeasurer& metrics = stage->runtime().textMeasurer();
    auto fits = [&](SceneObject& o, SceneObject* box) {
        SCOPED_TRACE(o.path());
        const Text& text = o.component<Text>();
        // Measures at the fitted size, which is the size drawn, and not at the size set in the
        // scene. The small tolerance absorbs rounding.
        const Vec2 want = metrics.measure(text.text, text.fittedFontSize(), text.bold);
        EXPECT_LE(want.x, o.size().x + 0.01f);
        EXPECT_LE(want.y, o.size().y + 0.01f);
        if (!box) return;
        Vec2 r[4], b[4];  // lower-left, upper-left, upper-right, lower-right
        o.worldCorners(r);
        box->worldCorners(b);
        // Checks left and right edges only, from the lower-left and upper-right corners: the
        // text's own area must not stick out of its box sideways.
        EXPECT_GE(r[0].x, b[0].x);
        EXPECT_LE(r[2].x, b[2].x);
    };
    for (int k = 0; k < 16; ++k) fits(*button(k).childAt(0), &button(k));
    fits(*findByName("LevelsLeds"), findByName("LedsBox"));
}

}  // namespace

namespace {

// The page's offset and opacity through a turn, sampled every frame.
std::pair<float, float> turnExtremes(Stage& stage, MainMenuController& menu, SceneObject& page) {
    menu.NextPage();
    float moved = 0, faded = 1;
    // Sixty frames are one second, longer than a turn takes. Keeping the extremes catches a slide
    // or fade that is over again by the last frame.
    for (int i = 0; i < 60; ++i) {
        stage.step();
        moved = std::max(moved, std::fabs(page.transform().offset.x));
        // A page without a GroupFade leaves the value at 1, which fails the caller's check that
        // the page fades.
        if (GroupFade* f = page.tryComponent<GroupFade>()) faded = std::min(faded, f->alpha);
    }
    return {moved, faded};
}

}  // namespace

TEST_F(Menu, WithReducedMotionAPageTurnFadesWithoutSlidingAndTurnsTheSamePage) {
    for (bool reduced : {false, true}) {
        open(nullptr, -1, fixtureScene(), true);
        // The setting is global and not part of the stage, so it is set after the menu has opened
        // and cleared straight after the turn, before anything else runs.
        platform::setReducedMotion(reduced);
        // Lets the entrance finish, so its own movement is not measured as part of the turn.
        stage->runFor(1);
        const auto [moved, faded] = turnExtremes(*stage, menu(), page());
        platform::setReducedMotion(false);
        EXPECT_EQ(menu()._curPage, 1) << reduced;
        EXPECT_EQ(labels(), numbers(17, 32)) << reduced;
        if (reduced)
            EXPECT_EQ(moved, 0) << "no slide";
        else
            EXPECT_GT(moved, 100);
        EXPECT_LT(faded, 0.2f) << "the page fades either way";
    }
}

TEST_F(Menu, TabReachesTheOptionsControlEnterOpensThemAndBackClosesThem) {
    open(nullptr, -1, fixtureScene(), true);
    stage->runFor(1.5f);
    auto framedName = [&]() -> std::string {
        auto* f = findOneOf<echoband::KeyFocus>();
        // No focus component, no frame or a hidden frame all give an empty name. The frame sits
        // under the control it marks, so its parent's name is the focused control.
        if (!f || !f->_frame || !f->_frame->activeInHierarchy()) return "";
        return f->_frame->parent()->name();
    };
    std::vector<std::string> seen;
    // Twelve presses are the limit, so a control that Tab cannot reach ends in a failed check that
    // prints the names visited, and not in an endless loop.
    for (int i = 0; i < 12 && framedName() != "Options"; ++i) {
        echoband::pressKey(stage->runtime(), {platform::Key::Tab, false, false});
        stage->step();
        seen.push_back(framedName());
    }
    ASSERT_EQ(framedName(), "Options") << ::testing::PrintToString(seen);
    EXPECT_EQ(seen.front(), "Sound") << "reading order starts at the top left";
    echoband::pressKey(stage->runtime(), {platform::Key::Enter, false, false});
    stage->runFor(0.2f);
    EXPECT_TRUE(shown("OptionsPanel"));
    echoband::pressBack(stage->runtime());
    stage->runFor(0.2f);
    EXPECT_FALSE(shown("OptionsPanel"));
}
