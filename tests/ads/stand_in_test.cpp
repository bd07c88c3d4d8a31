// The stand-in network: loads that take their time or fail, every event to every handler, the
// banner at the bottom centre, the interstitial over everything until its close control.
#include <gmock/gmock.h>

#include "ads/stand_in_network.h"
#include "ads_fixture.h"
#include "app/game.h"
#include "engine/core/app_pause.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui.h"

namespace test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class StandInTest : public AdsTest {
protected:
    // Settings are the load time in seconds and whether loads fail. Handler A listens to both
    // kinds and B to interstitials only, so one interstitial event gives an A line and then a B
    // line, while a banner event gives just an A line.
    ads::StandInAdNetwork& useStandIn(ads::StandInSettings s) {
        // The settings are captured by value, since the factory may be kept after this call has
        // returned.
        ads::chooseAdNetwork([s] { return std::make_unique<ads::StandInAdNetwork>(s); });
        net = &static_cast<ads::StandInAdNetwork&>(ads::AdNetwork::instance());
        net->attach(stageRuntime());
        net->addEventHandler(AdKind::Banner, record("A"));
        net->addEventHandler(AdKind::Interstitial, record("A"));
        net->addEventHandler(AdKind::Interstitial, record("B"));
        return *net;
    }
    ads::AdEventHandler record(const std::string& who) {
        // The message is dropped; only who heard which event is kept, such as "B onAdClosed".
        return [this, who](const std::string& name, const std::string&) {
            events.push_back(who + " " + name);
        };
    }
    // A canvas with one button in the middle that counts its clicks.
    void loadCanvas() {
        Json scene = {{"objects",
                       {{{"name", "Canvas"},
                         {"components", {{{"type", "Canvas"}}}},
                         {"children",
                          {{{"name", "Under"},
                            {"rect", {{"size", {600, 300}}}},
                            {"components", {{{"type", "Image"}}, {{"type", "Button"}}}}}}}}}}};
        stage->loadJson(scene);
        // The counter shows whether a touch got through to the scene beneath an ad.
        findByName("Under")->component<Button>().addClickHandler([this] { ++underClicks; });
    }
    SceneObject* overlayChild(const std::string& name) {
        // Null means either that there is no overlay at all or that it has no such child, so the
        // tests can use it for "nothing drawn" in both cases.
        SceneObject* o = findByName("StandInAds");
        return o ? o->findChild(name) : nullptr;
    }
    // x, y, w, h in canvas units.
    Rect canvasRect(const SceneObject& o) {
        // Corners 0 and 2 lie diagonally opposite, the lower left and the upper right, so y is
        // measured from the bottom of the canvas.
        Vec2 c[4];
        o.worldCorners(c);
        Vec2 lo = stage->worldToCanvas(c[0]), hi = stage->worldToCanvas(c[2]);
        return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    }

    // Not owned; it points at the network that AdNetwork::instance() returned in useStandIn.
    ads::StandInAdNetwork* net = nullptr;
    std::vector<std::string> events;
    int underClicks = 0;
};

TEST_F(StandInTest, AShownInterstitialHoldsTheGameUntilItsCloseControlIsTapped) {
    loadCanvas();
    auto& n = useStandIn({0.1f, false});
    n.loadInterstitial();
    stage->runFor(0.2f);
    // A loaded ad alone doesn't hold the game; only showing it does.
    EXPECT_FALSE(echoband::gameHeld());
    n.showInterstitial();
    ASSERT_TRUE(n.interstitialShowing());
    EXPECT_TRUE(echoband::gameHeld());

    // The frame loop's turn: the game's clock stands still, its input still flows.
    Runtime& rt = stage->runtime();
    // Frames go through AppPause here instead of stage->step(), because the pause between the hold
    // and the game's clock is what is being tested.
    AppPause pause;
    // The input goes into the first frame only, so a tap isn't repeated. The hold is read before
    // each frame, so a change made during a frame counts from the next one.
    auto frames = [&](int count, RawInput in = {}) {
        for (int f = 0; f < count; ++f) {
            pause.setHeld(echoband::gameHeld());
            pause.frame(rt, 1.f / 60, f == 0 ? in : RawInput{});
        }
    };
    const double before = rt.time();
    // Two seconds' worth of frames, none of which may reach the game's clock.
    frames(120);
    EXPECT_DOUBLE_EQ(rt.time(), before);
    EXPECT_TRUE(rt.audio().paused());

    SceneObject* close = overlayChild("Interstitial")->findChild("Close");
    ASSERT_TRUE(close);
    const Vec2 w = stage->canvasToWorld(stage->centreOf(*close));
    // Pointer input counts y from the top and the world from the bottom, hence the flip: on a
    // screen 1080 high, a world y of 1000 becomes 80.
    const Vec2 px{w.x, rt.screenSize().y - w.y};
    RawInput tap;
    // Down and Up arrive in the same frame, and the close control must still take them as a tap.
    tap.pointer.push_back({RawPointer::Kind::Down, px});
    tap.pointer.push_back({RawPointer::Kind::Up, px});
    frames(1, tap);
    EXPECT_FALSE(n.interstitialShowing());
    EXPECT_FALSE(echoband::gameHeld());
    // The frame that closed the ad began while the game was held, so it adds no time; the clock
    // moves from the next frame on.
    EXPECT_DOUBLE_EQ(rt.time(), before);
    frames(60);
    // Sixty steps of 1/60 s make one second, with a little room for float rounding.
    EXPECT_NEAR(rt.time(), before + 1.0, 1e-5);
    EXPECT_FALSE(rt.audio().paused());
    EXPECT_EQ(underClicks, 0);
}

TEST_F(StandInTest, AnInterstitialLoadsAfterTheDelayAndEveryHandlerHearsIt) {
    loadCanvas();
    auto& n = useStandIn({0.5f, false});
    n.loadInterstitial();
    // Just short of the 0.5 s load; the next run brings the total to 0.55 s, just past it.
    stage->runFor(0.45f);
    EXPECT_FALSE(n.isInterstitialReady());
    EXPECT_THAT(events, IsEmpty());
    stage->runFor(0.1f);
    EXPECT_TRUE(n.isInterstitialReady());
    EXPECT_THAT(events, ElementsAre("A onAdLoaded", "B onAdLoaded"));
}

TEST_F(StandInTest, LoadsAskedToFailReportTheFailureAndNeverGetReady) {
    loadCanvas();
    auto& n = useStandIn({0.2f, true});
    n.loadInterstitial();
    n.showBanner(ads::AdSize::SmartBanner, ads::AdPosition::BottomCenter, 0, "defaultBanner");
    stage->runFor(1);
    // Both loads fail after the same 0.2 s and report in the order they were asked for: the
    // interstitial to A and B, then the banner to A alone.
    EXPECT_THAT(events,
                ElementsAre("A onAdFailedToLoad", "B onAdFailedToLoad", "A onAdFailedToLoad"));
    EXPECT_FALSE(n.isInterstitialReady());
    // Showing without a loaded ad must draw nothing.
    n.showInterstitial();
    stage->step();
    EXPECT_EQ(overlayChild("Interstitial"), nullptr);
    EXPECT_EQ(overlayChild("defaultBanner"), nullptr);
}

TEST_F(StandInTest, TheSmartBannerSpansTheBottomUntilRemovedAndOutlivesSceneLoads) {
    loadCanvas();
    auto& n = useStandIn({0.3f, false});
    n.showBanner(ads::AdSize::SmartBanner, ads::AdPosition::BottomCenter, 0, "defaultBanner");
    stage->step();
    EXPECT_EQ(overlayChild("defaultBanner"), nullptr) << "drawn once loaded";
    stage->runFor(0.35f);
    ASSERT_NE(overlayChild("defaultBanner"), nullptr);
    EXPECT_THAT(events, ElementsAre("A onAdLoaded"));
    // The smart banner is as wide as the 1920 unit canvas and starts at its lower left corner. Its
    // height is only bounded, so it can be restyled without changing this test.
    Rect r = canvasRect(*overlayChild("defaultBanner"));
    EXPECT_NEAR(r.x, 0, 0.5f);
    EXPECT_NEAR(r.y, 0, 0.5f);
    EXPECT_NEAR(r.w, 1920, 0.5f);
    EXPECT_GT(r.h, 60);
    EXPECT_LT(r.h, 140);

    loadCanvas();  // another scene: the banner stays, drawn over it
    stage->step();
    ASSERT_NE(overlayChild("defaultBanner"), nullptr);
    // Roots are drawn in order, so the overlay has to be the last one again after the scene load
    // to stay on top.
    EXPECT_EQ(stage->runtime().roots().back()->name(), "StandInAds");

    n.removeBanner("defaultBanner");
    stage->step();
    EXPECT_EQ(overlayChild("defaultBanner"), nullptr);
}

TEST_F(StandInTest, AStandardBannerSitsAtTheBottomCentreAndOneRemovedWhileLoadingNeverShows) {
    loadCanvas();
    auto& n = useStandIn({0.3f, false});
    n.showBanner(ads::AdSize::Banner, ads::AdPosition::BottomCenter, 10, "defaultBanner");
    n.showBanner(ads::AdSize::Banner, ads::AdPosition::BottomCenter, 0, "other");
    // Cancelled before its 0.3 s are up: it must neither be drawn nor report a load, which is why
    // only one onAdLoaded is expected for two requests.
    n.removeBanner("other");
    stage->runFor(0.4f);
    EXPECT_EQ(overlayChild("other"), nullptr);
    EXPECT_THAT(events, ElementsAre("A onAdLoaded"));
    ASSERT_NE(overlayChild("defaultBanner"), nullptr);
    Rect r = canvasRect(*overlayChild("defaultBanner"));
    EXPECT_NEAR(r.x + r.w / 2, 960, 0.5f);
    // The margin is given in dp and checked in canvas units: 10 dp come out as 30, so one dp is
    // three units on this stage.
    EXPECT_NEAR(r.y, 30, 0.5f) << "a margin of 10 dp";
    EXPECT_LT(r.w, 1920);
}

TEST_F(StandInTest, TheInterstitialCoversTheScreenAndTakesTouchesUntilClosed) {
    loadCanvas();
    auto& n = useStandIn({0, false});
    n.loadInterstitial();
    stage->step();
    ASSERT_TRUE(n.isInterstitialReady());
    n.showInterstitial();
    n.showInterstitial();  // a second show while one is up does nothing
    stage->step();
    // Two shows were asked for but each handler hears a single onAdOpened, so the second one left
    // no trace.
    EXPECT_THAT(events,
                ElementsAre("A onAdLoaded", "B onAdLoaded", "A onAdOpened", "B onAdOpened"));
    EXPECT_FALSE(n.isInterstitialReady()) << "shown, so used up";
    SceneObject* inter = overlayChild("Interstitial");
    ASSERT_NE(inter, nullptr);
    Rect r = canvasRect(*inter);
    EXPECT_NEAR(r.w, 1920, 0.5f);
    EXPECT_NEAR(r.h, 1080, 0.5f);

    // The middle of the canvas, where the button lies; the same tap is made again after the close
    // and then does count.
    stage->tap({960, 540});  // on the scene's button, under the ad
    stage->step(2);
    EXPECT_EQ(underClicks, 0);

    SceneObject* close = inter->findChild("Close");
    ASSERT_NE(close, nullptr);
    stage->tap(stage->centreOf(*close));
    stage->step(2);
    EXPECT_EQ(overlayChild("Interstitial"), nullptr);
    EXPECT_FALSE(n.interstitialShowing());
    EXPECT_EQ(events.back(), "B onAdClosed");

    stage->tap({960, 540});
    stage->step(2);
    EXPECT_EQ(underClicks, 1) << "the scene takes touches again";
}

TEST_F(StandInTest, WithTheControllerAnInterstitialLoadedInAdvanceIsShownOnceItLoads) {
    loadCanvas();
    ads::chooseAdNetwork([] {
        return std::make_unique<ads::StandInAdNetwork>(ads::StandInSettings{0.5f, false});
    });
    Json scene = controllerScene();
    scene["objects"].push_back({{"name", "Canvas"}, {"components", {{{"type", "Canvas"}}}}});
    visit(scene);
    admobdemo& c = *admobdemo::Live;
    // The show is asked for while the 0.5 s load is still running, so the controller has to
    // remember it until the load is reported.
    c.LoadInter();
    c.ShowInter();
    stage->runFor(0.6f);
    auto& n = static_cast<ads::StandInAdNetwork&>(*c.ad);
    EXPECT_TRUE(n.interstitialShowing());
    // Opened follows loaded with no new request between them, which shows that the handler itself
    // made the show. The network's own start line comes first.
    EXPECT_THAT(
        logs,
        ElementsAre("ads: stand-in network; loads take 0.5 s", "Loading Inter", "GettingInter",
                    "handler onAdmobEvent---onAdLoaded   stand-in interstitial "
                    "(unit unit-i)",
                    "handler onAdmobEvent---onAdOpened   stand-in interstitial shown"));
    EXPECT_EQ(stage->runtime().runningSequences(c), 1)
        << "the handler showed it first, so the wait goes on until another one is ready";
}

}  // namespace
}  // namespace test
