/*
 * Checks how simulated touches on a canvas reach buttons, pointer hooks, groups and scroll views.
 * Tests load a small scene from JSON, send touches to the stage and step it before they look at
 * the outcome. Button clicks and hooks declared in the scene write lines to the shared journal,
 * which calls() filters; hooks added in code count in local variables instead. Two tests go round
 * the touch path, one by dispatching events straight to an object and one by asking the hit test
 * directly.
 */
#include "platform/input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/scroll_view.h"
#include "probe.h"

namespace test {
namespace {

using ::testing::ElementsAre;

// The journal's pings and counts: what the buttons and hooks called.
std::vector<std::string> calls() {
    std::vector<std::string> out;
    // rfind from position 0 matches only at the start of an entry, so lines that merely contain
    // the word are left out. The journal's order is kept, which the ElementsAre checks rely on.
    for (auto& j : journal())
        if (j.rfind("ping", 0) == 0 || j.rfind("count", 0) == 0) out.push_back(j);
    return out;
}

class Input : public StageTest, public ::testing::Test {
protected:
    Stage stage;
    // Three 100-unit buttons in a row at x = 100, 200, 300 (lower-left corners), y = 100..200,
    // each calling Probe.Ping of its own probe on click; a cover group above the second.
    void load(const std::string& coverGroup = R"({"type": "GroupFade", "catchesInput": false})") {
        std::string buttons;
        for (int i = 0; i < 3; ++i) {
            std::string n = "B" + std::to_string(i);
            // The comma goes before every button but the first, so the list is ready for the Cover
            // entry added below. For i = 1 this gives B1 at pos [200, 100], with its click aimed
            // at its own id.
            buttons +=
                (i ? "," : "") + std::string(R"({"name": ")") + n + R"(", "id": ")" + n +
                R"(", "rect": {"anchor": [0, 0], "pivot": [0, 0], "size": [100, 100], "pos": [)" +
                std::to_string(100 * (i + 1)) + R"(, 100]}, "components": [{"type": "Image"},
                       {"type": "Probe"}, {"type": "Button", "onClick": [{"target": {"object": ")" +
                n + R"("}, "call": "Probe.Ping"}]}]})";
        }
        // Cover is the last child and has the same rect as B1, so it lies above that button.
        // Whether a touch at (250, 150) gets past it depends on coverGroup.
        stage.loadJson(
            Json::parse(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
            "children": [)" +
                        buttons + R"(, {"name": "Cover", "rect": {"anchor": [0, 0], "pivot": [0, 0],
            "size": [100, 100], "pos": [200, 100]}, "components": [{"type": "Image"}, )" +
                        coverGroup + "]}]}]}"));
        stage.step();
    }
};

TEST_F(Input, ClickOnlyWhenDownAndUpLandOnTheSameButton) {
    load();
    stage.tap({150, 150});
    stage.step();
    EXPECT_THAT(calls(), ElementsAre("ping B0"));
    // Drops the first click's ping, so that the empty check below speaks for the second touch
    // alone.
    journal().clear();
    stage.down({150, 150});
    stage.step();
    stage.up({350, 150});  // let go over another button: no click anywhere
    stage.step();
    EXPECT_TRUE(calls().empty());
}

TEST_F(Input, GroupThatDoesNotCatchInputLetsTouchesThrough) {
    load();
    // This point is inside both Cover (x 200 to 300) and B1 behind it.
    stage.tap({250, 150});
    stage.step();
    EXPECT_THAT(calls(), ElementsAre("ping B1"));
}

TEST_F(Input, GroupThatCatchesInputBlocksWhatLiesBehind) {
    load(R"({"type": "GroupFade", "alpha": 0})");  // invisible, but it still catches
    stage.tap({250, 150});
    stage.step();
    EXPECT_TRUE(calls().empty());
}

TEST_F(Input, NonInteractableButtonsAndGroupsDoNotClick) {
    load();
    // Nothing covers B0 and the same tap clicks it in the first test, so this flag is what keeps
    // the ping away.
    findByName("B0")->component<Button>().interactable = false;
    stage.tap({150, 150});
    stage.step();
    EXPECT_TRUE(calls().empty());
}

TEST_F(Input, PointerEnterFiresForEachButtonASlidingFingerCrosses) {
    load();
    int entered = 0;
    // B1 gets a hook too, although Cover lies above it: the default group lets the sliding finger
    // through.
    for (int i = 0; i < 3; ++i)
        findByName("B" + std::to_string(i))
            ->addComponent<PointerHook>()
            .add(PointerHook::Event::PointerEnter, [&] { ++entered; });
    // The press itself counts as entering B0; the two moves then add B1 and B2, which makes 3.
    stage.down({150, 150});
    stage.step();
    stage.move({250, 150});
    stage.step();
    stage.move({350, 150});
    stage.step();
    EXPECT_EQ(entered, 3);
    stage.move({250, 150});  // back into one already left: it enters again
    stage.step();
    EXPECT_EQ(entered, 4);
    stage.up({250, 150});
    stage.step();
    stage.move({150, 150});  // no finger down: nothing enters
    stage.step();
    EXPECT_EQ(entered, 4);
}

TEST_F(Input, DispatchedPointerDownAndSubmitReachAnObjectInsideABlockedGroup) {
    load();
    SceneObject& b0 = *findByName("B0");
    // The group sits on the button itself this time, so a tap at its centre falls through and
    // neither the hook nor the click sees it.
    b0.addComponent<GroupFade>().catchesInput = false;
    int downs = 0;
    b0.addComponent<PointerHook>().add(PointerHook::Event::PointerDown, [&] { ++downs; });
    stage.tap({150, 150});
    stage.step();
    EXPECT_EQ(downs, 0);
    EXPECT_TRUE(calls().empty());
    // Sent straight to the object, these skip the hit test and take effect without a step. The
    // count of 1 below also shows that the submit does not fire PointerDown.
    PointerInput::sendPointerDown(b0);
    PointerInput::sendSubmit(b0);
    EXPECT_EQ(downs, 1);
    EXPECT_THAT(calls(), ElementsAre("ping B0"));  // the submit clicks the button
}

TEST_F(Input, TouchPositionIsInScreenPixels) {
    stage.runtime().setScreenSize({960, 540});
    load();
    // The finger stays down, so the position is read from a live touch. The screen is half the
    // canvas size on each axis, so canvas 150 becomes pixel 75.
    stage.down({150, 150});
    stage.step();
    EXPECT_EQ(touchPosition(), (Vec2{75, 75}));
}

TEST_F(Input, ScrollViewDragsItsContentUntilSwitchedOff) {
    stage.loadJson(
        Json::parse(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
        "children": [{"name": "Strip", "id": "strip", "rect": {"size": [1000, 300]},
          "components": [{"type": "Image"}, {"type": "Clip"}, {"type": "Probe"}, {"type": "ScrollView", "content": {"object": "content"}},
                         {"type": "PointerHook", "entries": [
                            {"event": "BeginDrag", "calls": [{"target": {"object": "strip"}, "call": "Probe.Count", "arg": 1}]},
                            {"event": "EndDrag", "calls": [{"target": {"object": "strip"}, "call": "Probe.Count", "arg": 0}]}]}],
          "children": [{"name": "Content", "id": "content", "rect": {"size": [3000, 300]},
                        "children": [{"name": "Pad", "rect": {"size": [200, 200]}, "components": [{"type": "Image"}, {"type": "Button"}]}]}]}]}]})"));
    stage.step();
    SceneObject& content = *findByName("Content");
    Vec2 c = {960, 540};
    stage.down(c);
    stage.step();
    stage.move({c.x - 5, c.y});  // under the drag threshold
    stage.step();
    EXPECT_EQ(content.anchoredPosition().x, 0);
    // The pointer goes from 5 to 105 units left of the press. The content moves by the 100 between
    // them; the 5 units spent below the threshold are not made up.
    stage.move({c.x - 105, c.y + 40});
    stage.step();
    stage.up({c.x - 105, c.y + 40});
    stage.step();
    // The drag starts once the pointer passes the threshold and follows it from there.
    EXPECT_FLOAT_EQ(content.anchoredPosition().x, -100);
    // The pointer also rose by 40, which the view ignores.
    EXPECT_FLOAT_EQ(content.anchoredPosition().y, 0);  // horizontal only
    EXPECT_THAT(calls(), ElementsAre("count Strip 1", "count Strip 0"));
    // The journal is not cleared here: the second drag adds its own begin and end to the two
    // entries already there, hence 4 below.
    findByName("Strip")->component<ScrollView>().setEnabled(false);
    stage.down(c);
    stage.step();
    stage.move({c.x + 300, c.y});
    stage.step();
    stage.up({c.x + 300, c.y});
    stage.step();
    EXPECT_FLOAT_EQ(content.anchoredPosition().x, -100);
    // The strip's own hooks still hear the drag; only the view stopped moving.
    EXPECT_EQ(calls().size(), 4u);
}

TEST_F(Input, ClippedPartsOfAScrollViewCannotBeHit) {
    stage.loadJson(
        Json::parse(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
        "children": [{"name": "View", "rect": {"size": [200, 200]}, "components": [{"type": "Clip"}],
          "children": [{"name": "Wide", "rect": {"size": [1000, 100]}, "components": [{"type": "Image"}]}]}]}]})"));
    stage.step();
    // Asks the hit test directly, which takes world coordinates, so the canvas points are
    // converted first.
    auto& in = stage.runtime().input();
    EXPECT_EQ(in.hitTest(stage.runtime(), stage.canvasToWorld({960, 540})), findByName("Wide"));
    // Wide reaches 500 units to each side of the centre, but View clips it to 100. A point 300 to
    // the right is inside Wide's rect and still hits nothing.
    EXPECT_EQ(in.hitTest(stage.runtime(), stage.canvasToWorld({960 + 300, 540})), nullptr);
}

}  // namespace
}  // namespace test
