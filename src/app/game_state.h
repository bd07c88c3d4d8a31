#pragma once
// The game's state as one JSON object, for the browser page's tests and tools: the frame, the
// scene, how canvas units map onto window pixels, the controls on screen (as --dump-ui writes
// them) and, in a level, its phase and the taps that would repeat the verse.
#include <string>

namespace platform {
class Runtime;
}

namespace echoband {

std::string gameStateJson(platform::Runtime& rt, long frame);

}  // namespace echoband
