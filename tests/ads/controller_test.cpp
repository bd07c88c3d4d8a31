// The ad controller against a recording fake of the network: its set-up, its four operations, the
// interstitial's wait, its event handlers and one controller per run.
#include <gmock/gmock.h>

#include <algorithm>

#include "ads_fixture.h"
#include "engine/core/type_registry.h"

namespace test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(AdsTest, StartSetsTheNetworkUpInOrderAndKeepsTheControllerAlive) {
    auto& net = useFake();
    visit(controllerScene());
    // The whole list is compared in order, so an extra, missing or swapped request fails. With the
    // handlers first, an event raised as early as initialize would already have a listener.
    EXPECT_THAT(net.calls,
                ElementsAre("handler banner", "handler interstitial", "handler rewarded video",
                            "handler native banner", "initialize unit-b unit-i", "testing on",
                            "gender male", "keywords [game] [fly] [male game]"));
    EXPECT_THAT(logs, IsEmpty());
    admobdemo* live = admobdemo::Live.get();
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->ad, &net);

    visit(otherScene());
    EXPECT_EQ(admobdemo::Live.get(), live) << "the controller survives a scene load";
    // The second scene holds no controller of its own, so the one found is the survivor of the
    // first.
    EXPECT_EQ(findAllOf<admobdemo>().size(), 1u);
}

// One row holds the controller's fields, then the log lines expected in order, then whether the
// fake should see test ads switched on.
struct StartCase {
    bool testing;
    std::string banner, inter;
    std::vector<std::string> lines;
    bool testAds;
};

class StartLogs : public AdsTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartLogs, MissingIdsAndRealAdsAreLoggedAndTheSetUpGoesOn) {
    const StartCase& c = GetParam();
    auto& net = useFake();
    visit(controllerScene(c.testing, c.banner, c.inter));
    EXPECT_EQ(logs, c.lines);
    // The request is expected even when ids are missing; with both empty the line is "initialize"
    // followed by two spaces.
    EXPECT_EQ(net.count("initialize " + c.banner + " " + c.inter), 1);
    EXPECT_EQ(net.count("testing on"), c.testAds ? 1 : 0);
    EXPECT_EQ(net.count("testing off"), 0) << "test ads are never switched off";
    EXPECT_EQ(net.count("keywords [game] [fly] [male game]"), 1);
}

// One missing id is enough for "No Ids", and two missing ids still give it once. The last row also
// fixes the order of the two lines.
INSTANTIATE_TEST_SUITE_P(Fields, StartLogs,
                         ::testing::Values(StartCase{true, "b", "i", {}, true},
                                           StartCase{false, "b", "i", {"Not Testing"}, false},
                                           StartCase{true, "b", "", {"No Ids"}, true},
                                           StartCase{true, "", "i", {"No Ids"}, true},
                                           StartCase{
                                               false, "", "", {"Not Testing", "No Ids"}, false}));

TEST_F(AdsTest, BannerRequestsGoToTheNetworkEvenWithNoBannerShown) {
    auto& net = useFake();
    visit(controllerScene());
    // Drops the set-up requests, so the list below holds only what the operations ask for. The log
    // needs no clearing: with test ads on and both ids set, starting logs nothing.
    net.calls.clear();
    admobdemo& c = *admobdemo::Live;
    c.RemoveBanner();
    c.ShowBanner();
    c.RemoveBanner();
    EXPECT_THAT(net.calls, ElementsAre("remove banner defaultBanner",
                                       "show banner smart bottom-centre 0 defaultBanner",
                                       "remove banner defaultBanner"));
    EXPECT_THAT(logs, ElementsAre("Removing Banner", "Getting Banner", "Removing Banner"));
}

TEST_F(AdsTest, LoadThenShowMakesOneLoadAndShowsWhenReady) {
    auto& net = useFake();
    visit(controllerScene());
    net.calls.clear();
    admobdemo& c = *admobdemo::Live;
    c.LoadInter();
    c.ShowInter();
    // ShowInter takes over the load already made, so 30 frames with nothing ready must add neither
    // a second load nor a show.
    stage->step(30);
    EXPECT_THAT(net.calls, ElementsAre("load interstitial"));
    EXPECT_EQ(stage->runtime().runningSequences(c), 1) << "the show waits";
    net.ready = true;
    // One frame is enough for the wait to see the ad, show it and end.
    stage->step();
    EXPECT_THAT(net.calls, ElementsAre("load interstitial", "show interstitial"));
    EXPECT_EQ(stage->runtime().runningSequences(c), 0);
    EXPECT_THAT(logs, ElementsAre("Loading Inter", "GettingInter"));
}

TEST_F(AdsTest, ShowAloneRequestsItsOwnLoad) {
    auto& net = useFake();
    visit(controllerScene());
    net.calls.clear();
    // No LoadInter came before, so there is no earlier load to take over and ShowInter has to make
    // the request itself.
    admobdemo::Live->ShowInter();
    EXPECT_THAT(net.calls, ElementsAre("load interstitial")) << "in the caller's frame";
    net.ready = true;
    stage->step();
    EXPECT_THAT(net.calls, ElementsAre("load interstitial", "show interstitial"));
}

TEST_F(AdsTest, ReadyAtOnceIsShownInTheCallersFrame) {
    auto& net = useFake();
    visit(controllerScene());
    net.calls.clear();
    // Set before the call, so the wait succeeds at its first look without a frame being stepped;
    // the load request still goes out ahead of the show.
    net.ready = true;
    admobdemo::Live->ShowInter();
    EXPECT_THAT(net.calls, ElementsAre("load interstitial", "show interstitial"));
}

TEST_F(AdsTest, LoadAloneShowsTheInterstitialWhenItsLoadedEventArrives) {
    auto& net = useFake();
    visit(controllerScene());
    net.calls.clear();
    admobdemo::Live->LoadInter();
    net.send(AdKind::Interstitial, ads::AdEvent::FailedToLoad, "no fill");
    EXPECT_THAT(net.calls, ElementsAre("load interstitial")) << "a failure shows nothing";
    // An event sent by the test does not touch ready, so the fake is given its ad by hand before
    // the loaded event is sent.
    net.ready = true;
    net.send(AdKind::Interstitial, ads::AdEvent::Loaded, "ok");
    EXPECT_THAT(net.calls, ElementsAre("load interstitial", "show interstitial"));
    // "GettingInter" is absent because ShowInter is never called here; the loaded event alone
    // brings the show.
    EXPECT_THAT(logs,
                ElementsAre("Loading Inter", "handler onAdmobEvent---onAdFailedToLoad   no fill",
                            "handler onAdmobEvent---onAdLoaded   ok"));
}

TEST_F(AdsTest, TwoShowsMakeTwoLoadsAndTwoWaits) {
    auto& net = useFake();
    visit(controllerScene());
    net.calls.clear();
    admobdemo& c = *admobdemo::Live;
    c.ShowInter();
    c.ShowInter();
    EXPECT_EQ(net.count("load interstitial"), 2);
    EXPECT_EQ(stage->runtime().runningSequences(c), 2);
    net.ready = true;  // one interstitial: the first wait shows it, the second waits on
    // The first show clears ready, so over three frames the second wait must neither show anything
    // nor end.
    stage->step(3);
    EXPECT_EQ(net.count("show interstitial"), 1);
    EXPECT_EQ(stage->runtime().runningSequences(c), 1);
    net.ready = true;
    stage->step();
    EXPECT_EQ(net.count("show interstitial"), 2);
    EXPECT_EQ(stage->runtime().runningSequences(c), 0);
    EXPECT_EQ(net.count("load interstitial"), 2) << "a wait never asks again";
}

TEST_F(AdsTest, SeveralLoadsLeaveOneFlagForTheNextShowOnly) {
    auto& net = useFake();
    visit(controllerScene());
    net.calls.clear();
    admobdemo& c = *admobdemo::Live;
    c.LoadInter();
    c.LoadInter();
    c.ShowInter();  // takes the flag over
    c.ShowInter();  // asks for its own load
    // Two loads and the second show's own make 3. If loads were counted instead of flagged, the
    // second show would take one over as well and the total would be 2.
    EXPECT_EQ(net.count("load interstitial"), 3);
}

// The prefix is everything the log line carries before the event's name, and it differs for each
// kind, so an event that reaches the wrong handler fails the comparison.
struct HandlerCase {
    AdKind kind;
    std::string prefix;
};

class HandlerLines : public AdsTest, public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(HandlerLines, EachEventIsOneLineWithTheHandlersPrefix) {
    auto& net = useFake();
    visit(controllerScene());
    net.calls.clear();
    net.send(GetParam().kind, "onAdOpened", "msg text");
    // The line is built from the prefix, the event's name, three spaces and the message.
    EXPECT_THAT(logs, ElementsAre(GetParam().prefix + "onAdOpened   msg text"));
    EXPECT_THAT(net.calls, IsEmpty()) << "only the interstitial's loaded event asks for a show";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HandlerLines,
    ::testing::Values(HandlerCase{AdKind::Banner, "handler onAdmobBannerEvent---"},
                      HandlerCase{AdKind::Interstitial, "handler onAdmobEvent---"},
                      HandlerCase{AdKind::RewardedVideo, "handler onRewardedVideoEvent---"},
                      HandlerCase{AdKind::NativeBanner, "handler onAdmobNativeBannerEvent---"}),
    [](const auto& info) {
        std::string n = kindName(info.param.kind);
        // A test name in GoogleTest may hold only letters, digits and underscores, so "rewarded
        // video" becomes "rewardedvideo". The names stay distinct, which they also have to be.
        n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
        return n;
    });

TEST_F(AdsTest, ASecondVisitRegistersNoHandlersAgainAndItsRequestsReachTheLiveController) {
    auto& net = useFake();
    // Test ads are off so that set-up leaves a trace in the log: "Not Testing" would appear twice
    // if the second copy set the network up again.
    visit(controllerScene(false));
    admobdemo* live = admobdemo::Live.get();
    visit(otherScene());
    visit(controllerScene(false));  // the menu again: a second copy is made
    std::vector<admobdemo*> both = findAllOf<admobdemo>();
    ASSERT_EQ(both.size(), 2u);
    // The order in which the controllers are found is not relied on: the copy is whichever is not
    // the live one. The size check above ends the test before a bad index is used.
    admobdemo* copy = both[0] == live ? both[1] : both[0];
    EXPECT_EQ(admobdemo::Live.get(), live);
    for (AdKind k :
         {AdKind::Banner, AdKind::Interstitial, AdKind::RewardedVideo, AdKind::NativeBanner})
        EXPECT_EQ(net.handlerCount(k), 1) << kindName(k);
    EXPECT_EQ(net.count("initialize unit-b unit-i"), 1);
    EXPECT_EQ(linesEqual("Not Testing"), 1) << "the copy sets nothing up";

    // The copy's own scene calls it; the request goes to the network once, through the live one.
    net.calls.clear();
    logs.clear();
    // The operations are called by name on the copy, and the asserts also check that each name is
    // found.
    ASSERT_TRUE(callOperation(*copy, "ShowBanner"));
    ASSERT_TRUE(callOperation(*copy, "ShowInter"));
    EXPECT_THAT(net.calls, ElementsAre("show banner smart bottom-centre 0 defaultBanner",
                                       "load interstitial"));
    EXPECT_EQ(stage->runtime().runningSequences(*live), 1) << "the live controller waits";
    EXPECT_EQ(stage->runtime().runningSequences(*copy), 0);
    net.send(AdKind::Banner, "onAdLoaded", "x");
    // The log was cleared after both visits, so one event must give exactly one handler line; a
    // handler added by the copy would give a second.
    EXPECT_THAT(logs, ElementsAre("Getting Banner", "GettingInter",
                                  "handler onAdmobBannerEvent---onAdLoaded   x"));

    visit(otherScene());  // the copy goes with its scene; the wait goes on
    EXPECT_THAT(findAllOf<admobdemo>(), ElementsAre(live));
    net.ready = true;
    // The wait was started through the copy but runs on the live controller, so it is still there
    // to show the ad after the copy's scene has gone.
    stage->step();
    EXPECT_EQ(net.count("show interstitial"), 1);
}

TEST_F(AdsTest, TheDefaultNetworkSaysSoOnceAndNeverHasAnAd) {
    // Resetting without choosing a fake leaves the default network for the controller to find.
    ads::resetAdNetwork();
    visit(controllerScene());
    admobdemo& c = *admobdemo::Live;
    c.ShowBanner();
    c.LoadInter();
    c.ShowInter();
    size_t roots = stage->runtime().roots().size();
    // The wait begun by ShowInter gets 120 chances to find an ad, and must add neither a log line
    // nor a root object.
    stage->step(120);
    // The notice stands ahead of the first request's line, and the three requests add no second
    // one.
    EXPECT_THAT(logs, ElementsAre("ads: this platform has no ad network, so no ads are shown",
                                  "Getting Banner", "Loading Inter", "GettingInter"));
    EXPECT_FALSE(c.ad->isInterstitialReady());
    EXPECT_EQ(stage->runtime().roots().size(), roots) << "nothing is drawn";
}

}  // namespace
}  // namespace test
