/*
 * The player's stored choice outranks the system's wish, and the engine holds the value in effect.
 * Applying the preference resolves the two and hands the result over; later reads ask the engine,
 * and a change writes both.
 */
#include "player/motion.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/animation.h"

namespace echoband {

bool reducedMotionWanted(platform::Preferences& prefs, bool systemWish) {
    // Absence is tested apart from the value because a stored 0 is a choice too: it keeps full
    // motion even when systemWish is true.
    if (!prefs.hasKey(kReducedMotionKey)) return systemWish;
    const int v = prefs.getInt(kReducedMotionKey, 0);
    if (v == 0 || v == 1) return v == 1;
    platform::log(std::string("preferences: ") + kReducedMotionKey + " is " + std::to_string(v) +
                  ", not 0 or 1; motion follows the system (" + (systemWish ? "reduced" : "full") +
                  ")");
    return systemWish;
}

void applyMotionPreference(platform::Preferences& prefs, bool systemWish) {
    platform::setReducedMotion(reducedMotionWanted(prefs, systemWish));
}

bool reducedMotion() {
    return platform::reducedMotion();
}

void setReducedMotion(platform::Preferences& prefs, bool on) {
    prefs.setInt(kReducedMotionKey, on ? 1 : 0);
    platform::setReducedMotion(on);
}

}  // namespace echoband
