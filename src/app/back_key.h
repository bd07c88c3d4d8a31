#pragma once
// Escape and the Android back key.

namespace platform {
class Runtime;
}

namespace echoband {

// A shown full-screen ad takes the key first and closes; otherwise the key does what the scene's
// own "Back" control does, except in a level, where it opens the pause panel.
void pressBack(platform::Runtime& rt);

}  // namespace echoband
