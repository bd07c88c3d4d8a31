#include "engine/core/sequence.h"

#include "engine/core/ref.h"

namespace platform {

void Sequence::promise_type::unhandled_exception() {
    // A missing part ends this sequence only; its scheduler reports it.
    try {
        throw;
    } catch (const MissingPart& e) {
        failure = e.what();
    } catch (const std::exception& e) {
        // Bad data stops this sequence the same way; it is reported as a fault.
        failure = e.what();
        fault = true;
    }
}

std::suspend_always Sequence::promise_type::await_transform(WaitSeconds w) {
    wait = Wait::Seconds;
    seconds = w.seconds;
    return {};
}

std::suspend_always Sequence::promise_type::await_transform(WaitNextFrame) {
    wait = Wait::Frame;
    return {};
}

std::suspend_always Sequence::promise_type::await_transform(WaitUntil w) {
    wait = Wait::Until;
    condition = w.take();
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
