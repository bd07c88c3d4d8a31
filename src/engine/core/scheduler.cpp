/*
 * Runs the components' sequences and delayed calls from one list of entries. beginFrame() moves
 * the clock, and run() then goes through the list once, resuming or calling what is due. During a
 * pass entries are only marked finished, since a resumed sequence may add or stop others;
 * compact() frees them and belongs between passes. An entry's owner pointer serves only for
 * comparing, while its life token tells whether the component is still there.
 */
#include "engine/core/scheduler.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace platform {

namespace {
// Frame times summed in floating point fall a hair short of a wait's end.
constexpr double kSlack = 1e-6;
}  // namespace

Scheduler::~Scheduler() {
    compact(true);
}

void Scheduler::beginFrame(float dt) {
    frameTime_ = dt;
    time_ += dt;
    ++frame_;
}

void Scheduler::report(const std::string& what) const {
    if (report_) report_(what);
}

void Scheduler::reportFault(const std::string& what) const {
    if (faultReport_)
        faultReport_(what);
    else
        report(what);
}

void Scheduler::waitFrom(Entry& e) {
    auto& p = e.handle.promise();
    e.since = frame_;
    // Counted from the current frame's time, not from the previous wake: a 0.5 s wait in frames of
    // 0.2 s ends at 0.6, and another 0.5 s then wakes at 1.1.
    if (p.wait == Sequence::promise_type::Wait::Seconds) e.wake = time_ + p.seconds;
}

void Scheduler::start(const Component& owner, Sequence seq) {
    if (!seq.failure().empty()) seq.faulted() ? reportFault(seq.failure()) : report(seq.failure());
    if (seq.done()) return;  // it ran to its end in its first step
    Entry e{&owner, owner.lifeToken(), seq.release(), {}, {}, 0, frame_, false};
    waitFrom(e);
    entries_.push_back(std::move(e));
}

void Scheduler::stopAll(const Component& owner) {
    // Delayed calls have no handle and go on waiting. A sequence may get here from its own body,
    // so its coroutine frame must not be destroyed yet.
    for (auto& e : entries_)
        if (e.owner == &owner && e.handle) e.finished = true;
}

int Scheduler::running(const Component& owner) const {
    int n = 0;
    for (auto& e : entries_)
        if (e.owner == &owner && e.handle && !e.finished) ++n;
    return n;
}

void Scheduler::callLater(const Component& owner, std::function<void()> fn, float delay,
                          std::string name) {
    entries_.push_back({&owner,
                        owner.lifeToken(),
                        {},
                        std::move(fn),
                        std::move(name),
                        time_ + delay,
                        frame_,
                        false});
}

bool Scheduler::due(const Entry& e) const {
    // An entry does not run in the frame it was scheduled in, even with a delay of 0.
    if (frame_ <= e.since) return false;
    if (!e.handle) return time_ + kSlack >= e.wake;
    auto& p = e.handle.promise();
    using W = Sequence::promise_type::Wait;
    switch (p.wait) {
        case W::Seconds:
            return time_ + kSlack >= e.wake;
        case W::Until:
            return !p.condition || p.condition();
        case W::Frame:
        case W::None:
            return true;
    }
    return true;
}

void Scheduler::run() {
    size_t n = entries_.size();  // what this pass schedules waits for the next frame
    for (size_t i = 0; i < n; ++i) {
        if (entries_[i].finished) continue;
        if (entries_[i].ownerLife.expired()) {
            entries_[i].finished = true;
            if (!entries_[i].handle)
                log("delayed call \"" + entries_[i].name + "\": its component is gone");
            continue;
        }
        bool isDue = false;
        // A condition that throws leaves isDue false: the sequence stays suspended and is asked
        // again next frame.
        try {
            isDue = due(entries_[i]);
        } catch (const MissingPart& e) {
            report(e.what());
        } catch (const std::exception& e) {
            reportFault(e.what());
        }
        if (!isDue) continue;
        if (Sequence::Handle h = entries_[i].handle) {
            h.promise().wait = Sequence::promise_type::Wait::None;
            h.resume();  // may schedule more: entries_ can grow here
            if (!h.promise().failure.empty())
                h.promise().fault ? reportFault(h.promise().failure) : report(h.promise().failure);
            if (h.done())
                entries_[i].finished = true;
            else
                waitFrom(entries_[i]);
        } else {
            entries_[i].finished = true;
            // Moved out first, because the call may schedule more, and a growing entries_ would
            // move the function while it runs.
            std::function<void()> call = std::move(entries_[i].call);
            try {
                call();
            } catch (const MissingPart& e) {
                report(e.what());
            } catch (const std::exception& e) {
                reportFault(e.what());
            }
        }
    }
}

void Scheduler::compact(bool all) {
    for (auto& e : entries_) {
        if (all) e.finished = true;
        // Entries hold bare handles, so erasing one alone would leak its coroutine frame;
        // destroy() also runs the destructors of the sequence's locals.
        if (e.finished && e.handle) {
            e.handle.destroy();
            e.handle = {};
        }
    }
    std::erase_if(entries_, [](const Entry& e) { return e.finished; });
}

}  // namespace platform
