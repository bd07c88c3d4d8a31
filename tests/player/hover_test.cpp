// The hover look: a resting mouse enlarges the button under it and does nothing else.
#include <gtest/gtest.h>

#include "game_stage.h"

namespace test {
namespace {

Vec2 pixelOf(GameStage& g, const SceneObject& o) {
    Vec2 w = canvasToWorld(g.rt(), g.stage().centreOf(o));
    return {w.x, g.rt().screenSize().y - w.y};
}

TEST(Hover, TheButtonUnderTheMouseGrowsAndANoteKeyDoesNotSound) {
    GameStage g(1);
    g.runDemonstration();
    PlayNote& pad = *g.verse().Instruments.at(0);
    Button& key = pad.Buttons.at(1)->object().component<Button>();
    const size_t sounds = g.journal().size();

    RawInput rest;
    rest.hover = pixelOf(g, key.object());
    g.frame(rest);
    g.frames(30);
    EXPECT_GT(key.drawZoom(), 1.f);
    EXPECT_EQ(g.journal().size(), sounds);  // a hover is no press and no enter
    EXPECT_TRUE(pad.ProgresserIterator == 0);

    Button& sound = findByName("Sound")->component<Button>();
    EXPECT_EQ(sound.drawZoom(), 1.f);
    rest.hover = pixelOf(g, sound.object());
    g.frame(rest);
    g.frame();
    EXPECT_EQ(key.drawZoom(), 1.f);
    EXPECT_GT(sound.drawZoom(), 1.f);

    RawInput left;
    left.hoverLeft = true;
    g.frame(left);
    g.frame();
    EXPECT_EQ(sound.drawZoom(), 1.f);
}

TEST(Hover, ATouchLeavesNoHoverBehind) {
    GameStage g(1);
    g.runDemonstration();
    Button& sound = findByName("Sound")->component<Button>();
    RawInput rest;
    rest.hover = pixelOf(g, sound.object());
    g.frame(rest);
    g.frame();
    ASSERT_GT(sound.drawZoom(), 1.f);
    g.tap("Sound");  // a tap where the mouse rested: the press ends the hover
    g.frame();
    EXPECT_EQ(sound.drawZoom(), 1.f);
}

}  // namespace
}  // namespace test
