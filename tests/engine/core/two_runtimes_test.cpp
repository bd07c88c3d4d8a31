#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "probe.h"

namespace test {
namespace {

using ::testing::ElementsAre;

// Counts its frames with a timed sequence of its own and looks up its scene's parts, so that each
// way a component reaches its game (hooks, sequences, searches, services) is exercised.
class Tally : public Component {
public:
    int frames = 0;
    Runtime* startedIn = nullptr;
    SceneObject* button = nullptr;
    float dt = 0;
    void onStart() override {
        startedIn = &runtime();
        button = findByName("B");
        dt = frameTime();
        startSequence(Count());
    }
    Sequence Count() {
        for (;;) {
            co_await nextFrame();
            ++frames;
        }
    }
};

// One game: a canvas with a button B whose click pings the probe labelled `who`, and a Tally.
std::unique_ptr<Stage> game(const std::string& who, float frameTime) {
    StageOptions o;
    o.frameTime = frameTime;
    auto s = std::make_unique<Stage>(o);
    s->loadJson(Json::parse(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
        "children": [{"name": "B", "id": "B", "rect": {"anchor": [0, 0], "pivot": [0, 0],
          "size": [100, 100], "pos": [100, 100]},
          "components": [{"type": "Image"}, {"type": "Probe", "label": ")" +
                            who + R"("}, {"type": "Button", "onClick":
            [{"target": {"object": "B"}, "call": "Probe.Ping"}]}]},
         {"name": "Counter", "components": [{"type": "Tally"}]}]}]})"));
    return s;
}

class TwoRuntimes : public StageTest, public ::testing::Test {
protected:
    TwoRuntimes() { registerComponent<Tally>("Tally"); }
};

TEST_F(TwoRuntimes, EachObjectReachesItsOwnGame) {
    auto a = game("a", 1.f / 60);
    auto b = game("b", 1.f / 30);
    a->step();
    b->step();
    Tally& ta = a->runtime().requireOneOf<Tally>();
    Tally& tb = b->runtime().requireOneOf<Tally>();
    ASSERT_NE(&ta, &tb);
    EXPECT_EQ(ta.startedIn, &a->runtime());
    EXPECT_EQ(tb.startedIn, &b->runtime());
    EXPECT_EQ(ta.object().runtimeOrNull(), &a->runtime());
    EXPECT_EQ(ta.button, a->runtime().findByName("B"));
    EXPECT_EQ(tb.button, b->runtime().findByName("B"));
    EXPECT_FLOAT_EQ(ta.dt, 1.f / 60);
    EXPECT_FLOAT_EQ(tb.dt, 1.f / 30);

    // Sequences run on their own game's frames only.
    a->step(4);
    b->step(1);
    EXPECT_EQ(ta.frames, 4);
    EXPECT_EQ(tb.frames, 1);

    // A tap in one game clicks that game's button only.
    journal().clear();
    b->tap({150, 150});
    b->step();
    a->step();
    EXPECT_THAT(journal(), ::testing::Contains("ping b"));
    EXPECT_THAT(journal(), ::testing::Not(::testing::Contains("ping a")));
}

TEST_F(TwoRuntimes, EndingTheFirstGameLeavesTheSecondRunning) {
    auto a = game("a", 1.f / 60);
    auto b = game("b", 1.f / 60);
    a->step();
    b->step();
    a.reset();  // the older one goes first, out of the order they were made in
    Tally& tb = b->runtime().requireOneOf<Tally>();
    b->step(3);
    EXPECT_EQ(tb.frames, 3);
    SceneObject& late = b->runtime().createObject("late");
    late.addComponent<Probe>().label = "late";
    journal().clear();
    b->step();
    EXPECT_THAT(journal(), ::testing::Contains("start late"));
}

// An object outside any game (a template, a tree being built) says so instead of using another's.
TEST_F(TwoRuntimes, AnObjectOutsideEveryGameHasNoRuntime) {
    auto a = game("a", 1.f / 60);
    SceneObject loose("loose");
    Tally& t = loose.addComponent<Tally>();
    EXPECT_EQ(loose.runtimeOrNull(), nullptr);
    EXPECT_THROW(t.runtime(), MissingPart);
    EXPECT_EQ(t.startedIn, nullptr);  // no hook ran: it joined no game
    a->runtime().adopt(std::make_unique<SceneObject>("joined")).addComponent<Tally>();
    a->step();
    EXPECT_EQ(a->runtime().findAllOf<Tally>().size(), 2u);
}

}  // namespace
}  // namespace test
