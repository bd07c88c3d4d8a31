#include "player/sound_switch.h"

#include "player/sound_preference.h"

namespace echoband {

void VolumeControl::onStart() {
    show();
}

void VolumeControl::Louder() {
    change(kStep);
}

void VolumeControl::Softer() {
    change(-kStep);
}

void VolumeControl::change(int delta) {
    platform::Runtime& rt = runtime();
    // Snapped to whole steps, so a hand-edited value does not leave the bars between two looks.
    const int now = (soundVolume(rt) + kStep / 2) / kStep * kStep;
    if (soundMuted(rt)) rt.preferences().setInt(kSoundMutedKey, 0);
    setSoundVolume(rt, now + delta);
    show();
}

void VolumeControl::show() {
    const int volume = soundVolume(runtime());
    for (size_t k = 0; k < Bars.size(); ++k)
        if (platform::Image* bar = Bars[k].get())
            bar->color = volume >= static_cast<int>(k + 1) * kStep ? LitColor : UnlitColor;
}

void SoundSwitch::onStart() {
    applySoundPreference(runtime());
    show();
}

// The volume control may end a mute or turn the sound all the way down; the icon follows.
void SoundSwitch::onFrame() {
    platform::Runtime& rt = runtime();
    if ((soundMuted(rt) || soundVolume(rt) == 0) != _shownMuted) show();
}

void SoundSwitch::Toggle() {
    platform::Runtime& rt = runtime();
    const bool silent = soundMuted(rt) || soundVolume(rt) == 0;
    // Unmuting a volume turned all the way down would still be silence.
    if (silent && soundVolume(rt) == 0) rt.preferences().setInt(kSoundVolumeKey, 60);
    setSoundMuted(rt, !silent);
    show();
}

void SoundSwitch::show() {
    platform::Image* icon = Icon.get();
    if (!icon) return;
    platform::Runtime& rt = runtime();
    _shownMuted = soundMuted(rt) || soundVolume(rt) == 0;
    const platform::Sprite& want = _shownMuted ? OffSprite : OnSprite;
    if (!want.empty()) icon->sprite = want;
}

}  // namespace echoband
