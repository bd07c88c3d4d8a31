// SDL events, as the platform would deliver them, turned into the engine's RawInput.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/frame_loop.h"
#include "platform/sdl/sdl_window.h"
#include "support/headless_window.h"

namespace platform {
namespace {

using Kind = RawPointer::Kind;

// Each test pushes hand-made events into SDL's queue and then calls poll(), which lets the window
// translate whatever is waiting into one RawInput. Nothing is translated at the moment of pushing,
// so the order of the pushes is the order under test. The queue belongs to the process, not to the
// fixture.
class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        window_ = test::openHeadlessWindow(&error);
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use
        // window_ without checking it for null.
        ASSERT_TRUE(window_) << error;
        RawInput drain;
        window_->pollEvents(drain);  // whatever the window itself queued on opening
    }

    // Positions are whole window pixels. The device number in which separates a real mouse, 0
    // here, from the mouse SDL imitates for a touch, SDL_TOUCH_MOUSEID.
    static void mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT,
                            Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.which = which;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        // SDL copies the event into its queue, so handing it the address of a local is fine.
        SDL_PushEvent(&e);
    }
    static void mouseMotion(int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    }
    // Finger positions are fractions of the window from 0 to 1, unlike the mouse's pixels. The
    // default touch device, 1, differs from SDL_MOUSE_TOUCHID, which marks touches SDL makes from
    // a mouse.
    static void finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 1) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = touch;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    static void key(SDL_Keycode sym) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        SDL_PushEvent(&e);
    }

    // A new RawInput for each call means the result holds only what this poll reported. The return
    // value goes to running_, so tests about quitting must poll before they read it.
    RawInput poll() {
        RawInput input;
        running_ = window_->pollEvents(input);
        return input;
    }

    std::unique_ptr<SdlWindow> window_;
    bool running_ = true;
};

// The size check comes first because the loop indexes input.pointer by the position in expected.
// ASSERT_EQ leaves only this helper, so the calling test carries on after a mismatch. An entry
// written without an id is compared with RawPointer's default id.
void expectPointer(const RawInput& input, std::initializer_list<RawPointer> expected) {
    ASSERT_EQ(input.pointer.size(), expected.size());
    std::size_t i = 0;
    for (const RawPointer& want : expected) {
        EXPECT_EQ(input.pointer[i].kind, want.kind) << "event " << i;
        EXPECT_EQ(input.pointer[i].pixel, want.pixel) << "event " << i;
        EXPECT_EQ(input.pointer[i].id, want.id) << "event " << i;
        ++i;
    }
}

// Seven events go in and three pointer events come out: the motions before the press and after the
// release, and both right-button events, add nothing.
TEST_F(WindowInputTest, LeftMouseButtonDrivesThePointer) {
    mouseMotion(5, 5);  // hovering with no button held is not a pointer
    mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20);
    mouseMotion(30, 40);
    mouseButton(SDL_MOUSEBUTTONUP, 50, 60);
    mouseMotion(70, 80);
    mouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_RIGHT);
    mouseButton(SDL_MOUSEBUTTONUP, 1, 1, SDL_BUTTON_RIGHT);
    RawInput input = poll();
    expectPointer(input, {{Kind::Down, {10, 20}}, {Kind::Move, {30, 40}}, {Kind::Up, {50, 60}}});
    EXPECT_FALSE(input.quit);
    EXPECT_FALSE(input.back);
    EXPECT_TRUE(running_);
}

// The expected pixels are the fractions times a 320 by 180 window: (0.5, 0.25) gives (160, 45) and
// (0.9, 0.9) gives (288, 162). SDL's finger ids are mapped to small pointer ids: 7 becomes 0 and 8
// becomes 1. When 7 lifts, 0 is free again, so finger 9 becomes 0 while 8 keeps 1.
TEST_F(WindowInputTest, EveryFingerIsItsOwnPointerInPixels) {
    finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
    finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);  // a second finger while the first holds
    finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f);
    finger(SDL_FINGERMOTION, 7, 0.25f, 0.5f);
    finger(SDL_FINGERUP, 7, 1.f, 1.f);        // the first lifts; the second still holds
    finger(SDL_FINGERDOWN, 9, 0.f, 0.f);      // a third takes the first free pointer
    finger(SDL_FINGERMOTION, 5, 0.1f, 0.1f);  // a finger never seen down is no pointer
    finger(SDL_FINGERUP, 8, 0.8f, 0.8f);
    finger(SDL_FINGERUP, 9, 0.f, 0.f);
    RawInput input = poll();
    expectPointer(input, {{Kind::Down, {160, 45}, 0},
                          {Kind::Down, {288, 162}, 1},
                          {Kind::Move, {256, 144}, 1},
                          {Kind::Move, {80, 90}, 0},
                          {Kind::Up, {320, 180}, 0},
                          {Kind::Down, {0, 0}, 0},
                          {Kind::Up, {256, 144}, 1},
                          {Kind::Up, {0, 0}, 0}});
}

// The mouse takes a pointer id from the same pool as the fingers. Finger 1 already holds 0, so the
// mouse gets 1 and keeps it from press to release.
TEST_F(WindowInputTest, TheMouseIsOnePointerBesideTheFingersAndAnEleventhFingerIsIgnored) {
    finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20);
    mouseButton(SDL_MOUSEBUTTONDOWN, 11, 21);  // a second press of the held button: nothing
    mouseMotion(30, 40);
    mouseButton(SDL_MOUSEBUTTONUP, 50, 60);
    finger(SDL_FINGERUP, 1, 0.5f, 0.5f);
    expectPointer(poll(), {{Kind::Down, {160, 90}, 0},
                           {Kind::Down, {10, 20}, 1},
                           {Kind::Move, {30, 40}, 1},
                           {Kind::Up, {50, 60}, 1},
                           {Kind::Up, {160, 90}, 0}});
    // Everything was released above, so all kMaxPointers ids are free. The loop puts down one
    // finger more than that, and the last one must produce no event at all.
    for (int f = 0; f < kMaxPointers + 1; ++f) finger(SDL_FINGERDOWN, 100 + f, 0.5f, 0.5f);
    RawInput input = poll();
    ASSERT_EQ(input.pointer.size(), static_cast<size_t>(kMaxPointers));
    // Ids are handed out from 0 upwards, so the last finger accepted has the highest id,
    // kMaxPointers - 1.
    EXPECT_EQ(input.pointer.back().id, kMaxPointers - 1);
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&lost);  // every finger held is released
    // One event for each held pointer and none for the finger that was turned away. Only the
    // number is checked here, not the kind.
    EXPECT_EQ(poll().pointer.size(), static_cast<size_t>(kMaxPointers));
}

// SDL can report one physical action as both touch and mouse. The copies are recognised by their
// device ids, so of the eight events pushed only the four real ones count.
TEST_F(WindowInputTest, ATapIsNotDoubledBySdlsMirroredEvents) {
    // A touch, with the mouse events SDL makes from it.
    finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f);
    mouseButton(SDL_MOUSEBUTTONDOWN, 160, 90, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    mouseButton(SDL_MOUSEBUTTONUP, 160, 90, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    finger(SDL_FINGERUP, 3, 0.5f, 0.5f);
    // A click, with the touch events SDL makes from it.
    mouseButton(SDL_MOUSEBUTTONDOWN, 16, 9);
    // The mirrored touch lands on the same spot as the click, 0.05 of 320 by 180 being (16, 9), so
    // only its device id tells it apart.
    finger(SDL_FINGERDOWN, 0, 0.05f, 0.05f, SDL_MOUSE_TOUCHID);
    finger(SDL_FINGERUP, 0, 0.05f, 0.05f, SDL_MOUSE_TOUCHID);
    mouseButton(SDL_MOUSEBUTTONUP, 16, 9);
    RawInput input = poll();
    expectPointer(input, {{Kind::Down, {160, 90}},
                          {Kind::Up, {160, 90}},
                          {Kind::Down, {16, 9}},
                          {Kind::Up, {16, 9}}});
}

// The release made up on losing focus carries the last known position, (30, 40). The real
// button-up at (50, 60) then finds no held pointer and is dropped, as is the second loss of focus.
TEST_F(WindowInputTest, LosingFocusReleasesAHeldPointer) {
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20);
    mouseMotion(30, 40);
    SDL_PushEvent(&lost);
    mouseButton(SDL_MOUSEBUTTONUP, 50, 60);  // the release was already reported
    SDL_PushEvent(&lost);                    // nothing held: nothing to release
    expectPointer(poll(), {{Kind::Down, {10, 20}}, {Kind::Move, {30, 40}}, {Kind::Up, {30, 40}}});
}

// Each key gets a poll of its own, so a back left over from Escape cannot pass for the back key's.
// Space shows that other keys do not set it.
TEST_F(WindowInputTest, EscapeAndTheBackKeyGoBack) {
    for (SDL_Keycode sym : {SDLK_ESCAPE, SDLK_AC_BACK}) {
        key(sym);
        RawInput input = poll();
        EXPECT_TRUE(input.back) << sym;
        EXPECT_FALSE(input.quit) << sym;
    }
    key(SDLK_SPACE);
    EXPECT_FALSE(poll().back);
}

TEST_F(WindowInputTest, ClosingTheWindowQuits) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    EXPECT_TRUE(poll().quit);
    EXPECT_FALSE(running_);
    // No event is waiting for this poll and its RawInput is new, so quit can only come from what
    // the window remembers.
    EXPECT_TRUE(poll().quit);  // and stays quit
}

TEST_F(WindowInputTest, QuitEventQuits) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    EXPECT_TRUE(poll().quit);
    EXPECT_FALSE(running_);
}

// open reports failure through an empty result and a message, not an exception. The message must
// mention the size, so that a refusal for another reason does not pass.
TEST(SdlWindow, RefusesANonPositiveSize) {
    WindowOptions options;
    options.width = 0;
    options.headless = true;
    std::string error;
    EXPECT_FALSE(SdlWindow::open(options, &error));
    EXPECT_NE(error.find("size"), std::string::npos) << error;
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// The start opens the window beside checking the game's files; a fault in either must surface
// only after both are done, so nothing is left running behind a failed start.
TEST(RunAlongside, BothRunToTheEndAndAFaultSurfacesAfterBoth) {
    // When both sides throw, only one exception can reach the caller, and it is the foreground's.
    struct Case {
        bool backgroundThrows, foregroundThrows;
        const char* expected;  // the message that comes back, or nullptr
    } cases[] = {
        {false, false, nullptr},
        {true, false, "background"},
        {false, true, "foreground"},
        {true, true, "foreground"},
    };
    for (const Case& c : cases) {
        // These live outside the try block so that they can still be read after an exception has
        // left runAlongside.
        bool backgroundDone = false, foregroundDone = false;
        std::string caught;
        try {
            runAlongside(
                [&] {
                    // The flag is set before the throw, so it records that the function ran even
                    // in the cases where it fails.
                    backgroundDone = true;
                    if (c.backgroundThrows) throw std::runtime_error("background");
                },
                [&] {
                    foregroundDone = true;
                    if (c.foregroundThrows) throw std::runtime_error("foreground");
                });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        EXPECT_TRUE(backgroundDone);
        EXPECT_TRUE(foregroundDone);
        // A null expected stands for no exception, which leaves caught empty. It is turned into ""
        // because a std::string must not be compared with a null pointer.
        EXPECT_EQ(caught, c.expected ? c.expected : "");
    }
}

}  // namespace
}  // namespace platform
