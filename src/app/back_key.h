#pragma once
// Escape and the Android back key.

namespace echoband {

// A shown full-screen ad takes the key first and closes; otherwise the key does what the scene's
// own "Back" control does.
void pressBack();

}  // namespace echoband
