// The scheduler alone: no runtime, no scene; a bare object's component owns what waits.
#include "engine/core/scheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/scene_object.h"

namespace test {
namespace {

using namespace platform;
using ::testing::ElementsAre;

// Both sequences put a wait before their last step, so that step runs from the scheduler's frame
// and not inside start().
class Owner : public Component {
public:
    std::vector<std::string> log;
    Sequence Steps(float wait) {
        log.push_back("first");
        co_await seconds(wait);
        log.push_back("after seconds");
        co_await nextFrame();
        log.push_back("after frame");
    }
    Sequence Fails() {
        co_await nextFrame();
        throw MissingPart("no lamp");
    }
};

class SchedulerAlone : public ::testing::Test {
protected:
    // Members die in reverse order: the scheduler goes first, while the owner of its waiting
    // sequences still exists.
    SceneObject object{"Owner"};
    Owner& owner = object.addComponent<Owner>();
    Scheduler scheduler;
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // Steps of 0.25 s add up without rounding in binary, so a 0.5 s wait is due exactly in
            // the second frame and three frames make exactly 0.75.
            scheduler.beginFrame(0.25f);
            scheduler.run();
            scheduler.compact();
        }
    }
};

TEST_F(SchedulerAlone, KeepsTimeAndResumesWaitsInLaterFrames) {
    scheduler.start(owner, owner.Steps(0.5f));
    // start() has already run the sequence up to its first co_await.
    EXPECT_THAT(owner.log, ElementsAre("first"));
    frame();
    EXPECT_EQ(owner.log.size(), 1u);
    frame();  // 0.5 s
    EXPECT_THAT(owner.log, ElementsAre("first", "after seconds"));
    EXPECT_EQ(scheduler.running(owner), 1);
    frame();
    EXPECT_THAT(owner.log, ElementsAre("first", "after seconds", "after frame"));
    EXPECT_EQ(scheduler.running(owner), 0);
    EXPECT_DOUBLE_EQ(scheduler.time(), 0.75);
    EXPECT_EQ(scheduler.frameCount(), 3);
}

TEST_F(SchedulerAlone, DelayedCallsRunOnceWhenDueAndNeverForAGoneOwner) {
    int calls = 0;
    scheduler.callLater(
        owner, [&] { ++calls; }, 0.f);
    EXPECT_EQ(calls, 0);  // never in the frame that asked
    frame();
    EXPECT_EQ(calls, 1);
    frame(3);
    EXPECT_EQ(calls, 1);
    auto gone = std::make_unique<SceneObject>("Gone");
    Owner& doomed = gone->addComponent<Owner>();
    // 0.1 s would be due in the very next frame, so only the owner's end can keep the count at 1.
    scheduler.callLater(
        doomed, [&] { ++calls; }, 0.1f);
    gone.reset();
    frame(2);
    EXPECT_EQ(calls, 1);
}

TEST_F(SchedulerAlone, AMissingPartEndsTheSequenceAndGoesToTheReporter) {
    std::vector<std::string> reported;
    scheduler.setReporter([&](const std::string& what) { reported.push_back(what); });
    scheduler.start(owner, owner.Fails());
    // The first frame resumes Fails and it throws. The exception must not leave run(), and the
    // second frame shows that nothing is reported twice.
    frame(2);
    EXPECT_THAT(reported, ElementsAre("no lamp"));
    EXPECT_EQ(scheduler.running(owner), 0);
}

}  // namespace
}  // namespace test
