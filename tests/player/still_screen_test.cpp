// A level's still screens (the pause panel, the end panel once its lamps have lit) draw nothing
// once settled, while the demonstration and every visible change still draw.
#include <gtest/gtest.h>

#include "game_stage.h"
#include "player/pause_panel.h"
#include "support/draw_counter.h"

namespace test {
namespace {

using echoband::PausePanel;

TEST(StillScreen, ThePausePanelSettlesAndATapOnItsControlDrawsAgain) {
    GameStage g(1);
    DrawCounter d(g.rt());
    g.runFor(1.5f);
    // The demonstration moves: its signal spins every frame.
    EXPECT_EQ(d.drawn(30, [&] { g.frame(); }), 30);
    ASSERT_TRUE(requireOneOf<PausePanel>().handleBack());
    g.pause().setHeld(PausePanel::anyOpen());
    EXPECT_GT(d.drawn(60, [&] { g.frame(); }), 0) << "the panel's entrance is drawn";
    g.runFor(3);  // the last note's light fades out under the panel
    d.draw();
    EXPECT_EQ(d.drawn(300, [&] { g.frame(); }), 0) << "a settled panel draws nothing";
    // A pointer held on Resume shows its pressed look.
    SceneObject* resume = findByName("Resume");
    ASSERT_NE(resume, nullptr);
    const Vec2 w = canvasToWorld(g.rt(), g.stage().centreOf(*resume));
    const Vec2 px{w.x, g.rt().screenSize().y - w.y};
    RawInput down;
    down.pointer.push_back({RawPointer::Kind::Down, px});
    g.frame(down);
    EXPECT_TRUE(d.draw());
    // Resume lets the demonstration go on, which draws again.
    RawInput up;
    up.pointer.push_back({RawPointer::Kind::Up, px});
    g.frame(up);
    EXPECT_FALSE(PausePanel::anyOpen());
    g.pause().setHeld(false);
    EXPECT_TRUE(d.draw());
    EXPECT_GE(d.drawn(30, [&] { g.frame(); }), 25);
}

TEST(StillScreen, AWonLevelsEndPanelSettlesAndATurnedScreenDrawsAgain) {
    GameStage g(1);
    g.runDemonstration();
    g.playBack();
    ASSERT_TRUE(g.runUntil([&] { return g.won(); }, 20));
    DrawCounter d(g.rt());
    g.runFor(6);  // the verdict, the lamps and the panel's entrance
    d.draw();
    EXPECT_EQ(d.drawn(300, [&] { g.frame(); }), 0);
    g.stage().runtime().setScreenSize({1080, 1920});
    g.frame();
    EXPECT_TRUE(d.draw());
    EXPECT_LT(d.drawn(600, [&] { g.frame(); }), 600);
    EXPECT_EQ(d.drawn(60, [&] { g.frame(); }), 0);
    // A window that lost its pixels is drawn again though nothing in the scene moved.
    d.list().invalidate();
    g.frame();
    EXPECT_TRUE(d.draw());
}

}  // namespace
}  // namespace test
