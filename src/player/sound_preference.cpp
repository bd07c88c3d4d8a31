#include "player/sound_preference.h"

namespace echoband {

bool soundMuted(platform::Runtime& rt) {
    return rt.preferences().getInt(kSoundMutedKey, 0) != 0;
}

void setSoundMuted(platform::Runtime& rt, bool muted) {
    rt.preferences().setInt(kSoundMutedKey, muted ? 1 : 0);
    applySoundPreference(rt);
}

void applySoundPreference(platform::Runtime& rt) {
    rt.audio().setVolume(soundMuted(rt) ? 0.f : 1.f);
}

}  // namespace echoband
