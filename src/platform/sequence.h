#pragma once
// Timed sequences: C++20 coroutines owned by the component that started them.
//   Sequence Fade() { while (alpha > 0) { alpha -= frameTime(); co_await nextFrame(); } }
//   startSequence(Fade());
// The first step runs at once, in the caller's frame, up to the first wait. Waits resume in the
// frame's sequence pass, in the order the sequences were started.
#include <coroutine>
#include <functional>
#include <string>

namespace platform {

struct WaitSeconds {
    float seconds;
};
struct WaitNextFrame {};
struct WaitUntil {
    std::function<bool()> condition;
};

inline WaitSeconds seconds(float s) {
    return {s};
}
inline WaitNextFrame nextFrame() {
    return {};
}
inline WaitUntil until(std::function<bool()> condition) {
    return {std::move(condition)};
}

class Sequence {
public:
    struct promise_type {
        enum class Wait { None, Seconds, Frame, Until };
        Wait wait = Wait::None;
        double wakeTime = 0;
        long long suspendedFrame = 0;
        std::function<bool()> condition;
        std::string failure;  // set when a step threw

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        std::suspend_always await_transform(WaitSeconds w);
        std::suspend_always await_transform(WaitNextFrame);
        std::suspend_always await_transform(WaitUntil w);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Sequence& operator=(Sequence&& o) noexcept;
    Sequence(const Sequence&) = delete;
    ~Sequence();

    bool done() const { return !h_ || h_.done(); }
    Handle release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

private:
    Handle h_;
};

}  // namespace platform
