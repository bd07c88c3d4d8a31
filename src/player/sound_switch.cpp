#include "player/sound_switch.h"

#include "player/sound_preference.h"

namespace echoband {

void SoundSwitch::onStart() {
    applySoundPreference(platform::Runtime::current());
    show();
}

void SoundSwitch::Toggle() {
    platform::Runtime& rt = platform::Runtime::current();
    setSoundMuted(rt, !soundMuted(rt));
    show();
}

void SoundSwitch::show() {
    platform::Image* icon = Icon.get();
    if (!icon) return;
    const platform::Sprite& want = soundMuted(platform::Runtime::current()) ? OffSprite : OnSprite;
    if (!want.empty()) icon->sprite = want;
}

}  // namespace echoband
