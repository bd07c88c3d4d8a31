#include "engine/core/app_pause.h"

#include "engine/ui/input.h"
#include "engine/core/runtime.h"

namespace platform {

void AppPause::set(Reason reason, bool on) {
    if (on)
        reasons_ |= reason;
    else
        reasons_ &= ~static_cast<unsigned>(reason);
}

bool AppPause::frame(Runtime& rt, float dt, const RawInput& input) {
    AudioDevice& audio = rt.audio();
    const bool silent = paused() || held_;
    if (audio.paused() != silent) audio.setPaused(silent);
    // A recording keeps the loop's time: the held time is in it, as silence.
    if (silent) audio.holdFor(dt);
    if (!paused()) {
        rt.step(held_ ? 0.f : dt, input);
        return true;
    }
    RawInput releases;
    for (const RawPointer& p : input.pointer)
        if (p.kind == RawPointer::Kind::Up) releases.pointer.push_back(p);
    releases.hoverLeft = input.hoverLeft;
    if (!releases.pointer.empty() || releases.hoverLeft)
        rt.input().dispatch(rt.roots(), rt.screenSize(), releases);
    rt.layout();  // the window may be resized while the game waits
    return false;
}

}  // namespace platform
