/*
 * Records in a coroutine's promise what it waits for and on which frame it stopped, while Sequence
 * owns the coroutine until it is released or destroyed.
 */
#include "platform/sequence.h"

#include "platform/runtime.h"

namespace platform {

void Sequence::promise_type::unhandled_exception() {
    // A missing part ends this sequence only; the runtime logs it.
    try {
        // Rethrown only to be sorted by type: anything but MissingPart leaves this function and
        // reaches whoever ran the step.
        throw;
    } catch (const MissingPart& e) {
        failure = e.what();
        if (Runtime* rt = Runtime::currentOrNull()) rt->reportMissing(failure);
    }
}

std::suspend_always Sequence::promise_type::await_transform(WaitSeconds w) {
    Runtime& rt = Runtime::current();
    wait = Wait::Seconds;
    // At time 10, a wait of 1.5 seconds gives 11.5.
    wakeTime = rt.time() + w.seconds;
    suspendedFrame = rt.frameCount();
    return {};
}

std::suspend_always Sequence::promise_type::await_transform(WaitNextFrame) {
    wait = Wait::Frame;
    suspendedFrame = Runtime::current().frameCount();
    return {};
}

std::suspend_always Sequence::promise_type::await_transform(WaitUntil w) {
    wait = Wait::Until;
    condition = w.take();
    suspendedFrame = Runtime::current().frameCount();
    return {};
}

Sequence& Sequence::operator=(Sequence&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Sequence::~Sequence() {
    if (h_) h_.destroy();
}

}  // namespace platform
