/*
 * Keeps mute and volume as two separate stored integers, so ending a mute brings back the earlier
 * volume. Both setters store first, then the master volume is recomputed from the store: 60
 * unmuted gives 0.6, muted gives 0.
 */
#include "player/sound_preference.h"

#include <algorithm>

namespace echoband {

bool soundMuted(platform::Runtime& rt) {
    return rt.preferences().getInt(kSoundMutedKey, 0) != 0;
}

void setSoundMuted(platform::Runtime& rt, bool muted) {
    rt.preferences().setInt(kSoundMutedKey, muted ? 1 : 0);
    applySoundPreference(rt);
}

int soundVolume(platform::Runtime& rt) {
    return std::clamp(rt.preferences().getInt(kSoundVolumeKey, 100), 0, 100);
}

void setSoundVolume(platform::Runtime& rt, int percent) {
    rt.preferences().setInt(kSoundVolumeKey, std::clamp(percent, 0, 100));
    applySoundPreference(rt);
}

void applySoundPreference(platform::Runtime& rt) {
    rt.audio().setVolume(soundMuted(rt) ? 0.f : static_cast<float>(soundVolume(rt)) / 100.f);
}

}  // namespace echoband
