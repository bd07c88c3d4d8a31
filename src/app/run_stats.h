#pragma once
// What `--stats` prints when the program ends: the steps of the start, frames per second, the sound
// device's period, and the time from a pointer event reaching the program to the play call it
// causes (touch to sound).
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_device.h"

namespace echoband {

class RunStats {
public:
    using Clock = std::chrono::steady_clock;

    RunStats();
    // The device, with every play call timed against the last pointer-down that came in.
    std::unique_ptr<platform::AudioDevice> timed(std::unique_ptr<platform::AudioDevice> device);
    // A pointer-down came in, stamped at: its sound is measured from then.
    void pointerDown(Clock::time_point at = Clock::now());
    // A press that made no sound in its own frame (a drag, a menu button) is not counted; with
    // countFrame false, for a press that sounded ahead of its frame, only that is done.
    void frameDone(bool countFrame = true);

    // The start's steps, each with the milliseconds it took, printed in the order given.
    void startStep(std::string what, double ms);
    // The first frame has been handed to the screen.
    void firstFramePresented(Clock::time_point at = Clock::now()) { presented_ = at; }
    // Milliseconds since the previous call (the first: since these stats were made).
    double lap();

    // Milliseconds from each pointer-down to the first play call of its frame.
    const std::vector<double>& touchToSound() const;
    void print(std::ostream& out) const;

    // What the timed device and these stats share.
    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    long frames_ = 0;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lap_ = start_;
    std::vector<std::pair<std::string, double>> startSteps_;
    std::optional<Clock::time_point> presented_;
};

}  // namespace echoband
