#pragma once
// The player's sound setting: muted or not, kept in the preference store under its own key and
// applied to the sound device as its master volume. The game's own sound logic never sees it.
#include "platform/runtime.h"

namespace echoband {

inline constexpr const char* kSoundMutedKey = "SoundMuted";

bool soundMuted(platform::Runtime& rt);
void setSoundMuted(platform::Runtime& rt, bool muted);
// Gives the device the stored setting; the app calls it once its sound device is open.
void applySoundPreference(platform::Runtime& rt);

}  // namespace echoband
