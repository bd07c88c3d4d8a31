#pragma once
// The ReducedMotion preference: the player's own choice where there is one, else what the system
// asks for (the browser's prefers-reduced-motion). It only changes what moves on screen; every
// time the game's rules count runs the same.
namespace platform {
class Preferences;
}

namespace echoband {

inline constexpr const char* kReducedMotionKey = "ReducedMotion";

// The preference (0 or 1), or systemWish where it is absent; another value is logged and falls
// back to systemWish.
bool reducedMotionWanted(platform::Preferences& prefs, bool systemWish);
// Reads the preference at start and tells the engine.
void applyMotionPreference(platform::Preferences& prefs, bool systemWish);
// Whether motion is reduced now.
bool reducedMotion();
// The player's choice, stored and in effect at once.
void setReducedMotion(platform::Preferences& prefs, bool on);

}  // namespace echoband
