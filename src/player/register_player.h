#pragma once

namespace echoband {

// Registers the pause panel, the sound switch, the rank title and the first-time hint.
void registerPlayerComponents();

}  // namespace echoband
