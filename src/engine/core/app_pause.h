#pragma once
// Whether the app is in the background: its window has lost focus or is minimised, or the browser
// tab is hidden. While it is, the frame loop does not step the game (no clock, no sequences, no
// drain) and the sound is held; it all goes on where it stopped once the app is in front again.
#include "engine/ui/raw_input.h"

namespace platform {

class Runtime;

class AppPause {
public:
    enum Reason : unsigned {
        kFocusLost = 1u << 0,
        kMinimised = 1u << 1,
        kHidden = 1u << 2,  // a hidden browser tab, an app sent to the background on a phone
    };

    void set(Reason reason, bool on);
    bool paused() const { return reasons_ != 0; }
    unsigned reasons() const { return reasons_; }

    // Held: the game's clock stands still (frames of zero length) and the sound waits, but input
    // still flows, so a pause panel in the scene can be used.
    void setHeld(bool held) { held_ = held; }
    bool held() const { return held_; }

    // One turn of the frame loop: steps the game by dt with input unless paused, and holds or
    // releases the sound to match. While paused only the releases of input are delivered, so a
    // press that the window ended on losing focus is not left held. Returns whether it stepped.
    bool frame(Runtime& rt, float dt, const RawInput& input);

private:
    unsigned reasons_ = 0;
    bool held_ = false;
};

}  // namespace platform
