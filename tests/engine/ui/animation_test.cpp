/*
 * Builds small scenes from JSON text, steps them in frames of 1/60 s and checks what the
 * AnimationController has done to poses, states, events and the log. Most tests go through one
 * fixture: load() writes a controller into a root object and fills the shared pointers,
 * stage.step() moves time on, and expectations read the scene back. Events are observed through a
 * small component that stores the frame of each call, so timing is checked to the exact frame.
 * Tests that call stage.loadJson() themselves leave the shared pointers null and must not use
 * them.
 */
#include "engine/ui/animation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "support/stage_lookups.h"
#include "engine/ui/ui.h"

namespace test {
namespace {

using namespace platform;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Notes each call of Hit with its argument and the frame it came in.
class Counter : public Component {
public:
    // Argument first, frame second, in the order of the calls. Two calls in one frame make two
    // entries, which is how a clip shorter than a frame can be checked.
    std::vector<std::pair<int, long long>> hits;
    void Hit(int n) { hits.emplace_back(n, runtime().frameCount()); }
    // Keeps call order and repeats: hits of (1, 15), (2, 15), (1, 45) give {15, 45} for n = 1. An
    // argument that never came gives an empty list.
    std::vector<long long> framesOf(int n) const {
        std::vector<long long> f;
        for (auto& [arg, frame] : hits)
            if (arg == n) f.push_back(frame);
        return f;
    }
};

// The parameterised suites below derive from this class too, so their cases share the same
// registration, scene builder and pointers.
class Animation : public ::testing::Test {
protected:
    // Registration has to come before any scene is loaded, because the scene names the component
    // type "Counter" and its events name "Counter.Hit" as text.
    Animation() { registerComponent<Counter>("Counter").operation("Hit", &Counter::Hit); }

    // One root "Root" with a controller and a counter; children as given.
    void load(const std::string& controller, const std::string& children = "[]") {
        // The two arguments are pasted in as raw JSON: controller must be one whole object and
        // children one whole array. The counter sits on the same object as the controller, so an
        // event call without a target reaches it.
        stage.loadJson(Json::parse(R"({"objects": [{"name": "Root", "id": "root", "components": [
            {"type": "AnimationController", "controller": )" +
                                   controller + R"(},
            {"type": "Counter"}], "children": )" +
                                   children + "}]}"));
        // These pointers lead into the scene just loaded. They are looked up once here, so a test
        // that loads another scene by itself would have to look up its parts again.
        root = findByName("Root");
        anim = &root->component<AnimationController>();
        counter = &root->component<Counter>();
    }
    // A single-track clip "C" of the given length on the root's x position, from 0 to 100.
    static std::string slide(float length, bool loop, const std::string& stateExtra = "",
                             const std::string& events = "[]") {
        // stateExtra lands inside the state object right after the clip's name, so it has to start
        // with a comma, as in `, "speed": 2`. The last key sits exactly at the clip's length,
        // which makes x the percentage of the pass played: 0.1 s into a 0.5 s clip is x = 20.
        return R"({"clips": [{"name": "C", "length": )" + std::to_string(length) + R"(, "loop": )" +
               (loop ? "true" : "false") +
               R"(, "tracks": [{"property": "position", "keys": [[0, 0, 0], [)" +
               std::to_string(length) + R"(, 100, 0]]}], "events": )" + events +
               R"(}], "states": [{"name": "S", "clip": "C")" + stateExtra + "}]}";
    }
    float x() const { return root->anchoredPosition().x; }

    // gtest makes a new fixture for each test, so each starts with its own stage, and the frames a
    // counter stores can be compared with the number of steps taken.
    Stage stage;
    // Null until load() has run. The scene owns the objects; nothing here deletes them.
    SceneObject* root = nullptr;
    AnimationController* anim = nullptr;
    Counter* counter = nullptr;
};

// A track without a target moves the controller's own object; "Icon" names a child and
// "Panel/Inner" a path down through children. Each track has its own key times, and a key holds
// its time followed by as many values as the property needs: two for scale, one for rotation, four
// for color.
TEST_F(Animation, EveryPropertyIsKeyedAndSampledLinearlyAtFixedFrameTime) {
    load(R"({"clips": [{"name": "All", "length": 1, "tracks": [
            {"property": "position", "keys": [[0, 0, 0], [1, 60, -120]]},
            {"target": "Icon", "property": "scale", "keys": [[0, 1, 1], [0.5, 2, 3], [1, 2, 3]]},
            {"target": "Icon", "property": "rotation", "keys": [[0, 0], [1, 90]]},
            {"target": "Icon", "property": "color", "keys": [[0, 1, 1, 1, 1], [1, 0, 0.5, 1, 0]]},
            {"target": "Panel/Inner", "property": "alpha", "keys": [[0.25, 1], [0.75, 0]]}]}],
         "states": [{"name": "Show", "clip": "All"}]})",
         R"([{"name": "Icon", "components": [{"type": "Image"}]},
             {"name": "Panel", "children": [{"name": "Inner", "components": [{"type": "GroupFade"}]}]}])");
    SceneObject& icon = root->child("Icon");
    SceneObject& inner = root->child("Panel").child("Inner");
    EXPECT_EQ(anim->CurrentState(), "Show");
    EXPECT_FLOAT_EQ(anim->CurrentClipLength(), 1);

    int frame = 0;
    // The numbers are frames since the load, so each round steps the difference: 0, 15, 15, 15, 15
    // and 60. The first round steps nothing and checks the pose the object has straight after
    // loading.
    for (int at : {0, 15, 30, 45, 60, 120}) {  // the clip does not loop: it holds its end
        stage.step(at - frame);
        frame = at;
        // Clip time in seconds, held at 1 from frame 60 on, so frame 120 expects the same pose as
        // frame 60.
        float t = std::min(1.f, static_cast<float>(at) / 60);
        SCOPED_TRACE("frame " + std::to_string(at));
        EXPECT_NEAR(root->anchoredPosition().x, 60 * t, 1e-3);
        EXPECT_NEAR(root->anchoredPosition().y, -120 * t, 1e-3);
        // Two segments: the scale rises until 0.5 s and then stays, since the last two keys are
        // equal. At frame 15, t = 0.25 gives x = 1.5 and y = 2.
        EXPECT_NEAR(icon.localScale().x, t < 0.5f ? 1 + 2 * t : 2, 1e-3);
        EXPECT_NEAR(icon.localScale().y, t < 0.5f ? 1 + 4 * t : 3, 1e-3);
        // Scale keys carry x and y alone, so z has to keep its value of 1.
        EXPECT_FLOAT_EQ(icon.localScale().z, 1);
        EXPECT_NEAR(icon.localRotation(), 90 * t, 1e-3);
        Color c = icon.component<Image>().color;
        EXPECT_NEAR(c.r, 1 - t, 1e-4);
        EXPECT_NEAR(c.g, 1 - 0.5f * t, 1e-4);
        EXPECT_NEAR(c.b, 1, 1e-4);
        EXPECT_NEAR(c.a, 1 - t, 1e-4);
        // The keys cover just 0.25 s to 0.75 s. Before the first key its value 1 holds, after the
        // last one 0 holds, and at t = 0.5 the line between them gives 0.5. The clamp mirrors that
        // holding at both ends.
        EXPECT_NEAR(inner.component<GroupFade>().alpha, std::clamp(1 - (t - 0.25f) * 2, 0.f, 1.f),
                    1e-4);
    }
    EXPECT_EQ(anim->CurrentState(), "Show");
}

// An offset track moves the object from its placement without owning it: a placement changed
// in the middle of the clip (a portrait layout, a layout group) is kept, and the slide goes on
// from there.
TEST_F(Animation, AnOffsetTrackSlidesFromWhereverThePlacementIs) {
    // The y offset runs from -100 to 0 in one second, so it is -50 after 30 frames and -25 after
    // 45.
    load(R"({"clips": [{"name": "In", "length": 1,
              "tracks": [{"property": "offset", "keys": [[0, 0, -100], [1, 0, 0]]}]}],
             "states": [{"name": "S", "clip": "In"}]})");
    root->setAnchoredPosition({40, 300});
    stage.step(30);
    EXPECT_EQ(root->anchoredPosition().y, 300);  // the placement stays the layout's
    // Local position less anchored position leaves the offset. Checking the difference keeps the
    // expectation the same whatever placement is set.
    EXPECT_NEAR(root->localPosition().y - root->anchoredPosition().y, -50, 1e-3);
    root->setAnchoredPosition({40, -200});  // the screen turned: a new placement
    stage.step(15);
    EXPECT_EQ(root->anchoredPosition().y, -200);
    EXPECT_NEAR(root->localPosition().y - root->anchoredPosition().y, -25, 1e-3);
    // Frame 105 is past the end of a clip that does not loop, so the last key holds and the object
    // rests on its placement.
    stage.step(60);
    EXPECT_NEAR(root->transform().offset.y, 0, 1e-4);
    // Placing an object by its local position leaves its offset alone and lands where asked.
    root->transform().offset = {7, 9};
    // The local position includes the offset, so the placement has to make up the difference. No
    // frame is stepped after the offset is written by hand, otherwise the clip's track would write
    // it again.
    root->setLocalPosition({100, 50, 0});
    EXPECT_NEAR(root->localPosition().x, 100, 1e-4);
    EXPECT_NEAR(root->localPosition().y, 50, 1e-4);
    EXPECT_EQ(root->transform().offset.x, 7);
}

// The expected x after a number of frames of a 0.5 s slide, which is 30 frames a pass.
struct WrapCase {
    bool loop;
    int frames;
    float x;
    friend std::ostream& operator<<(std::ostream& o, const WrapCase& c) {
        return o << (c.loop ? "loop" : "clamp") << " after " << c.frames << " frames";
    }
};

class LoopOrClamp : public Animation, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(LoopOrClamp, LoopingClipsWrapAndOthersHoldTheirEnd) {
    load(slide(0.5f, GetParam().loop));
    stage.step(GetParam().frames);
    EXPECT_NEAR(x(), GetParam().x, 1e-3);
}

// Looping, 36 frames are 6 into the second pass: 6 / 30 of 100 is 20. 81 frames are 21 into the
// third, which is 70. Without the loop both 36 and 600 frames stay at 100.
INSTANTIATE_TEST_SUITE_P(Table, LoopOrClamp,
                         ::testing::Values(WrapCase{true, 15, 50}, WrapCase{true, 36, 20},
                                           WrapCase{true, 81, 70}, WrapCase{false, 15, 50},
                                           WrapCase{false, 36, 100}, WrapCase{false, 600, 100}));

// The menu's page: idle, a trigger plays the out-clip, which goes back to idle at its end.
constexpr const char* kPage = R"({
    "clips": [{"name": "Breathe", "length": 2, "loop": true},
              {"name": "TurnOut", "length": 0.5}, {"name": "TurnIn", "length": 0.75}],
    "states": [{"name": "Idle", "clip": "Breathe"}, {"name": "Out", "clip": "TurnOut", "next": "Idle"},
               {"name": "In", "clip": "TurnIn", "next": "Idle"}],
    "transitions": [{"from": "Idle", "to": "Out", "trigger": "GetOut"},
                    {"from": "any", "to": "In", "trigger": "GetIn"}]})";

TEST_F(Animation, TriggerChangesStateAtOnceAndTheNewClipLengthIsReadableRightAfter) {
    load(kPage);
    EXPECT_EQ(anim->CurrentState(), "Idle");
    EXPECT_FLOAT_EQ(anim->CurrentClipLength(), 2);
    stage.step(10);
    // No frame is stepped between this call and the checks below, so the transition must happen
    // inside SetTrigger itself. A caller can then read the new clip's length to know how long to
    // wait.
    anim->SetTrigger("GetOut");
    EXPECT_EQ(anim->CurrentState(), "Out");
    EXPECT_FLOAT_EQ(anim->CurrentClipLength(), 0.5f);
    stage.step(29);
    EXPECT_EQ(anim->CurrentState(), "Out");
    stage.step();  // 30 frames of 1/60 s: the out-clip has ended
    EXPECT_EQ(anim->CurrentState(), "Idle");
    stage.step(60);  // the trigger was used up: idle stays
    EXPECT_EQ(anim->CurrentState(), "Idle");
    anim->SetTrigger("GetIn");  // from any state
    EXPECT_EQ(anim->CurrentState(), "In");
    EXPECT_FLOAT_EQ(anim->CurrentClipLength(), 0.75f);
}

TEST_F(Animation, ATriggerWithoutATransitionFromTheCurrentStateWaitsForOne) {
    load(kPage);
    anim->SetTrigger("GetOut");
    // The first call has already moved to "Out", and kPage has no transition on "GetOut" from
    // there, so this one stays pending.
    anim->SetTrigger("GetOut");  // a second page turn while the first one plays
    EXPECT_EQ(anim->CurrentState(), "Out");
    // At the end of the out-clip "next" leads to "Idle", where the pending trigger fires in the
    // same frame. A check between frames therefore sees "Out" again and never the "Idle" in
    // between.
    stage.step(30);  // back in idle, the waiting trigger turns again
    EXPECT_EQ(anim->CurrentState(), "Out");
    stage.step(30);
    EXPECT_EQ(anim->CurrentState(), "Idle");
}

TEST_F(Animation, TriggersAndPlayComeFromSceneDataThroughRegisteredOperations) {
    // This scene needs buttons beside the animated object, so it does not use load(). The first
    // piece is wrapped in std::string because kPage is a plain character pointer, and two of those
    // cannot be joined with +.
    stage.loadJson(Json::parse(std::string(R"({"objects": [
        {"name": "Page", "id": "page", "components": [{"type": "AnimationController", "controller": )") +
                               kPage + R"(}]},
        {"name": "Next", "components": [{"type": "Button", "onClick": [
            {"target": {"object": "page"}, "call": "AnimationController.SetTrigger", "arg": "GetOut"}]}]},
        {"name": "Reset", "components": [{"type": "Button", "onClick": [
            {"target": {"object": "page"}, "call": "AnimationController.Play", "arg": "Idle"}]}]}]})"));
    auto& page = findByName("Page")->component<AnimationController>();
    findByName("Next")->component<Button>().press();
    EXPECT_EQ(page.CurrentState(), "Out");
    // Play needs no transition: kPage has none from "Out" to "Idle", yet the state changes at
    // once.
    findByName("Reset")->component<Button>().press();
    EXPECT_EQ(page.CurrentState(), "Idle");
}

TEST_F(Animation, PlayStartsAStateByNameFromItsBeginning) {
    load(R"({"clips": [{"name": "C", "length": 1, "loop": true,
                        "tracks": [{"property": "position", "keys": [[0, 10, 0], [1, 110, 0]]}]}],
             "states": [{"name": "Still"}, {"name": "Slide", "clip": "C", "speed": 2}]})");
    // With nothing played yet, the first state in the list is the current one.
    EXPECT_EQ(anim->CurrentState(), "Still");
    EXPECT_FLOAT_EQ(anim->CurrentClipLength(), 0);  // a state may play no clip
    anim->Play("Slide");
    EXPECT_NEAR(x(), 10, 1e-4);  // its first pose at once
    // 15 frames are 0.25 s, which at speed 2 is 0.5 s of the clip: 10 + 0.5 * 100 = 60.
    stage.step(15);
    EXPECT_NEAR(x(), 60, 1e-3);  // twice as fast
    // Playing the state that is already current starts it over instead of being ignored.
    anim->Play("Slide");
    EXPECT_NEAR(x(), 10, 1e-4);
    // A name that matches no state throws before anything changes, so the current state is still
    // the old one.
    EXPECT_THROW(anim->Play("Slid"), MissingPart);
    EXPECT_EQ(anim->CurrentState(), "Slide");
}

TEST_F(Animation, PhaseParameterOffsetsALoopingClipByItsNormalisedValueWrapped) {
    load(slide(1, true, R"(, "phase": "Cycler")"));
    // A parameter that is named by a state but was given no value reads as 0.
    EXPECT_FLOAT_EQ(anim->GetFloat("Cycler"), 0);
    stage.step(30);  // half-way through the clip
    // The clip's own time is 0.5 of a pass at each check. Adding the phase and dropping whole
    // passes gives the place: 0.5 + 0.8 = 1.3 becomes 0.3, so x = 30, and 0.5 - 0.25 = 0.25 gives
    // 25.
    for (auto [phase, expected] :
         {std::pair{0.f, 50.f}, {0.25f, 75.f}, {0.8f, 30.f}, {1.25f, 75.f}, {-0.25f, 25.f}}) {
        SCOPED_TRACE(phase);
        anim->SetFloat("Cycler", phase);
        // The parameter keeps the value as set, 1.25 or -0.25 included; wrapping happens when the
        // clip is sampled.
        EXPECT_FLOAT_EQ(anim->GetFloat("Cycler"), phase);
        stage.step(60);  // a whole pass later the same place again
        EXPECT_NEAR(x(), expected, 1e-3);
    }
}

TEST_F(Animation, ParametersHaveInitialValuesInTheSceneFile) {
    std::string c = slide(1, true, R"(, "phase": "Cycler")");
    // Position 1 is just behind the opening brace, so the inserted text ends with a comma to join
    // on to "clips".
    c.insert(1, R"("parameters": {"Cycler": 0.5}, )");
    load(c);
    // No frame has run yet: the initial value already shifts the first pose half a pass ahead.
    EXPECT_NEAR(x(), 50, 1e-4);
    stage.step(15);
    EXPECT_NEAR(x(), 75, 1e-3);
}

// One event in one sliding clip and the frames in which it must call. The time is measured in the
// clip, before the speed is applied.
struct EventCase {
    const char* name;
    float length;
    bool loop;
    float speed;
    float time;
    std::vector<long long> frames;  // in 120 frames (2 s)
    friend std::ostream& operator<<(std::ostream& o, const EventCase& c) { return o << c.name; }
};

class EventsPerPass : public Animation, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventsPerPass, AnEventCallsItsOperationOncePerPass) {
    const EventCase& c = GetParam();
    // std::to_string writes six decimals, enough for the smallest times here, such as 0.005.
    load(slide(c.length, c.loop, R"(, "speed": )" + std::to_string(c.speed),
               R"([{"time": )" + std::to_string(c.time) +
                   R"(, "call": {"call": "Counter.Hit", "arg": 1}}])"));
    stage.step(120);
    // The whole list is compared, so an extra, missing or late call fails the case.
    EXPECT_EQ(counter->framesOf(1), c.frames);
}

// An event falls in the first frame whose time reaches it. In "Faster" a pass takes 15 frames and
// the event comes after 7.5, hence 8, then 22.5, hence 23. An event at 0 first calls in frame 1
// and then whenever a new pass begins, in frame 30, 60 and so on. Without the loop, start and end
// call once, however long the clip is held.
INSTANTIATE_TEST_SUITE_P(
    Table, EventsPerPass,
    ::testing::Values(EventCase{"Middle", 0.5f, true, 1, 0.25f, {15, 45, 75, 105}},
                      EventCase{"Start", 0.5f, true, 1, 0, {1, 30, 60, 90, 120}},
                      EventCase{"End", 0.5f, true, 1, 0.5f, {30, 60, 90, 120}},
                      EventCase{"Faster", 0.5f, true, 2, 0.25f, {8, 23, 38, 53, 68, 83, 98, 113}},
                      EventCase{"ShorterThanAFrame", 0.01f, true, 1, 0.005f,
                                [] {
                                    std::vector<long long> f;  // 1.67 passes per frame
                                    // 120 frames are 2 s, or 200 passes of 0.01 s. Passes 0 and 1
                                    // reach the event at 0.3 and 0.9 frames, so frame 1 is listed
                                    // twice; pass 2 reaches it at 1.5, so frame 2.
                                    for (int pass = 0; pass < 200; ++pass)
                                        f.push_back(static_cast<long long>(
                                            std::ceil((pass * 0.01 + 0.005) * 60 - 1e-4)));
                                    return f;
                                }()},
                      EventCase{"OnceStartOfClamped", 0.5f, false, 1, 0, {1}},
                      EventCase{"OnceEndOfClamped", 0.5f, false, 1, 0.5f, {30}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Animation, EventsCallOtherObjectsByIdAndStopWhenOneChangesTheState) {
    // Two events share the time 0.2, and they run in the order they are listed. The first one
    // plays "Rest", which must keep the second from being called.
    load(R"({"clips": [{"name": "C", "length": 1, "events": [
                {"time": 0.1, "call": {"target": {"object": "other"}, "call": "Counter.Hit", "arg": 7}},
                {"time": 0.2, "call": {"call": "AnimationController.Play", "arg": "Rest"}},
                {"time": 0.2, "call": {"call": "Counter.Hit", "arg": 8}}]}],
            "states": [{"name": "Go", "clip": "C"}, {"name": "Rest"}]})",
         R"([{"name": "Other", "id": "other", "components": [{"type": "Counter"}]}])");
    stage.step(60);
    // 0.1 s is 6 frames. The call goes to the object with the id "other", not to the counter on
    // the root.
    EXPECT_THAT(root->child("Other").component<Counter>().framesOf(7), ElementsAre(6));
    EXPECT_EQ(anim->CurrentState(), "Rest");
    EXPECT_TRUE(counter->hits.empty());  // the event after the state change belongs to the old clip
}

TEST_F(Animation, CopiesAnimateAndCallTheirOwnParts) {
    load(
        R"({"clips": [{"name": "Blink", "length": 0.5, "loop": true,
                        "tracks": [{"target": "Led", "property": "color", "keys": [[0, 0, 0, 0, 1], [0.5, 1, 1, 1, 1]]}],
                        "events": [{"time": 0.25, "call": {"target": {"object": "led"}, "call": "Counter.Hit", "arg": 1}},
                                   {"time": 0.25, "call": {"call": "Counter.Hit", "arg": 2}}]}],
            "states": [{"name": "Blink", "clip": "Blink", "phase": "Cycler"}]})",
        R"([{"name": "Led", "id": "led", "components": [{"type": "Image"}, {"type": "Counter"}]}])");
    stage.step(15);  // the original has called its own object once already
    SceneObject& holder = stage.runtime().createObject("Holder");
    // The copy is made in frame 15 and its clip starts from the beginning. The event's target
    // "led" must now mean the copy's own child, although the id was written for the original.
    SceneObject& copy = stage.runtime().instantiate(*root, &holder, false);
    auto& copyAnim = copy.component<AnimationController>();
    // A quarter of the 0.5 s clip is 0.125 s, or 7.5 frames. The event at 0.25 s then needs
    // another 7.5 frames, so it comes 8 frames after the copy was made, in frame 23. The original
    // keeps its own parameter at 0.
    copyAnim.SetFloat("Cycler", 0.25f);  // an eighth of a second ahead
    stage.step(15);
    EXPECT_THAT(root->child("Led").component<Counter>().framesOf(1), ElementsAre(15));
    EXPECT_THAT(counter->framesOf(2), ElementsAre(15));
    EXPECT_THAT(copy.child("Led").component<Counter>().framesOf(1), ElementsAre(23));
    // Frame 15 is missing here: the hits the original had recorded by then are not carried over to
    // the copy.
    EXPECT_THAT(copy.component<Counter>().framesOf(2), ElementsAre(23));
    EXPECT_NEAR(root->child("Led").component<Image>().color.r, 0, 1e-4);  // wrapped to the start
    // 15 frames are 0.25 s, and with the 0.125 s of phase the copy is at 0.375 of 0.5 s, which is
    // 0.75 of the way from black to white.
    EXPECT_NEAR(copy.child("Led").component<Image>().color.r, 0.75f, 1e-3);
}

TEST_F(Animation, AMissingTrackTargetIsReportedOnceAndTheOtherTracksGoOn) {
    std::vector<std::string> lines;
    // Set before load() so that reports made while loading are caught as well. The sink writes
    // into a local vector, so it must be taken out again before this test returns.
    auto old = setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    load(R"({"clips": [{"name": "C", "length": 1, "loop": true, "tracks": [
                {"target": "Ghost", "property": "scale", "keys": [[0, 2, 2]]},
                {"property": "alpha", "keys": [[0, 1]]},
                {"property": "position", "keys": [[0, 0, 0], [1, 100, 0]]}]}],
            "states": [{"name": "S", "clip": "C"}]})");
    stage.step(30);
    // Starts the same clip afresh, which must not repeat the reports. It also puts x back to 0, so
    // the 30 frames after it end at 50.
    anim->Play("S");
    stage.step(30);
    // Done before the checks, because a failing ASSERT_EQ leaves the test at once and would skip
    // it.
    setLogSink(old);
    EXPECT_NEAR(x(), 50, 1e-3);
    // An assertion rather than an expectation, since the lines after it index into the vector.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0],
                HasSubstr("Root: clip \"C\" animates scale but there is no child \"Ghost\""));
    EXPECT_THAT(lines[1],
                HasSubstr("Root: clip \"C\" animates alpha but there is no GroupFade on \"Root\""));
}

// The message starts with the path below the controller, without a leading slash, as the test puts
// the common part in front.
struct BrokenControllerCase {
    const char* name;
    const char* controller;
    const char* message;
    friend std::ostream& operator<<(std::ostream& o, const BrokenControllerCase& c) { return o << c.name; }
};

class BrokenControllers : public Animation, public ::testing::WithParamInterface<BrokenControllerCase> {};

TEST_P(BrokenControllers, FailWithFilePathAndReason) {
    // Stays empty when loading succeeds, and then the check at the end fails, so a broken
    // controller that is accepted does not pass unnoticed.
    std::string error;
    try {
        stage.loadJson(Json::parse(std::string(R"({"objects": [{"components": [
            {"type": "AnimationController", "controller": )") +
                                   GetParam().controller + "}]}]}"),
                       "bad.json");
    } catch (const SceneFileError& e) {
        error = e.what();
    }
    // Only a part of the text is compared, so a case may leave out the end of a long message.
    EXPECT_THAT(error, HasSubstr(std::string("bad.json: /objects/0/components/0/controller/") +
                                 GetParam().message));
}

// Paths count from 0, so "keys/1" is the second key. A missing entry is reported at the object
// that lacks it ("transitions/0"), a wrong one at the entry itself ("transitions/0/to"). Times
// equal to the clip's length are allowed, as the tests above use them, so the cases go beyond it:
// 1.5 and 2 in a clip of 1 s. The unknown operation is found while loading, from the registered
// type, with no Counter in the scene.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenControllers,
    ::testing::Values(
        BrokenControllerCase{
            "UnknownStateInTransition",
            R"({"states": [{"name": "Idle"}], "transitions": [{"from": "Idle", "to": "Gone", "trigger": "T"}]})",
            "transitions/0/to: no state \"Gone\" (states: Idle)"},
        BrokenControllerCase{
            "UnknownFromState",
            R"({"states": [{"name": "Idle"}], "transitions": [{"from": "Idel", "to": "Idle", "trigger": "T"}]})",
            "transitions/0/from: no state \"Idel\""},
        BrokenControllerCase{"TransitionWithoutTrigger",
                R"({"states": [{"name": "Idle"}], "transitions": [{"from": "any", "to": "Idle"}]})",
                "transitions/0: \"trigger\" is missing"},
        BrokenControllerCase{
            "UnknownProperty",
            R"({"clips": [{"name": "C", "length": 1, "tracks": [{"property": "colour", "keys": [[0, 1, 1, 1, 1]]}]}]})",
            "clips/0/tracks/0/property: unknown property \"colour\" (one of: position, scale, "
            "rotation, color, alpha, offset)"},
        BrokenControllerCase{
            "KeyOfTheWrongWidth",
            R"({"clips": [{"name": "C", "length": 1, "tracks": [{"property": "color", "keys": [[0, 1, 1, 1, 1], [1, 0, 0, 0]]}]}]})",
            "clips/0/tracks/0/keys/1: a color key is [time, 4 values]"},
        BrokenControllerCase{
            "KeyOutsideTheClip",
            R"({"clips": [{"name": "C", "length": 1, "tracks": [{"property": "alpha", "keys": [[0, 1], [1.5, 0]]}]}]})",
            "clips/0/tracks/0/keys/1: the key's time lies outside the clip"},
        BrokenControllerCase{
            "KeysOutOfOrder",
            R"({"clips": [{"name": "C", "length": 1, "tracks": [{"property": "alpha", "keys": [[0.5, 1], [0.2, 0]]}]}]})",
            "clips/0/tracks/0/keys/1: keys must be in time order"},
        BrokenControllerCase{"ClipWithoutLength", R"({"clips": [{"name": "C"}]})",
                "clips/0: \"length\" is missing"},
        BrokenControllerCase{"ZeroLength", R"({"clips": [{"name": "C", "length": 0}]})",
                "clips/0/length: a clip's length must be more than 0 seconds"},
        BrokenControllerCase{
            "UnknownClipInState",
            R"({"clips": [{"name": "C", "length": 1}], "states": [{"name": "S", "clip": "D"}]})",
            "states/0/clip: no clip \"D\" (clips: C)"},
        BrokenControllerCase{
            "NextAfterALoopingClip",
            R"({"clips": [{"name": "C", "length": 1, "loop": true}], "states": [{"name": "S", "clip": "C", "next": "S"}]})",
            "states/0/next: \"next\" follows the end of a clip, and the clip \"C\" loops"},
        BrokenControllerCase{"StateNamedTwice", R"({"states": [{"name": "S"}, {"name": "S"}]})",
                "states/1/name: the state name \"S\" is used twice"},
        BrokenControllerCase{
            "EventOutsideTheClip",
            R"({"clips": [{"name": "C", "length": 1, "events": [{"time": 2, "call": {"call": "Counter.Hit"}}]}]})",
            "clips/0/events/0/time: the event's time lies outside the clip"},
        BrokenControllerCase{
            "EventCallingAnUnknownOperation",
            R"({"clips": [{"name": "C", "length": 1, "events": [{"time": 0, "call": {"call": "Counter.Miss"}}]}]})",
            "clips/0/events/0/call/call: Counter has no operation \"Miss\""},
        BrokenControllerCase{"UnknownKey", R"({"stats": []})",
                "stats: unknown key (parameters, clips, states, transitions)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace test
