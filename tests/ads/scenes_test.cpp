// The shipped scenes' ad wiring: the banner on the menu, gone in the level; an interstitial loaded
// when a level is won and shown on the way to the next one.
#include <gmock/gmock.h>

#include "ads/stand_in_network.h"
#include "ads_fixture.h"
#include "app/back_key.h"
#include "app/game.h"
#include "level/play_verse.h"
#include "engine/ui/ui.h"
#include "player/pause_panel.h"
#include "progress/global_save_load.h"

namespace test {
namespace {

using ::testing::ElementsAre;

// Each test gets a stage that knows the shipped scenes, in place of the one the base fixture sets
// up, and reads the fake network's call log to see what a scene change did. Scene indices are
// positions in gameScenes(): 0 is the menu, 1 the level and 2 free play.
class ShippedScenes : public AdsTest {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        echoband::registerGameComponents();
        // The base's stage is destroyed before the new one is built; assigning straight over it
        // would build the second while the first was still alive.
        stage.reset();
        StageOptions o;
        o.scenes = echoband::gameScenes();
        stage = std::make_unique<Stage>(o);
        useFake();
    }
    // Starts in a scene as the program does, with the progress store made first.
    void startIn(int scene) {
        stage->runtime()
            .createObject("Store")
            .addComponent<Assets::Scripts::Utils::GlobalSaveLoad>();
        // Fixes the stored level number before the scene loads, so the run doesn't depend on what
        // the preferences held.
        preferences().setInt("LevelNumber", 1);
        stage->loadScene(scene);
        stage->step(2);
    }
    // Keeps the calls that load, show or remove an ad, in order, and drops the set-up calls.
    // rfind(x, 0) == 0 means "starts with x", so "handler ..." is left out and "remove banner
    // defaultBanner" stays. A call with an unlisted prefix is kept, so an unexpected one fails the
    // exact lists below.
    std::vector<std::string> adCalls() const {
        std::vector<std::string> out;
        for (auto& c : fake->calls)
            if (c.rfind("handler", 0) != 0 && c.rfind("initialize", 0) != 0 &&
                c.rfind("testing", 0) != 0 && c.rfind("gender", 0) != 0 &&
                c.rfind("keywords", 0) != 0)
                out.push_back(c);
        return out;
    }
};

TEST_F(ShippedScenes, TheMenuShowsTheBanner) {
    startIn(0);
    ASSERT_NE(admobdemo::Live.get(), nullptr);
    EXPECT_FALSE(admobdemo::Live->AdsBanner.empty());
    EXPECT_FALSE(admobdemo::Live->AdsInter.empty());
    EXPECT_THAT(adCalls(), ElementsAre("show banner smart bottom-centre 0 defaultBanner"));

    // A level and the menu again: the banner goes and comes back, through the one controller.
    admobdemo* live = admobdemo::Live.get();
    stage->runtime().loadScene(1);
    stage->step(2);
    stage->runtime().loadScene(0);
    stage->step(2);
    // The log has run on since the start, so the first show is still in it and only the last two
    // lines are new.
    EXPECT_THAT(adCalls(), ElementsAre("show banner smart bottom-centre 0 defaultBanner",
                                       "remove banner defaultBanner",
                                       "show banner smart bottom-centre 0 defaultBanner"));
    // The menu was loaded twice, yet the live controller is the same object, with one banner
    // handler and one initialisation. A second handler would report each banner event twice.
    EXPECT_EQ(admobdemo::Live.get(), live);
    EXPECT_EQ(fake->handlerCount(AdKind::Banner), 1);
    EXPECT_EQ(fake->count("initialize echoband-banner echoband-interstitial"), 1);
}

TEST_F(ShippedScenes, ALevelRemovesTheBannerLoadsAtTheWinAndShowsOnNext) {
    startIn(0);
    stage->runtime().loadScene(1);
    stage->step(2);
    EXPECT_THAT(adCalls(), ElementsAre("show banner smart bottom-centre 0 defaultBanner",
                                       "remove banner defaultBanner"));
    // Clears the menu's part of the log, so the lists from here on hold only what the level
    // causes.
    fake->calls.clear();
    stage->runFor(3);
    EXPECT_THAT(adCalls(), ElementsAre()) << "nothing interrupts the level";

    // The level is won by hand: switching on the End object is what sets off the load, so no verse
    // has to be played.
    SceneObject* end = requireOneOf<Assets::Scripts::InGameMechanics::PlayVerse>().End.get();
    ASSERT_NE(end, nullptr);
    end->setActive(true);  // as the win does
    stage->step(2);
    EXPECT_THAT(adCalls(), ElementsAre("load interstitial"));

    // The level's scene holds its own controller beside the live one from the menu. A Ref is used
    // because the check at the end needs it to turn false once that object is destroyed; a raw
    // pointer would dangle.
    Ref<admobdemo> levelCopy;
    for (admobdemo* c : findAllOf<admobdemo>())
        if (!c->isLive()) levelCopy = c;
    ASSERT_TRUE(levelCopy);
    SceneObject* next = findByName("Next");
    ASSERT_NE(next, nullptr);
    // The fake isn't ready yet, so Next can only ask for the show. The new level starts meanwhile,
    // which explains its banner removal coming before the interstitial.
    next->component<Button>().press();
    stage->step(2);
    EXPECT_THAT(adCalls(), ElementsAre("load interstitial", "remove banner defaultBanner"))
        << "the show takes the load over, and the next level starts";
    // The request outlives the scene change: one step after the fake turns ready, the ad is shown
    // without another press.
    fake->ready = true;
    stage->step();
    EXPECT_THAT(adCalls(), ElementsAre("load interstitial", "remove banner defaultBanner",
                                       "show interstitial"));
    EXPECT_FALSE(levelCopy) << "the level's copy went with its scene";
    EXPECT_EQ(findAllOf<admobdemo>().size(), 2u) << "the live one and the new level's copy";
}

TEST_F(ShippedScenes, FreePlayRemovesTheMenusBannerAndTheMenuBringsItBack) {
    startIn(0);
    stage->runtime().loadScene(2);
    stage->step(2);
    EXPECT_THAT(adCalls(), ElementsAre("show banner smart bottom-centre 0 defaultBanner",
                                       "remove banner defaultBanner"))
        << "a banner over free play would cover its keys";
    stage->runtime().loadScene(0);
    stage->step(2);
    EXPECT_THAT(adCalls(), ElementsAre("show banner smart bottom-centre 0 defaultBanner",
                                       "remove banner defaultBanner",
                                       "show banner smart bottom-centre 0 defaultBanner"));
    EXPECT_EQ(fake->handlerCount(AdKind::Banner), 1);
}

TEST_F(ShippedScenes, TheBackKeyClosesAShownInterstitialBeforeItLeavesTheLevel) {
    ads::chooseAdNetwork([] {
        return std::make_unique<ads::StandInAdNetwork>(ads::StandInSettings{0, false});
    });
    startIn(1);
    // The cast holds because the factory chosen just above makes this very type.
    auto& net = static_cast<ads::StandInAdNetwork&>(ads::AdNetwork::instance());
    admobdemo::Live->ShowInter();
    stage->step(3);
    ASSERT_TRUE(net.interstitialShowing());

    echoband::pressBack(stageRuntime());
    stage->runFor(1);
    EXPECT_FALSE(net.interstitialShowing());
    EXPECT_EQ(stage->runtime().activeSceneIndex(), 1) << "the ad took the key, not the level";
    // The close is reported to the controller's handler exactly once, as a logged line.
    EXPECT_EQ(linesEqual("handler onAdmobEvent---onAdClosed   stand-in interstitial closed"), 1);

    // With no ad up, Back pauses the level; the pause panel's Menu leaves it.
    echoband::pressBack(stageRuntime());
    stage->runFor(1);
    EXPECT_EQ(stage->runtime().activeSceneIndex(), 1);
    ASSERT_TRUE(echoband::PausePanel::anyOpen());
    platform::SceneObject* menu = platform::findByName("Pause");
    ASSERT_NE(menu, nullptr);
    // The button is reached by its path under the Pause object, so renaming a step of that path in
    // the scene breaks this test.
    menu->child("Panel").child("Buttons").child("Menu").component<platform::Button>().press();
    stage->runFor(1);
    EXPECT_EQ(stage->runtime().activeSceneIndex(), 0) << "the pause panel's Menu leaves the level";
}

TEST_F(ShippedScenes, StartingInALevelItsControllerIsTheOneThatLives) {
    // With no menu before it, the level's own controller becomes the live one and stays so when
    // the menu loads. Its first call removes a banner that was not shown yet, which is why the
    // list starts with a removal.
    startIn(1);
    admobdemo* live = admobdemo::Live.get();
    ASSERT_NE(live, nullptr);
    stage->runtime().loadScene(0);
    stage->step(2);
    EXPECT_EQ(admobdemo::Live.get(), live);
    EXPECT_EQ(fake->handlerCount(AdKind::Interstitial), 1);
    EXPECT_THAT(adCalls(), ElementsAre("remove banner defaultBanner",
                                       "show banner smart bottom-centre 0 defaultBanner"));
}

}  // namespace
}  // namespace test
