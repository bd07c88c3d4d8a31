#pragma once
// A bot for demos and end-to-end tests: after each demonstration it plays every phrase correctly
// through real pointer events at the pads' buttons, at a human pace, then presses the end panel's
// Next control. In the menu it presses Play; a stand-in interstitial it closes after a look. Each
// win is logged with its level, rank and time left.
#include <deque>

#include "engine/ui/raw_input.h"
#include "engine/core/runtime.h"

namespace echoband {

class Autoplay {
public:
    // Adds this frame's pointer events (in window pixels) to input, looking at the scene as it is.
    void plan(platform::Runtime& rt, platform::RawInput& input);

private:
    struct Action {
        double time;
        platform::RawPointer::Kind kind;
        platform::Vec2 canvas;
    };
    void tap(double at, platform::Vec2 canvas);
    void planLevel(platform::Runtime& rt);
    bool idle(const platform::Runtime&) const { return queue_.empty() && now_ >= busyUntil_; }
    // The bot's clock: the game's, plus the frames the game held still (an interstitial over
    // it), so the bot goes on looking and tapping while the game waits.
    double now_ = 0;
    double heldFor_ = 0;
    double gameTimeSeen_ = -1;
    std::deque<Action> queue_;
    double busyUntil_ = 0;
    bool wonLogged_ = false;
    int scene_ = -2;
    long long sceneSerial_ = -1;
};

}  // namespace echoband
