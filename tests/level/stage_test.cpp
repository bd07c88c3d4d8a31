/*
 * Tests which pads and row a level number gives, and how the strip and the level controls then
 * behave. Each case starts a new stage, sets the row's position or the strip's state, or sends
 * pointer input, and steps the stage so the strip can respond. The strip rests on pad i when the
 * row's anchored x is minus _realDists[i], and the snapping tests place and check the row on that
 * basis.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "level_fixture.h"
#include "engine/ui/scroll_view.h"

namespace test {
namespace {

using ::testing::ElementsAreArray;

class LevelStage : public LevelFixture, public ::testing::Test {};

struct Selection {
    int level;
    std::vector<std::string> pads;
    const char* row;
};

class TemplateSelection : public LevelStage, public ::testing::WithParamInterface<Selection> {};

TEST_P(TemplateSelection, BuildsTheTemplatesOfTheTableInTheirRow) {
    start(GetParam().level);
    EXPECT_THAT(padNames(), ElementsAreArray(GetParam().pads));
    EXPECT_EQ(rowName(), GetParam().row);
    // Levels 0 and -3 are shown and built as level 1.
    EXPECT_EQ(findWithTag("LevelText").component<Text>().text,
              "Level " + std::to_string(std::max(1, GetParam().level)));
}

// 32 to 33 and 64 to 65 are the steps where a pad is added, and 65 is the lowest case here that
// uses Row.
INSTANTIATE_TEST_SUITE_P(EightTemplates, TemplateSelection,
                         ::testing::Values(Selection{1, {"T2"}, "FixedRow"},
                                           Selection{0, {"T2"}, "FixedRow"},
                                           Selection{-3, {"T2"}, "FixedRow"},
                                           Selection{32, {"T1"}, "FixedRow"},
                                           Selection{33, {"T2", "T1"}, "FixedRow"},
                                           Selection{64, {"T1", "T4"}, "FixedRow"},
                                           Selection{65, {"T2", "T5", "T0"}, "Row"},
                                           Selection{200, {"T1", "T4", "T7", "T2"}, "Row"}));

TEST_F(LevelStage, LevelsUpToEightTimesCAreFixedAndTheFirstScrollingOneUsesTheSecondRow) {
    start(64);
    EXPECT_FALSE(strip()._scroll);
    start(200);
    EXPECT_TRUE(strip()._scroll);
    EXPECT_EQ(rowName(), "Row");
}

TEST_F(LevelStage, NarrowScrollingRowIsFixedAndCentredOnce) {
    start(65);  // widths 340 + 400 + 300 and two gaps of 90: W = 1220 < 0.9 x 1920
    EXPECT_FALSE(strip()._scroll);
    SceneObject& row = *findByName("Row");
    stage().runFor(0.25f);
    const float k = 1920.f / 1220.f;
    EXPECT_NEAR(row.localScale().x, k, 1e-4);
    // W counts gaps of 90 but the row is laid out with 50, hence 1220 - 2 x 40 = 1140; half of
    // that times k, about 1.574, puts x near -897.
    EXPECT_NEAR(row.anchoredPosition().x, k * -(1220.f - 80) / 2, 1e-2);
    EXPECT_FALSE(findByName("Strip")->component<ScrollView>().enabled());
    // The row spans the centre of the strip: 50-unit gaps make it 1140 wide, k times that on
    // screen.
    Vec2 c[4];
    row.worldCorners(c);
    EXPECT_NEAR((c[0].x + c[3].x) / 2, 960, 1);
}

TEST_F(LevelStage, AStripDisabledWithNoWidthCentresOnTheRowsMeasuredWidth) {
    start(200);
    stage().step();
    // With no width given, the scale has to come from the row itself; 1920 / measured then makes
    // its ends meet both screen edges.
    strip().Disable(0);
    stage().runFor(0.25f);
    SceneObject& row = *findByName("Row");
    float measured = row.size().x;
    EXPECT_GT(measured, 0);
    EXPECT_NEAR(row.localScale().x, 1920 / measured, 1e-4);
    Vec2 c[4];
    row.worldCorners(c);
    EXPECT_NEAR(c[0].x, 0, 1);
    EXPECT_NEAR(c[3].x, 1920, 1);
}

TEST_F(LevelStage, OnAWideScreenTheFixedRowIsNotScaledByAZeroWidth) {
    start(1, {300, 1080});  // W = 340 is not under 0.9 x 300: only Disable(0)
    stage().runFor(0.3f);
    SceneObject& row = *findByName("Row");
    // Dividing by a zero width would give an infinity or NaN, and isfinite rejects both.
    EXPECT_TRUE(std::isfinite(row.localScale().x));
    EXPECT_TRUE(std::isfinite(row.anchoredPosition().x));
}

// The scrolling level with four pads, before the demonstration starts focusing (at 1.2 s).
class Snapping : public LevelStage {
protected:
    void SetUp() override {
        start(200);
        stage().runFor(0.3f);        // GetDists has run
        verse().stopAllSequences();  // no demonstration: the strip is the player's alone
        row = findByName("Row");
    }
    SceneObject* row = nullptr;
};

TEST_F(Snapping, AfterReleaseTheRowComesToRestOnTheNearestInstrument) {
    InstrumentSnap& s = strip();
    s.Dragging();
    EXPECT_EQ(s.HeldInstrument, 0);
    // Pad 2 would be at rest without the added 60; that far off, it is still the closest.
    row->setAnchoredPosition({-s._realDists[2] + 60, 0});  // nearest to pad 2
    stage().step();
    s.NotDragging();
    stage().step(30);
    EXPECT_EQ(s.HeldInstrument, 2);
    EXPECT_NEAR(row->anchoredPosition().x, -s._realDists[2], 0.01);
}

TEST_F(Snapping, OnAnExactTieTheLowerIndexStays) {
    InstrumentSnap& s = strip();
    s._dragging = false;
    // Halfway, pads 1 and 2 are equally far, so a search that replaced its choice on equality
    // would give 2.
    row->setAnchoredPosition({-(s._realDists[1] + s._realDists[2]) / 2, 0});
    stage().step();
    EXPECT_EQ(s.HeldInstrument, 1);
}

TEST_F(Snapping, WhenInstrumentZeroIsNearestTheHeldIndexKeepsItsValue) {
    InstrumentSnap& s = strip();
    // Starts from 3 so that a write of 0 would show.
    s.HeldInstrument = 3;
    row->setAnchoredPosition({-s._realDists[0], 0});
    stage().step();
    EXPECT_EQ(s.HeldInstrument, 3);
}

TEST_F(Snapping, PressingTheRowDuringAFocusChangesNothing) {
    InstrumentSnap& s = strip();
    s.HeldInstrument = 2;
    s.FocusInstrument();
    stage().step();
    // A focus in progress keeps its target, though the press still sets _dragging.
    s.Dragging();
    EXPECT_EQ(s.HeldInstrument, 2);
    EXPECT_TRUE(s._dragging);
    EXPECT_TRUE(s._focusing);
    stage().step(60);
    EXPECT_NEAR(row->anchoredPosition().x, -s._realDists[2], 0.5);
    // After the focus the row rests where it is until the player lets go.
    s.StopFocus();
    // _dragging is still true, so pointing the index at pad 0 must not pull the row there.
    s.HeldInstrument = 0;
    stage().step(30);
    EXPECT_NEAR(row->anchoredPosition().x, -s._realDists[2], 0.5);
}

TEST_F(Snapping, PlayerDragsTheRowThroughTheScrollView) {
    Vec2 c = {960, 540};
    float before = row->anchoredPosition().x;
    stage().down(c);
    stage().step();

    // Five moves of 60 make 300; the check asks for just over 200, leaving room for travel that
    // does not move the row.
    for (int i = 1; i <= 5; ++i) {
        stage().move({c.x - 60.f * i, c.y});
        stage().step();
    }
    EXPECT_TRUE(strip()._dragging);
    EXPECT_LT(row->anchoredPosition().x, before - 200);
    stage().up({c.x - 300, c.y});
    stage().step();
    EXPECT_FALSE(strip()._dragging);
}

struct Navigation {
    const char* op;
    // LevelNumber expected right after the call, from a start at level 5.
    int stored;
    // Index into the stage's scenes: 0 is the menu, 1 the level.
    int scene;
};

class LevelNavigation : public LevelStage, public ::testing::WithParamInterface<Navigation> {};

TEST_P(LevelNavigation, WritesTheLevelNumberThenLoadsTheScene) {
    start(5);
    stage().step();
    LevelBuilder& b = requireOneOf<LevelBuilder>();
    std::string op = GetParam().op;
    if (op == "LoadLevel")
        b.LoadLevel(3);
    else
        callOperation(b, op);
    // Checked before the step, because the number has to be stored already when the scene loads.
    EXPECT_EQ(preferences().getInt("LevelNumber", 0), GetParam().stored);
    stage().step();
    EXPECT_EQ(stage().runtime().activeSceneIndex(), GetParam().scene);
}

// MainMenu stores 6 just as NextLevel does, so going to the menu also moves on to the next level.
INSTANTIATE_TEST_SUITE_P(Actions, LevelNavigation,
                         ::testing::Values(Navigation{"NextLevel", 6, 1},
                                           Navigation{"RetryLevel", 5, 1},
                                           Navigation{"MainMenu", 6, 0},
                                           Navigation{"LoadLevel", 3, 1}),
                         [](const auto& info) { return std::string(info.param.op); });

}  // namespace
}  // namespace test
