#include "engine/ui/input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/ui/scroll_view.h"
#include "probe.h"

namespace test {
namespace {

using ::testing::ElementsAre;

// The journal's pings and counts: what the buttons and hooks called.
std::vector<std::string> calls() {
    std::vector<std::string> out;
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
            buttons +=
                (i ? "," : "") + std::string(R"({"name": ")") + n + R"(", "id": ")" + n +
                R"(", "rect": {"anchor": [0, 0], "pivot": [0, 0], "size": [100, 100], "pos": [)" +
                std::to_string(100 * (i + 1)) + R"(, 100]}, "components": [{"type": "Image"},
                       {"type": "Probe"}, {"type": "Button", "onClick": [{"target": {"object": ")" +
                n + R"("}, "call": "Probe.Ping"}]}]})";
        }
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
    journal().clear();
    stage.down({150, 150});
    stage.step();
    stage.up({350, 150});  // let go over another button: no click anywhere
    stage.step();
    EXPECT_TRUE(calls().empty());
}

// A button taps where it is drawn now, after any change of it or of its parent since the last
// frame's taps, and not where it was.
TEST_F(Input, AButtonTakesTapsWhereItsLastChangesPutIt) {
    struct Case {
        const char* what;
        std::function<void(SceneObject& b0, SceneObject& b2)> apply;
        Vec2 hit;   // lands on B0 now
        Vec2 miss;  // lands on nothing
    };
    const Case cases[] = {
        {"moved by its offset", [](SceneObject& b0, SceneObject&) { b0.setOffset({500, 0}); },
         {650, 150}, {150, 150}},
        {"moved through its transform",
         [](SceneObject& b0, SceneObject&) { b0.transform().anchoredPosition = {600, 400}; },
         {650, 450}, {150, 150}},
        {"under a new parent",
         [](SceneObject& b0, SceneObject& b2) { b0.setParent(&b2, false); }, {450, 250},
         {150, 150}},
        {"under a new parent that then moves",
         [](SceneObject& b0, SceneObject& b2) {
             b0.setParent(&b2, false);
             stageRuntime().layout();
             (void)b0.worldMatrix();
             b2.setAnchoredPosition({300, 400});
         },
         {450, 550}, {450, 250}},
        {"grown to the left by new anchors",
         [](SceneObject& b0, SceneObject&) {
             b0.setParent(stageRuntime().findByName("B2"), false);
             b0.transform().anchorMin = {0, 0};
             b0.transform().anchorMax = {1, 1};
             b0.transform().sizeDelta = {0, 0};
             b0.setAnchoredPosition({-100, 0});
         },
         {250, 150}, {150, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load();
        SceneObject& b0 = *findByName("B0");
        SceneObject& b2 = *findByName("B2");
        stage.tap({150, 150});  // everything asked for once
        stage.step();
        journal().clear();
        c.apply(b0, b2);
        stage.step();
        stage.tap(c.miss);
        stage.step();
        EXPECT_TRUE(calls().empty());
        stage.tap(c.hit);
        stage.step();
        EXPECT_THAT(calls(), ElementsAre("ping B0"));
    }
}

// A button under a parent switched off takes no taps, and takes them again when it is back.
TEST_F(Input, AButtonUnderASwitchedOffParentTakesNoTapsUntilItIsBack) {
    load();
    SceneObject& b0 = *findByName("B0");
    SceneObject& b2 = *findByName("B2");
    b0.setParent(&b2, false);
    stage.step();
    stage.tap({450, 250});
    stage.step();
    EXPECT_THAT(calls(), ElementsAre("ping B0"));
    journal().clear();
    b2.setActive(false);
    stage.step();
    stage.tap({450, 250});
    stage.step();
    EXPECT_TRUE(calls().empty());
    b2.setActive(true);
    stage.step();
    stage.tap({450, 250});
    stage.step();
    EXPECT_THAT(calls(), ElementsAre("ping B0"));
}

TEST_F(Input, GroupThatDoesNotCatchInputLetsTouchesThrough) {
    load();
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

// A panel with a button of its own over B1, switched off as a hidden panel is, or on.
struct FadeCase {
    const char* name;
    bool onAtStart;      // interactable and catching, as a shown panel is
    float from, step;    // opacity at the start and its change per frame
    int frames;          // frames of the fade before the tap
    const char* clicks;  // what the tap clicks: the panel's own button, B1 beneath, or nothing
    int hold = 0;        // frames with the opacity held still before the tap
};

class InputFades : public Input, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(InputFades, AFadingOutPanelTakesNoTapsAndAFadingInOneTakesThoseMeantForIt) {
    const FadeCase& c = GetParam();
    load(std::string(R"({"type": "GroupFade", "alpha": )") + std::to_string(c.from) +
         R"(, "interactable": )" + (c.onAtStart ? "true" : "false") + R"(, "catchesInput": )" +
         (c.onAtStart ? "true" : "false") + "}");
    SceneObject& cover = *findByName("Cover");
    cover.addComponent<Probe>();
    cover.addComponent<Button>().addClickHandler([] { journal().push_back("ping Cover"); });
    GroupFade& fade = cover.component<GroupFade>();
    for (int f = 0; f < c.frames; ++f) {
        fade.alpha = std::clamp(fade.alpha + c.step, 0.f, 1.f);
        stage.step();
    }
    stage.step(c.hold);
    journal().clear();
    stage.tap({250, 150});
    stage.step();
    if (*c.clicks)
        EXPECT_THAT(calls(), ElementsAre(c.clicks));
    else
        EXPECT_TRUE(calls().empty());
    // The flags are the panel's own: a fade does not change them.
    EXPECT_EQ(fade.interactable, c.onAtStart);
    EXPECT_EQ(fade.catchesInput, c.onAtStart);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, InputFades,
    ::testing::Values(
        FadeCase{"ShownAndStill", true, 1, 0, 3, "ping Cover"},
        FadeCase{"HiddenAndStill", false, 0, 0, 3, "ping B1"},
        FadeCase{"FadingOutHalfWay", true, 1, -0.05f, 8, "ping B1"},
        // A fade-out that reached nothing but is not switched off yet: still nothing to tap.
        FadeCase{"FadingOutJustAtNothing", true, 1, -0.2f, 5, "ping B1"},
        FadeCase{"FadingInHalfWay", false, 0, 0.05f, 12, "ping Cover"},
        // Just full and not switched on yet: the panel still takes what is meant for it.
        FadeCase{"FadingInJustFull", false, 0, 0.25f, 4, "ping Cover"},
        // A fade held still half-way (a paused game) keeps its way.
        FadeCase{"FadingOutHeldHalfWay", true, 1, -0.1f, 5, "ping B1", 30}),
    [](const auto& info) { return info.param.name; });

TEST_F(Input, ADecorativeGroupFadingInStillLetsTouchesThrough) {
    load(R"({"type": "GroupFade", "alpha": 0, "catchesInput": false})");
    GroupFade& fade = findByName("Cover")->component<GroupFade>();
    for (int f = 0; f < 5; ++f) {
        fade.alpha += 0.1f;
        stage.step();
    }
    stage.tap({250, 150});
    stage.step();
    EXPECT_THAT(calls(), ElementsAre("ping B1"));
}

TEST_F(Input, NonInteractableButtonsAndGroupsDoNotClick) {
    load();
    findByName("B0")->component<Button>().interactable = false;
    stage.tap({150, 150});
    stage.step();
    EXPECT_TRUE(calls().empty());
}

TEST_F(Input, PointerEnterFiresForEachButtonASlidingFingerCrosses) {
    load();
    int entered = 0;
    for (int i = 0; i < 3; ++i)
        findByName("B" + std::to_string(i))
            ->addComponent<PointerHook>()
            .add(PointerHook::Event::PointerEnter, [&] { ++entered; });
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

TEST_F(Input, EveryFingerPressesAndReleasesOnlyItsOwnButton) {
    load();
    std::vector<std::string> order;
    for (int i = 0; i < 3; ++i) {
        const std::string n = "B" + std::to_string(i);
        auto& hook = findByName(n)->addComponent<PointerHook>();
        hook.add(PointerHook::Event::PointerDown, [&order, n] { order.push_back("down " + n); });
        hook.add(PointerHook::Event::PointerUp, [&order, n] { order.push_back("up " + n); });
    }
    // Two fingers land in one frame, the second first: both press, in the order they touched.
    stage.down({350, 150}, 3);
    stage.down({150, 150}, 0);
    stage.step();
    EXPECT_THAT(order, ElementsAre("down B2", "down B0"));
    EXPECT_EQ(touchPosition(), stage.canvasToWorld({350, 150}));  // touch 0: down longest
    // Lifting one ends its own press and clicks its own button; the other still holds.
    stage.up({350, 150}, 3);
    stage.step();
    EXPECT_THAT(order, ElementsAre("down B2", "down B0", "up B2"));
    EXPECT_THAT(calls(), ElementsAre("ping B2"));
    EXPECT_TRUE(stage.runtime().input().touching());
    EXPECT_EQ(touchPosition(), stage.canvasToWorld({150, 150}));
    stage.up({150, 150}, 0);
    stage.step();
    EXPECT_THAT(calls(), ElementsAre("ping B2", "ping B0"));
    EXPECT_FALSE(stage.runtime().input().touching());
    stage.tap({150, 150}, kMaxPointers);  // no such pointer: ignored
    stage.step();
    EXPECT_EQ(calls().size(), 2u);
}

TEST_F(Input, AButtonLooksPressedWhileAnyFingerHoldsIt) {
    load();
    Button& b = findByName("B0")->component<Button>();
    Image& image = findByName("B0")->component<Image>();
    stage.down({120, 150}, 0);
    stage.down({180, 150}, 1);
    stage.step(20);
    EXPECT_EQ(image.tint, b.pressedColor);
    stage.up({120, 150}, 0);  // one finger lifts: the other keeps it down
    stage.step(20);
    EXPECT_EQ(image.tint, b.pressedColor);
    stage.up({180, 150}, 1);
    stage.step(60);
    EXPECT_NEAR(image.tint.r, b.normalColor.r, 1e-3);
}

TEST_F(Input, AFingerSlidingAcrossButtonsEntersThemWhileAnotherHoldsOne) {
    load();
    std::vector<std::string> entered;
    for (int i = 0; i < 3; ++i) {
        const std::string n = "B" + std::to_string(i);
        findByName(n)->addComponent<PointerHook>().add(PointerHook::Event::PointerEnter,
                                                       [&entered, n] { entered.push_back(n); });
    }
    stage.down({150, 150}, 0);  // holds B0 throughout
    stage.step();
    stage.down({250, 150}, 1);
    stage.step();
    stage.move({350, 150}, 1);
    stage.step();
    stage.move({150, 150}, 1);  // onto the held one: a finger of its own enters it
    stage.step();
    EXPECT_THAT(entered, ElementsAre("B0", "B1", "B2", "B0"));
    stage.up({150, 150}, 1);
    stage.step();
    stage.move({250, 150}, 0);  // the holding finger still slides
    stage.step();
    EXPECT_THAT(entered, ElementsAre("B0", "B1", "B2", "B0", "B1"));
}

TEST_F(Input, DispatchedPointerDownAndSubmitReachAnObjectInsideABlockedGroup) {
    load();
    SceneObject& b0 = *findByName("B0");
    b0.addComponent<GroupFade>().catchesInput = false;
    int downs = 0;
    b0.addComponent<PointerHook>().add(PointerHook::Event::PointerDown, [&] { ++downs; });
    stage.tap({150, 150});
    stage.step();
    EXPECT_EQ(downs, 0);
    EXPECT_TRUE(calls().empty());
    PointerInput::sendPointerDown(b0);
    PointerInput::sendSubmit(b0);
    EXPECT_EQ(downs, 1);
    EXPECT_THAT(calls(), ElementsAre("ping B0"));  // the submit clicks the button
}

TEST_F(Input, TouchPositionIsInScreenPixels) {
    stage.runtime().setScreenSize({960, 540});
    load();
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
    stage.move({c.x - 105, c.y + 40});
    stage.step();
    stage.up({c.x - 105, c.y + 40});
    stage.step();
    // The drag starts once the pointer passes the threshold and follows it from there.
    EXPECT_FLOAT_EQ(content.anchoredPosition().x, -100);
    EXPECT_FLOAT_EQ(content.anchoredPosition().y, 0);  // horizontal only
    EXPECT_THAT(calls(), ElementsAre("count Strip 1", "count Strip 0"));
    // A second finger dragging at the same time does not move the content as well.
    stage.down(c, 0);
    stage.down({c.x, c.y - 100}, 1);
    stage.step();
    stage.move({c.x - 50, c.y}, 0);
    stage.move({c.x - 250, c.y - 100}, 1);
    stage.step();
    stage.up({c.x - 50, c.y}, 0);
    stage.up({c.x - 250, c.y - 100}, 1);
    stage.step();
    EXPECT_FLOAT_EQ(content.anchoredPosition().x, -150);
    journal().clear();
    findByName("Strip")->component<ScrollView>().setEnabled(false);
    stage.down(c);
    stage.step();
    stage.move({c.x + 300, c.y});
    stage.step();
    stage.up({c.x + 300, c.y});
    stage.step();
    EXPECT_FLOAT_EQ(content.anchoredPosition().x, -150);
    // The strip's own hooks still hear the drag; only the view stopped moving.
    EXPECT_EQ(calls().size(), 2u);
}

TEST_F(Input, ClippedPartsOfAScrollViewCannotBeHit) {
    stage.loadJson(
        Json::parse(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
        "children": [{"name": "View", "rect": {"size": [200, 200]}, "components": [{"type": "Clip"}],
          "children": [{"name": "Wide", "rect": {"size": [1000, 100]}, "components": [{"type": "Image"}]}]}]}]})"));
    stage.step();
    auto& in = stage.runtime().input();
    EXPECT_EQ(in.hitTest(stage.runtime().roots(), stage.canvasToWorld({960, 540})), findByName("Wide"));
    EXPECT_EQ(in.hitTest(stage.runtime().roots(), stage.canvasToWorld({960 + 300, 540})), nullptr);
}

}  // namespace
}  // namespace test
