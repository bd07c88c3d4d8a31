// Portrait screens: the level draws larger with its portrait layout; landscape stays as it was.
#include <gtest/gtest.h>

#include "game_stage.h"

namespace test {
namespace {

TEST(Canvas, LandscapeKeepsTheReferenceScaleAndPortraitTakesItsOwnSize) {
    Canvas plain, level;
    level.PortraitResolution = {1080, 1920};
    struct Case {
        Vec2 screen;
        float plainScale, levelScale;
    };
    for (Case c : {Case{{1280, 720}, 1280.f / 1920, 1280.f / 1920}, Case{{2560, 1080}, 1, 1},
                   Case{{320, 200}, 320.f / 1920, 320.f / 1920},
                   Case{{1080, 1080}, 1080.f / 1920, 1080.f / 1920},  // square is not portrait
                   Case{{720, 1280}, 720.f / 1920, 720.f / 1080}}) {
        EXPECT_FLOAT_EQ(plain.scaleFor(c.screen), c.plainScale) << c.screen.x << "x" << c.screen.y;
        EXPECT_FLOAT_EQ(level.scaleFor(c.screen), c.levelScale) << c.screen.x << "x" << c.screen.y;
    }
}

TEST(PortraitLayout, TheLevelsTopBarMakesASecondRowInPortraitOnly) {
    auto lampsY = [](Vec2 screen) {
        GameStage g(200, "", 1, screen);
        g.frames(5);
        SceneObject* lamps = findByName("Lamps");
        EXPECT_NE(lamps, nullptr);
        return lamps ? lamps->transform().anchoredPosition.y : 0.f;
    };
    EXPECT_EQ(lampsY({1920, 1080}), -76);
    EXPECT_EQ(lampsY({720, 1280}), -200);
    EXPECT_EQ(lampsY({320, 200}), -76);
}

TEST(PortraitLayout, TurningTheScreenPutsTheLandscapeRectBack) {
    GameStage g(1, "", 1, {720, 1280});
    g.frames(2);
    SceneObject* hint = findByName("Hint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->transform().anchoredPosition.y, -330);
    g.rt().setScreenSize({1280, 720});
    g.frames(2);
    EXPECT_EQ(hint->transform().anchoredPosition.y, -205);
    EXPECT_EQ(hint->transform().sizeDelta.x, 1100);
}

}  // namespace
}  // namespace test
