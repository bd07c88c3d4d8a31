#pragma once
// The game clock and what waits on it: frame time, game time and frame count, timed sequences and
// delayed calls. The runtime owns one and advances it once a frame; it needs nothing else, so a
// test can drive one alone.
//
// A sequence's waits only say what they wait for (seconds, the next frame, a condition); the
// scheduler notes when the wait began, in the frame that started or resumed the sequence.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/sequence.h"

namespace platform {

class Component;

class Scheduler {
public:
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    ~Scheduler();

    // ---- the clock
    float frameTime() const { return frameTime_; }
    double time() const { return time_; }
    long long frameCount() const { return frame_; }
    // Starts a frame of dt seconds.
    void beginFrame(float dt);

    // ---- what waits on it; everything belongs to an owner and ends with it
    // Takes a sequence whose first step has run; it resumes once its wait is over.
    void start(const Component& owner, Sequence seq);
    void stopAll(const Component& owner);
    int running(const Component& owner) const;
    // Calls fn after delay seconds, in a later frame; name says what it calls, for messages.
    void callLater(const Component& owner, std::function<void()> fn, float delay,
                   std::string name = {});
    // Resumes the sequences and runs the calls that are due, in the order they were scheduled;
    // what they schedule waits for a later frame.
    void run();
    // Frees what has ended (everything, with all).
    void compact(bool all = false);

    // Where a missing part met by a sequence or a call is reported (the runtime logs it once);
    // without one it is dropped.
    void setReporter(std::function<void(const std::string&)> report) {
        report_ = std::move(report);
    }
    // Where any other failure of a step or a call is reported (bad data); the missing-part
    // reporter when none is set.
    void setFaultReporter(std::function<void(const std::string&)> report) {
        faultReport_ = std::move(report);
    }

private:
    struct Entry {
        const Component* owner;
        std::weak_ptr<const char> ownerLife;
        Sequence::Handle handle;     // a sequence, or empty for a delayed call
        std::function<void()> call;  // a delayed call
        std::string name;            // what a delayed call calls, for messages
        double wake = 0;             // a delayed call's time, or a timed wait's end
        long long since = 0;         // the frame in which the wait began
        bool finished = false;
    };
    void waitFrom(Entry& e);  // notes the wait a sequence has just suspended on
    bool due(const Entry& e) const;
    void report(const std::string& what) const;
    void reportFault(const std::string& what) const;

    std::vector<Entry> entries_;
    std::function<void(const std::string&)> report_;
    std::function<void(const std::string&)> faultReport_;
    float frameTime_ = 1.f / 60;
    double time_ = 0;
    long long frame_ = 0;
};

}  // namespace platform
