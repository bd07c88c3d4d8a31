/*
 * Checks three level displays on a small stage built from inline JSON: a row that grows its lamps
 * one by one, a countdown that greys images, and a signal that fades and spins. The fixture loads
 * the scene and runs one frame; each test then calls an operation on a component and advances the
 * stage by frames or seconds. Expected values come from frame counts and layout sums, and the
 * counts assume 60 frames per second.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "level_fixture.h"
#include "support/test_paths.h"

namespace test {
namespace {

class Displays : public LevelFixture, public ::testing::Test {
protected:
    Displays() {
        StageOptions o;
        o.assetDir = testDataDir();
        stage = std::make_unique<Stage>(o);
        stage->loadJson(Json::parse(
            R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Lamps", "rect": {"size": [0, 50]}, "components": [{"type": "LayoutGroup", "spacing": 20},
                {"type": "Indicator", "Dont": {"template": "lamp"}, "Sprites": ["off", "on"]}],
             "children": [{"name": "Bg", "components": [{"type": "LayoutElement", "ignoreLayout": true}]}]},
            {"name": "Signal", "components": [{"type": "Signal"}, {"type": "GroupFade", "alpha": 0}],
             "children": [{"name": "Spin"}]},
            {"name": "TimeRank", "components": [{"type": "TimeRank", "TimeAllowed": 12}], "children": [
                {"name": "L0", "components": [{"type": "Image"}]}, {"name": "L1", "components": [{"type": "Image"}]},
                {"name": "L2", "components": [{"type": "Image"}]}]}]}]})"));
        stage->step();
    }
    std::unique_ptr<Stage> stage;
    Color lampColour(int k) {
        return findByName("L" + std::to_string(k))->component<Image>().color;
    }
};

TEST_F(Displays, ThreeLampsGrowAboutPointEightSecondsEachIntoA190By50Row) {
    Indicator& row = lamps();
    row.Initialize(3);
    int frames = 1;  // the first step runs at once
    // The bound ends the loop if the third lamp is never taken, so the count check fails instead
    // of the test hanging.
    while (!row._indicators[2] && frames < 1000) {
        stage->step();
        ++frames;
    }
    // 47 frames a lamp at 60 frames per second; the last is taken in the frame after it grew.
    EXPECT_EQ(frames, 3 * 47 + 1);
    SceneObject& obj = row.object();
    // Three lamps of 50 and two spacings of 20 make 190; Bg ignores the layout and adds nothing.
    EXPECT_NEAR(obj.size().x, 190, 0.5);
    EXPECT_FLOAT_EQ(obj.size().y, 50);
    ASSERT_EQ(obj.childCount(), 4);
    EXPECT_EQ(obj.childAt(0)->name(), "Bg");
    // The first lamp created stands last.
    EXPECT_EQ(row._indicators[0].get(), &obj.childAt(3)->component<Image>());
    // Growth may overshoot full size in its last frame, but by less than a tenth.
    EXPECT_GE(obj.childAt(3)->localScale().x, 1.f);
    EXPECT_LT(obj.childAt(3)->localScale().x, 1.1f);
}

TEST_F(Displays, SuccedLightsOnlyItsLampAndALampStillGrowingIsAMissingPart) {
    Indicator& row = lamps();
    row.Initialize(3);
    // Lamp 0 is taken by frame 48 and lamp 1 not before frame 95, so 60 steps fall between them.
    stage->step(60);  // lamp 0 grown, lamp 1 growing
    // A growing lamp cannot be lit: the report that asked stops there, as the verse driver expects.
    EXPECT_THROW(row.Succed(1), MissingPart);
    stage->step(100);
    EXPECT_EQ(row._indicators[1]->sprite.name, "off");
    row.Succed(1);
    EXPECT_EQ(row._indicators[0]->sprite.name, "off");
    EXPECT_EQ(row._indicators[1]->sprite.name, "on");
    EXPECT_EQ(row._indicators[2]->sprite.name, "off");
    row.Succed(1);
    EXPECT_EQ(row._indicators[1]->sprite.name, "on");
}

TEST_F(Displays, TwelveSecondDrainGreysLampsFromTheLast) {
    TimeRank& tr = timeRank();
    tr.Init();
    auto grey = [&](int k) { return lampColour(k) == kGrey; };
    // Each lamp stands for 12 / 3 = 4 seconds, so the checks fall 0.1 s either side of 4 and of 8.
    stage->runFor(3.9f);
    EXPECT_FALSE(grey(2));
    stage->runFor(0.2f);
    EXPECT_TRUE(grey(2));
    EXPECT_FALSE(grey(1));
    stage->runFor(3.8f);
    EXPECT_FALSE(grey(1));
    stage->runFor(0.2f);
    EXPECT_TRUE(grey(1));
    stage->runUntil([&] { return tr.runningDrains() == 0; }, 10);
    EXPECT_TRUE(grey(0));
    EXPECT_LE(tr.Ta, 0);
    // The last frame may carry Ta below zero, but by less than one frame time.
    EXPECT_GT(tr.Ta, -stage->frameTime());
}

TEST_F(Displays, SecondInitRefillsAndDrainsTwiceAsFastKeepingGreyLamps) {
    TimeRank& tr = timeRank();
    tr.Init();
    stage->runFor(6);
    EXPECT_TRUE(lampColour(2) == kGrey);
    tr.Init();
    // The new drain takes its first step inside Init, so one frame is already gone from the
    // refilled 12.
    EXPECT_NEAR(tr.Ta, 12 - stage->frameTime(), 1e-4);
    float before = tr.Ta;
    // Both drains now subtract from the same Ta, one frame time each.
    stage->step();
    EXPECT_NEAR(before - tr.Ta, 2 * stage->frameTime(), 1e-4);
    EXPECT_TRUE(lampColour(2) == kGrey);
    // Starts at 1 for the step above; 12 seconds at double speed last 6.
    int frames = 1;
    while (tr.runningDrains() > 0) {
        stage->step();
        ++frames;
    }
    EXPECT_NEAR(frames * stage->frameTime(), 6, 0.05);
}

TEST_F(Displays, NonPositiveAllowanceEndsTheDrainAtOnce) {
    TimeRank& tr = timeRank();
    tr.TimeAllowed = 0;
    tr.Init();
    EXPECT_EQ(tr.runningDrains(), 0);
}

TEST_F(Displays, SignalFadesInSpinsAndStopWhileFadingInFadesOutFromThere) {
    Signal& s = requireOneOf<Signal>();
    GroupFade& fade = s.object().component<GroupFade>();
    s.StartSignal();
    // Three frames leave the fade part way, so the stop has to begin from an alpha between 0 and
    // 1.
    stage->step(3);
    float mid = fade.alpha;
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 1);
    s.StopSignal();
    stage->step();
    EXPECT_LT(fade.alpha, mid + 1e-6);
    stage->runFor(0.5f);
    EXPECT_LE(fade.alpha, 0);
    EXPECT_EQ(stage->runtime().runningSequences(s), 0);

    // Faded in, the first child turns one full turn per second.
    s.StartSignal();
    stage->runFor(1);
    EXPECT_GE(fade.alpha, 1);
    float r0 = findByName("Spin")->localRotation();
    // A quarter of a second at 360 degrees per second is 90.
    stage->runFor(0.25f);
    EXPECT_NEAR(findByName("Spin")->localRotation() - r0, 90, 1);
}

}  // namespace
}  // namespace test
