/*
 * Steps a Stage frame by frame and checks in which frame sequences, delayed calls and scene loads
 * take effect. Walker stamps each note with the frame number and writes it both to its own list
 * and to the shared journal, which can still be read once the walker is destroyed. The Sequences
 * fixture has already stepped one frame before a test body begins, so expected stamps count from
 * frame 1. The Scenes fixture works on scene files from the test data folder and checks when the
 * old objects go and the new ones appear.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "probe.h"
#include "support/test_paths.h"

namespace test {
namespace {

using ::testing::ElementsAre;

// Writes each step of its sequences with the frame number, to check when steps run.
class Walker : public Component {
public:
    std::vector<std::string> steps;
    bool gate = false;

    void note(const std::string& s) {
        steps.push_back(s + "@" + std::to_string(runtime().frameCount()));
        journal().push_back(steps.back());
    }
    Sequence Timed(std::string name, float wait) {
        note(name + " first");
        co_await seconds(wait);
        note(name + " second");
        co_await nextFrame();
        note(name + " third");
    }
    Sequence Gated() {
        note("gated first");
        // The condition reads the member through this, so a test opens the gate by setting the
        // field between frames.
        co_await until([this] { return gate; });
        note("gated open");
    }
    // The natural form of a wait on shared state: the lambda captures by value inside co_await.
    Sequence GatedBy(std::shared_ptr<bool> open) {
        note("shared first");
        co_await until([open] { return *open; });
        note("shared open");
    }
    Sequence Forever() {
        // The loop has no exit, so the sequence goes on until it is stopped from outside or its
        // object is destroyed.
        for (;;) {
            note("tick");
            co_await nextFrame();
        }
    }
    void Hello() { note("hello"); }
};

class Sequences : public StageTest, public ::testing::Test {
protected:
    Sequences() {
        // The type has to be registered before loadJson meets the name "Walker" in the scene.
        registerComponent<Walker>("Walker").operation("Hello", &Walker::Hello);
        stage.loadJson(
            Json::parse(R"({"objects": [{"name": "W", "components": [{"type": "Walker"}]}]})"));
        stage.step();  // frame 1: started
        // This pointer dangles once a test destroys the object; from then on such tests read only
        // the journal.
        w = &findByName("W")->component<Walker>();
    }
    Stage stage;
    Walker* w = nullptr;
};

TEST_F(Sequences, FirstStepRunsAtOnceThenWaitsResumeInLaterFrames) {
    w->startSequence(w->Timed("a", 0.2f));
    EXPECT_THAT(w->steps, ElementsAre("a first@1"));
    // Eleven frames make about 0.183 s, just short of 0.2, so at frame 12 nothing may have been
    // added.
    stage.step(11);
    EXPECT_EQ(w->steps.size(), 1u);
    stage.step();  // 12 frames of 1/60 s make 0.2 s
    EXPECT_THAT(w->steps, ElementsAre("a first@1", "a second@13"));
    stage.step();
    EXPECT_THAT(w->steps, ElementsAre("a first@1", "a second@13", "a third@14"));
    EXPECT_EQ(stage.runtime().runningSequences(*w), 0);
}

TEST_F(Sequences, RepeatedStartsRunSideBySideInStartOrder) {
    w->startSequence(w->Timed("a", 0.1f));
    w->startSequence(w->Timed("b", 0.1f));
    EXPECT_EQ(stage.runtime().runningSequences(*w), 2);
    // 0.1 s is six frames, from frame 1 to frame 7. Both waits fall due together there, and the
    // order of starting decides which runs first.
    stage.runFor(0.1f);
    EXPECT_THAT(w->steps, ElementsAre("a first@1", "b first@1", "a second@7", "b second@7"));
}

TEST_F(Sequences, ZeroWaitStillWaitsForTheNextFrame) {
    w->startSequence(w->Timed("z", 0.f));
    stage.step();
    EXPECT_THAT(w->steps, ElementsAre("z first@1", "z second@2"));
}

TEST_F(Sequences, UntilResumesInTheFirstFrameThatFindsTheConditionTrue) {
    w->startSequence(w->Gated());
    stage.step(3);
    EXPECT_EQ(w->steps.size(), 1u);
    // Frames 2 to 4 found the gate closed. It opens between frames, so frame 5 is the first that
    // can see it.
    w->gate = true;
    stage.step();
    EXPECT_THAT(w->steps, ElementsAre("gated first@1", "gated open@5"));
}

TEST_F(Sequences, UntilKeepsACapturedValueAliveExactlyOnceAcrossTheWait) {
    auto open = std::make_shared<bool>(false);
    w->startSequence(w->GatedBy(open));
    stage.step(2);
    // A higher count would mean a stray copy of the lambda, a lower one that a capture was
    // destroyed while the sequence still needs it.
    EXPECT_EQ(open.use_count(), 3);  // the test, the sequence's parameter, the condition
    *open = true;
    stage.step(2);
    EXPECT_THAT(w->steps, ElementsAre("shared first@1", "shared open@4"));
    EXPECT_EQ(stage.runtime().runningSequences(*w), 0);
    // Back to the test's own pointer: the finished sequence has released both its parameter and
    // the condition.
    EXPECT_EQ(open.use_count(), 1);
}

TEST_F(Sequences, StopAllEndsEveryRunningSequenceOfThatComponentOnly) {
    stage.runtime().createObject("Other").addComponent<Walker>();
    Walker& other = findByName("Other")->component<Walker>();
    w->startSequence(w->Forever());
    w->startSequence(w->Forever());
    other.startSequence(other.Forever());
    stage.step();
    w->stopAllSequences();
    // Four ticks by now: two sequences, each with one at its start and one in the frame just
    // stepped.
    size_t before = w->steps.size();
    stage.step(3);
    EXPECT_EQ(w->steps.size(), before);
    EXPECT_EQ(other.steps.size(), 5u);  // first step at once, then 4 frames
}

TEST_F(Sequences, DestroyingTheObjectMidWaitEndsItsSequencesAndDelayedCalls) {
    w->startSequence(w->Timed("a", 0.5f));
    // Due after 12 frames, and the sequence's wait after 30. Both fall well within the 60 frames
    // stepped after the destruction, so either would show in the journal if it survived.
    w->invoke("Hello", 0.2f);
    stage.step(2);
    stage.runtime().destroy(w->object());
    stage.step(60);  // w is gone now; its journal stays
    EXPECT_THAT(journal(), ElementsAre("a first@1"));
}

TEST_F(Sequences, DelayedCallsRunByNameAfterTheirDelayInOrderOfScheduling) {
    w->invoke("Hello", 0.2f);
    w->startSequence(w->Timed("a", 0.2f));
    // Asked for last but due first: a delay of 0 runs in frame 2, while the two 0.2 s waits end
    // together in frame 13. There the call comes before the sequence because it was scheduled
    // first.
    w->invoke("Hello", 0.f);
    stage.step();
    EXPECT_THAT(w->steps, ElementsAre("a first@1", "hello@2"));
    stage.step(11);
    EXPECT_THAT(w->steps, ElementsAre("a first@1", "hello@2", "hello@13", "a second@13"));
}

TEST_F(Sequences, TypedDelayedCallsRunTheMemberFunctionAfterTheirDelayAndDieWithTheOwner) {
    w->invoke(&Walker::Hello, 0.2f);
    stage.step(11);
    EXPECT_TRUE(w->steps.empty());
    stage.step();
    EXPECT_THAT(w->steps, ElementsAre("hello@13"));
    // Would be due six frames on, at frame 19. The object is destroyed first, so the journal keeps
    // only the earlier call.
    w->invoke(&Walker::Hello, 0.1f);
    stage.runtime().destroy(w->object());
    stage.step(20);
    EXPECT_THAT(journal(), ElementsAre("hello@13"));
}

TEST_F(Sequences, ADelayedCallOfAnUnknownOperationIsLogged) {
    std::vector<std::string> lines;
    // setLogSink hands back the former sink. It is put back before lines goes out of scope,
    // because the lambda holds a reference to it.
    auto old = setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    w->invoke("Nope", 0.1f);
    // Twelve frames, twice the delay, so a failed call that was tried again would add a second
    // line.
    stage.runFor(0.2f);
    setLogSink(old);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::HasSubstr("no operation \"Nope\""));
}

// A sequence that meets a missing part ends there; its owner goes on.
class Fragile : public Component {
public:
    int reached = 0;
    Sequence Run() {
        reached = 1;
        co_await nextFrame();
        // Throws, as the object has no such child, so reached stays 1.
        object().child("Gone");
        reached = 2;
    }
};

TEST_F(Sequences, MissingPartEndsOnlyThatSequence) {
    registerComponent<Fragile>("Fragile");
    // Swallows the expected report to keep the test output quiet.
    auto old = setLogSink([](std::string_view) {});
    Fragile& f = w->object().addComponent<Fragile>();
    f.startSequence(f.Run());
    stage.step(3);
    setLogSink(old);
    EXPECT_EQ(f.reached, 1);
    EXPECT_EQ(stage.runtime().runningSequences(f), 0);
}

// ---- scenes

class Keeper : public Component {
public:
    // Runs while the tree is still being created, and keepAlive moves the object out from under
    // its parent to the roots at that moment.
    void onCreate() override { runtime().keepAlive(object()); }
};

class Scenes : public StageTest, public ::testing::Test {
protected:
    Scenes() { registerComponent<Keeper>("Keeper"); }
    // Static because it is called to initialise stage, before the fixture's constructor body has
    // run.
    static StageOptions options() {
        StageOptions o;
        o.assetDir = testDataDir();
        // The position in this list is the index that loadScene takes: First is 0, Second 1, Laid
        // 2.
        o.scenes = {{"First", "scenes/first.json"},
                    {"Second", "scenes/second.json"},
                    {"Laid", "scenes/laid.json"}};
        return o;
    }
    Stage stage{options()};
};

TEST_F(Scenes, LoadByIndexAtTheEndOfTheFrameKeepsObjectsMarkedToLive) {
    stage.loadScene(0);
    EXPECT_NE(findByName("FirstOnly"), nullptr);
    // The stage's loadScene above took effect at once; the runtime's waits for the end of the
    // frame, so that objects are not removed while the frame still uses them.
    stage.runtime().loadScene(1);
    EXPECT_NE(findByName("FirstOnly"), nullptr);  // not before the frame ends
    stage.step();
    EXPECT_EQ(findByName("FirstOnly"), nullptr);
    EXPECT_NE(findByName("SecondOnly"), nullptr);
    EXPECT_NE(findByName("Kept"), nullptr);
    EXPECT_EQ(stage.runtime().activeSceneIndex(), 1);
    EXPECT_EQ(stage.runtime().activeSceneName(), "Second");
    // The kept object is older, so it comes first in searches.
    EXPECT_EQ(stage.runtime().roots().front()->name(), "Kept");
}

TEST_F(Scenes, AsyncLoadReportsDoneSomeFramesLaterWithTheSceneInPlace) {
    stage.loadScene(0);
    auto load = stage.runtime().loadSceneAsync("Second");
    EXPECT_FALSE(load->isDone());
    // One frame is not enough: the load is still pending and the old scene stays whole. The second
    // step completes it.
    stage.step();
    EXPECT_FALSE(load->isDone());
    EXPECT_NE(findByName("FirstOnly"), nullptr);
    stage.step();
    EXPECT_TRUE(load->isDone());
    EXPECT_NE(findByName("SecondOnly"), nullptr);
}

TEST_F(Scenes, AChildKeptAliveAtCreationLeavesItsSiblingsToBeCreatedAndStarted) {
    // Kept leaves Parent's list of children while that list is being walked. A walk that went on
    // by position would then skip Next.
    stage.loadJson(Json::parse(R"({"objects": [{"name": "Parent", "children": [
        {"name": "Kept", "components": [{"type": "Keeper"}, {"type": "Probe"}]},
        {"name": "Next", "components": [{"type": "Probe"}]},
        {"name": "Last", "components": [{"type": "Probe"}]}]}]})"));
    stage.step();
    EXPECT_THAT(journal(), testing::IsSupersetOf({"create Kept", "create Next", "create Last",
                                                  "start Kept", "start Next", "start Last"}));
    ASSERT_NE(findByName("Next"), nullptr);
    EXPECT_EQ(findByName("Next")->parent()->name(), "Parent");
    EXPECT_EQ(findByName("Kept")->parent(), nullptr);
}

TEST_F(Scenes, TheFrameInWhichALoadLandsEndsLaidOut) {
    stage.runtime().setScreenSize({960, 540});
    stage.loadScene(0);
    stage.runtime().loadScene(2);
    stage.step();  // the load lands at the end of this frame; what is drawn next must be laid out
    SceneObject& canvas = *findByName("Canvas");
    // The scale and the distance of 110 between A and B are results of layout, so they hold only
    // if layout ran again after the load.
    EXPECT_FLOAT_EQ(canvas.localScale().x, 0.5f);
    SceneObject& a = *findByName("A");
    SceneObject& b = *findByName("B");
    EXPECT_FLOAT_EQ(b.localPosition().x - a.localPosition().x, 110);
}

TEST_F(Scenes, QuitIsAFlagTheAppReads) {
    EXPECT_FALSE(stage.runtime().quitRequested());
    stage.runtime().quit();
    EXPECT_TRUE(stage.runtime().quitRequested());
}

}  // namespace
}  // namespace test
