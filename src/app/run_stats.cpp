/*
 * Times a run by letting a wrapped audio device and the stats object write to one shared state. A
 * pointer-down leaves its stamp there, the next play or overlay call turns it into a latency, and
 * the end of the frame drops a stamp that no sound claimed. So the input code has to report the
 * press before the sound is played, and the frame's end after it. Printing only reads what has
 * gathered by then.
 */
#include "app/run_stats.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace echoband {

using namespace platform;

// Owned jointly by the stats and the devices they wrap, so either side may be destroyed first.
struct RunStats::Shared {
    std::optional<Clock::time_point> pending;  // a pointer-down whose sound has not started yet
    std::vector<double> latencies;
    std::string device;
};

namespace {

// Passes everything to the real device and notes when a sound starts.
class TimedAudioDevice final : public ForwardingAudioDevice {
public:
    TimedAudioDevice(std::unique_ptr<AudioDevice> inner, std::shared_ptr<RunStats::Shared> shared)
        : ForwardingAudioDevice(std::move(inner)), shared_(std::move(shared)) {}

    void play(Voice voice, const ClipPtr& clip, float pitch) override {
        // Stamped before forwarding, so the time the inner device spends on the call is not part
        // of the latency.
        started();
        ForwardingAudioDevice::play(voice, clip, pitch);
    }
    void playOverlay(const ClipPtr& clip, float pitch) override {
        started();
        ForwardingAudioDevice::playOverlay(clip, pitch);
    }
    // The speakers open after the first frame, so what they are is known only then.
    void advance(double seconds) override {
        ForwardingAudioDevice::advance(seconds);
        if (shared_->device.empty()) shared_->device = describe();
    }

private:
    // One press gives at most one latency: the reset sends later sounds of the same frame out at
    // the first line.
    void started() {
        if (!shared_->pending) return;
        shared_->latencies.push_back(
            std::chrono::duration<double, std::milli>(RunStats::Clock::now() - *shared_->pending)
                .count());
        shared_->pending.reset();
    }
    std::shared_ptr<RunStats::Shared> shared_;
};

}  // namespace

RunStats::RunStats() : shared_(std::make_shared<Shared>()) {}

std::unique_ptr<AudioDevice> RunStats::timed(std::unique_ptr<AudioDevice> device) {
    // Read before the move below empties the pointer. An empty answer is asked for again after
    // each advance.
    shared_->device = device->describe();
    return std::make_unique<TimedAudioDevice>(std::move(device), shared_);
}

void RunStats::pointerDown(Clock::time_point at) {
    // A second press before any sound replaces the first, whose latency is then never recorded.
    shared_->pending = at;
}

void RunStats::frameDone(bool countFrame) {
    if (countFrame) ++frames_;
    // Done even when the frame is not counted; a stamp left here would be charged to a sound in
    // some later frame.
    shared_->pending.reset();
}

const std::vector<double>& RunStats::touchToSound() const {
    return shared_->latencies;
}

void RunStats::startStep(std::string what, double ms) {
    startSteps_.emplace_back(std::move(what), ms);
}

double RunStats::lap() {
    // One reading both ends this lap and begins the next, so no time is lost between laps.
    Clock::time_point now = Clock::now();
    double ms = std::chrono::duration<double, std::milli>(now - lap_).count();
    lap_ = now;
    return ms;
}

void RunStats::print(std::ostream& out) const {
    double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    char line[160];
    for (const auto& [what, ms] : startSteps_) {
        std::snprintf(line, sizeof line, "start: %s in %.1f ms\n", what.c_str(), ms);
        out << line;
    }
    // On the monotonic clock that bench/startup.py reads, so it can time the start from outside.
    if (presented_) {
        std::snprintf(line, sizeof line, "start: first frame presented at %.6f s\n",
                      std::chrono::duration<double>(presented_->time_since_epoch()).count());
        out << line;
    }
    std::snprintf(line, sizeof line, "frames: %ld in %.2f s, %.1f frames per second\n", frames_,
                  seconds, seconds > 0 ? static_cast<double>(frames_) / seconds : 0.0);
    out << line;
    out << "sound: " << (shared_->device.empty() ? "silent" : shared_->device) << "\n";
    // Sorted as a copy, since touchToSound hands out the original in order of arrival.
    std::vector<double> l = shared_->latencies;
    if (l.empty()) {
        out << "touch to sound: no pointer-down made a sound\n";
        return;
    }
    std::sort(l.begin(), l.end());
    // Indexes into the sorted list: 40 presses give l[20] as the median and l[38], the second
    // largest, as the 95th percentile.
    std::snprintf(line, sizeof line,
                  "touch to sound: %zu presses, from the event's own stamp to the note's start "
                  "median %.3f ms, 95th percentile %.3f ms, max %.3f ms\n",
                  l.size(), l[l.size() / 2], l[std::min(l.size() - 1, l.size() * 95 / 100)],
                  l.back());
    out << line;
}

}  // namespace echoband
