#pragma once
// Timed sequences: C++20 coroutines owned by the component that started them.
//   Sequence Fade() { while (alpha > 0) { alpha -= frameTime(); co_await nextFrame(); } }
//   startSequence(Fade());
// The first step runs at once, in the caller's frame, up to the first wait. Waits resume in the
// frame's sequence pass, in the order the sequences were started. A wait only records what it
// waits for; the scheduler that runs the sequence (scheduler.h) times it.
#include <coroutine>
#include <functional>
#include <string>

namespace platform {

struct WaitSeconds {
    float seconds;
};
struct WaitNextFrame {};
// A wait on a condition, checked once a frame. g++ 12 destroys a temporary of a co_await
// expression twice (once as a bitwise copy), so nothing with a destructor may be a temporary there:
// the condition lives on the heap behind a plain pointer until the sequence takes it, and until()
// builds the caller's callable inside a function body rather than in the awaited expression.
class WaitUntil {
public:
    template <class Make>
    WaitUntil(Make make, int) : condition_(new std::function<bool()>(make())) {}
    // A wait is awaited once: it moves, it does not copy. Its destructor stays trivial on purpose.
    WaitUntil(WaitUntil&& o) noexcept : condition_(o.condition_) { o.condition_ = nullptr; }
    WaitUntil(const WaitUntil&) = delete;
    WaitUntil& operator=(const WaitUntil&) = delete;
    // Hands the condition over to the waiting sequence (empty once taken).
    std::function<bool()> take() {
        std::function<bool()> c;
        if (condition_) c = std::move(*condition_);
        delete condition_;
        condition_ = nullptr;
        return c;
    }

private:
    std::function<bool()>* condition_;
};

inline WaitSeconds seconds(float s) {
    return {s};
}
inline WaitNextFrame nextFrame() {
    return {};
}
// `co_await until([h] { return h->isDone(); });` is safe with captures of any kind. A macro, so
// that the capturing lambda is made inside the factory's body, never as a temporary of co_await.
#define until(...) ::platform::WaitUntil([&]() -> std::function<bool()> { return __VA_ARGS__; }, 0)

class Sequence {
public:
    struct promise_type {
        enum class Wait { None, Seconds, Frame, Until };
        Wait wait = Wait::None;
        float seconds = 0;
        std::function<bool()> condition;
        std::string failure;  // set when a step threw
        bool fault = false;   // the step threw something other than a missing part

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
    // What ended it early (a missing part), or "".
    const std::string& failure() const {
        static const std::string none;
        return h_ ? h_.promise().failure : none;
    }
    // Whether what ended it was bad data rather than a missing part.
    bool faulted() const { return h_ && h_.promise().fault; }
    Handle release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

private:
    Handle h_;
};

}  // namespace platform
