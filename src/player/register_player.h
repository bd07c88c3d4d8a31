#pragma once

namespace echoband {

// Registers the pause panel, the sound switch, the portrait placement, the rank title and the
// first-time hint.
void registerPlayerComponents();

}  // namespace echoband
