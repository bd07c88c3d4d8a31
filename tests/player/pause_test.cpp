// The game holds still while the app is in the background and while the pause panel is open.
#include <gtest/gtest.h>

#include "game_stage.h"
#include "player/pause_panel.h"

namespace test {
namespace {

using echoband::PausePanel;

constexpr int kTenSeconds = 600;

TEST(Pause, InTheBackgroundTheDrainAndTheClockStandStillAndTheSoundIsHeld) {
    for (AppPause::Reason reason :
         {AppPause::kFocusLost, AppPause::kMinimised, AppPause::kHidden}) {
        GameStage g(1);
        g.runDemonstration();
        g.runFor(1);
        const float left = g.timeRank().Ta;
        const double clock = g.rt().time();
        ASSERT_LT(left, g.timeRank().TimeAllowed);  // it was draining

        g.pause().set(reason, true);
        g.frames(kTenSeconds);
        EXPECT_EQ(g.timeRank().Ta, left) << reason;
        EXPECT_EQ(g.rt().time(), clock) << reason;
        EXPECT_TRUE(g.rt().audio().paused()) << reason;

        g.pause().set(reason, false);
        g.frame();
        EXPECT_FALSE(g.rt().audio().paused()) << reason;
        g.runFor(1);
        EXPECT_LT(g.timeRank().Ta, left) << reason;  // and drains again
    }
}

TEST(Pause, ADemonstrationPausedForTenSecondsGoesOnWhereItStopped) {
    // The same verse twice, once with a pause in the middle of its demonstration: the notes come at
    // the same game times, and none comes while the app is away.
    auto notes = [](bool pauseMidway) {
        GameStage g(5);
        // Between the first and the second note of the demonstration (2.2 s and 3.03 s).
        g.runFor(2.6f);
        const size_t before = g.journal().size();
        EXPECT_GE(before, 1u);
        if (pauseMidway) {
            g.pause().set(AppPause::kFocusLost, true);
            g.frames(kTenSeconds);
            EXPECT_EQ(g.journal().size(), before);
            g.pause().set(AppPause::kFocusLost, false);
        }
        g.runDemonstration();
        EXPECT_GT(g.journal().size(), before);
        return g.journal();
    };
    auto plain = notes(false);
    auto paused = notes(true);
    ASSERT_EQ(plain.size(), paused.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(plain[i].clip, paused[i].clip) << i;
        EXPECT_EQ(plain[i].pitch, paused[i].pitch) << i;
        EXPECT_DOUBLE_EQ(plain[i].time, paused[i].time) << i;
    }
}

TEST(Pause, APressEndedWhileInTheBackgroundIsReleased) {
    GameStage g(1);
    g.runDemonstration();
    SceneObject* play = findByName("Play");
    ASSERT_NE(play, nullptr);
    Vec2 w = canvasToWorld(g.rt(), g.stage().centreOf(*play));
    Vec2 px{w.x, g.rt().screenSize().y - w.y};
    RawInput down;
    down.pointer.push_back({RawPointer::Kind::Down, px});
    g.frame(down);
    ASSERT_TRUE(g.rt().input().touching());
    // The window ends the press as it loses focus; the release still arrives.
    g.pause().set(AppPause::kFocusLost, true);
    RawInput up;
    up.pointer.push_back({RawPointer::Kind::Up, px});
    g.frame(up);
    EXPECT_FALSE(g.rt().input().touching());
}

TEST(PausePanel, BackOpensItTheGameHoldsAndResumeGoesOn) {
    GameStage g(1);
    g.runDemonstration();
    g.runFor(1);
    PausePanel& panel = requireOneOf<PausePanel>();
    ASSERT_TRUE(panel.handleBack());
    EXPECT_TRUE(PausePanel::anyOpen());
    ASSERT_NE(findByName("Resume"), nullptr);

    const float left = g.timeRank().Ta;
    g.pause().setHeld(PausePanel::anyOpen());
    g.frames(kTenSeconds);
    EXPECT_EQ(g.timeRank().Ta, left);
    EXPECT_TRUE(g.rt().audio().paused());

    g.tap("Resume");
    EXPECT_FALSE(PausePanel::anyOpen());
    EXPECT_EQ(findByName("Resume"), nullptr);
    g.pause().setHeld(PausePanel::anyOpen());
    g.runFor(1);
    EXPECT_LT(g.timeRank().Ta, left);
    EXPECT_FALSE(g.rt().audio().paused());

    // Back again closes the panel it opened, as Resume does.
    ASSERT_TRUE(panel.handleBack());
    ASSERT_TRUE(panel.handleBack());
    EXPECT_FALSE(PausePanel::anyOpen());
}

TEST(PausePanel, MenuLeavesTheLevelAndTheMenuIsNotHeld) {
    GameStage g(1);
    g.runDemonstration();
    ASSERT_TRUE(requireOneOf<PausePanel>().handleBack());
    g.pause().setHeld(PausePanel::anyOpen());
    // The panel's own Menu button: the end panel has one of the same name, but it is not active.
    g.tap("Menu");
    g.frame();
    EXPECT_EQ(g.rt().activeSceneIndex(), 0);
    EXPECT_FALSE(PausePanel::anyOpen());
}

TEST(PausePanel, OnceTheLevelIsWonBackLeavesAsBefore) {
    GameStage g(1);
    g.runDemonstration();
    g.playBack();
    ASSERT_TRUE(g.runUntil([&] { return g.won(); }, 5));
    EXPECT_FALSE(requireOneOf<PausePanel>().handleBack());
    EXPECT_FALSE(PausePanel::anyOpen());
}

TEST(PausePanel, TheCornerControlPausesMidDemonstrationAndLeavesOnlyOnceWon) {
    GameStage g(1);
    g.runFor(2.5f);  // the demonstration is playing
    g.tap("Back");
    EXPECT_TRUE(PausePanel::anyOpen());
    EXPECT_EQ(g.rt().activeSceneIndex(), 1);
    ASSERT_NE(findByName("Resume"), nullptr);
    g.tap("Resume");
    EXPECT_FALSE(PausePanel::anyOpen());
    // Its Menu leaves the level.
    g.tap("Back");
    g.tap("Menu");
    g.frame();
    EXPECT_EQ(g.rt().activeSceneIndex(), 0);

    GameStage won(1);
    won.runDemonstration();
    won.playBack();
    ASSERT_TRUE(won.runUntil([&] { return won.won(); }, 5));
    // The end panel lies over the corner now; its click (as the back key gives it) leaves.
    findByName("Back")->component<Button>().press();
    won.frame();
    EXPECT_EQ(won.rt().activeSceneIndex(), 0);
    EXPECT_FALSE(PausePanel::anyOpen());
}

}  // namespace
}  // namespace test
