#pragma once
// The player's sound setting: muted or not, and a volume, kept in the preference store under keys
// of their own and applied to the sound device as its master volume. The game's own sound logic
// never sees them.
#include "engine/core/runtime.h"

namespace echoband {

inline constexpr const char* kSoundMutedKey = "SoundMuted";
inline constexpr const char* kSoundVolumeKey = "SoundVolume";  // 0 to 100, in steps of 20

bool soundMuted(platform::Runtime& rt);
void setSoundMuted(platform::Runtime& rt, bool muted);
// The volume in percent; a stored value out of range counts as the nearest end.
int soundVolume(platform::Runtime& rt);
void setSoundVolume(platform::Runtime& rt, int percent);
// Gives the device the stored setting; the app calls it once its sound device is open.
void applySoundPreference(platform::Runtime& rt);

}  // namespace echoband
