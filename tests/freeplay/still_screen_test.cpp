// The menu's moving title and a rim's running lights keep drawing; free play without a rim, once
// settled, draws nothing until something on it changes: a pressed note, a text, a turned screen.
#include <gtest/gtest.h>

#include "freeplay_fixture.h"
#include "support/draw_counter.h"

namespace test {
namespace {

class StillScreen : public FreePlayFixture, public ::testing::Test {};

TEST_F(StillScreen, TheMenuKeepsDrawingAndSoDoesItsPickerOverIt) {
    fresh().loadScene(0);
    DrawCounter d(stage().runtime());
    auto step = [&] { stage().step(); };
    d.drawn(180, step);  // the entrance
    EXPECT_EQ(d.drawn(60, step), 60) << "the menu's title bobs";
    Button* open = nullptr;
    for (Button* b : findAllOf<Button>())
        for (const Call& c : b->onClick)
            if (c.operation.find("OpenPicker") != std::string::npos) open = b;
    ASSERT_NE(open, nullptr);
    stage().tap(stage().centreOf(open->object()));
    d.drawn(180, step);
    // The picker shows the piano, whose rim's lights run, over the title that goes on bobbing.
    EXPECT_EQ(d.drawn(60, step), 60);
}

TEST_F(StillScreen, FreePlayUntouchedDrawsNothingAndEveryVisibleChangeDraws) {
    fresh();
    // Two instruments without a rim, whose lights run for good (the next test).
    GetterNonGame::Open(stage().runtime(), {2, 1});
    ASSERT_TRUE(stage().runUntil([&] { return instruments().size() == 2; }, 1));
    DrawCounter d(stage().runtime());
    auto step = [&] { stage().step(); };
    d.drawn(180, step);
    EXPECT_EQ(d.drawn(300, step), 0);

    // A held note shows its pressed look, and letting go draws it released.
    const Vec2 key = stage().centreOf(instruments()[1]->Buttons[0]->object());
    stage().down(key);
    stage().step();
    EXPECT_TRUE(d.draw());
    stage().up(key);
    stage().step();
    EXPECT_TRUE(d.draw());
    d.drawn(120, step);
    EXPECT_EQ(d.drawn(60, step), 0);

    // A text that changes draws, and one set to what it was does not.
    Text& text = *findAllOf<Text>().at(0);
    const std::string was = text.text;
    text.text = was + "!";
    stage().step();
    EXPECT_TRUE(d.draw());
    text.text = was + "!";
    stage().step();
    EXPECT_FALSE(d.draw());

    // A turned screen lays the row out again and draws it.
    stage().runtime().setScreenSize({1080, 1920});
    stage().step();
    EXPECT_TRUE(d.draw());
}

TEST_F(StillScreen, APianosRimKeepsFreePlayDrawing) {
    fresh();
    GetterNonGame::Open(stage().runtime(), {0});
    ASSERT_TRUE(stage().runUntil([&] { return instruments().size() == 1; }, 1));
    DrawCounter d(stage().runtime());
    auto step = [&] { stage().step(); };
    d.drawn(180, step);
    EXPECT_EQ(d.drawn(60, step), 60);
}

}  // namespace
}  // namespace test
