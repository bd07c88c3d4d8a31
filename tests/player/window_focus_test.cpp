// The window's focus, minimising and resting mouse, from SDL events as the platform sends them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/sdl/sdl_window.h"
#include "support/headless_window.h"

namespace platform {
namespace {

// Events go through SDL's real queue: windowEvent and motion push them, and poll has the window
// under test read them back.
class WindowFocus : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        window_ = test::openHeadlessWindow(&error);
        ASSERT_TRUE(window_) << error;
        RawInput drain;
        // Reads off whatever opening the window queued, so that a test's first poll sees just the
        // events it pushed.
        window_->pollEvents(drain);
    }
    void windowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        SDL_PushEvent(&e);
    }
    // With leftDown it pushes a button press at the point in place of a motion, not a motion with
    // the button held.
    void motion(int x, int y, bool leftDown) {
        SDL_Event e{};
        e.type = leftDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEMOTION;
        if (leftDown) {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        } else {
            e.motion.x = x;
            e.motion.y = y;
        }
        SDL_PushEvent(&e);
    }
    // Starts from a new RawInput, so what a test checks was filled in by this poll and not left
    // from an earlier one.
    RawInput poll() {
        RawInput in;
        window_->pollEvents(in);
        return in;
    }
    std::unique_ptr<SdlWindow> window_;
};

// The steps share one window, so each row also shows what the event must leave alone: the first
// minimise comes while unfocused, the second while focused, and neither changes the focus.
// Maximising ends the minimised state just as restoring does.
TEST_F(WindowFocus, FocusAndMinimisingFollowTheWindowsEvents) {
    EXPECT_TRUE(window_->focused());
    struct Step {
        Uint8 event;
        bool focused, minimised;
    };
    for (Step s : {Step{SDL_WINDOWEVENT_FOCUS_LOST, false, false},
                   Step{SDL_WINDOWEVENT_MINIMIZED, false, true},
                   Step{SDL_WINDOWEVENT_RESTORED, false, false},
                   Step{SDL_WINDOWEVENT_FOCUS_GAINED, true, false},
                   Step{SDL_WINDOWEVENT_MINIMIZED, true, true},
                   Step{SDL_WINDOWEVENT_MAXIMIZED, true, false}}) {
        windowEvent(s.event);
        poll();
        // The cast makes a failure print the event as a number; a Uint8 would be streamed as a
        // character.
        EXPECT_EQ(window_->focused(), s.focused) << int(s.event);
        EXPECT_EQ(window_->minimised(), s.minimised) << int(s.event);
    }
}

TEST_F(WindowFocus, ARestingMouseIsAHoverAndLeavingEndsIt) {
    motion(40, 50, false);
    RawInput in = poll();
    ASSERT_TRUE(in.hover);
    EXPECT_TRUE(in.pointer.empty());  // no pointer event: a hover presses nothing
    windowEvent(SDL_WINDOWEVENT_LEAVE);
    in = poll();
    EXPECT_FALSE(in.hover);
    EXPECT_TRUE(in.hoverLeft);
    motion(40, 50, true);  // with the button down it is a press, not a hover
    in = poll();
    EXPECT_FALSE(in.hover);
    EXPECT_EQ(in.pointer.size(), 1u);
}

}  // namespace
}  // namespace platform
