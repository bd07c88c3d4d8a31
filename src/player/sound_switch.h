#pragma once
// A control that mutes and unmutes the game's sound; its icon shows the current setting.
#include <vector>

#include "engine/ui/ui.h"

namespace echoband {

// The volume in steps: Louder and Softer move it by one step; Bars[k] is lit while the volume
// reaches step k + 1. Changing the volume also ends a mute, since the player wants to hear it.
class VolumeControl : public platform::Component {
public:
    std::vector<platform::Ref<platform::Image>> Bars;
    platform::Color LitColor{0.96f, 0.62f, 0.12f, 1};
    platform::Color UnlitColor{0.212f, 0.251f, 0.278f, 1};

    static constexpr int kStep = 20;

    void onStart() override;
    void Louder();
    void Softer();

    static void describe(auto& d) {
        d.name("VolumeControl");
        ECHO_FIELD(d, Bars);
        ECHO_FIELD(d, LitColor);
        ECHO_FIELD(d, UnlitColor);
        ECHO_OPERATION(d, Louder);
        ECHO_OPERATION(d, Softer);
    }

private:
    void change(int delta);
    void show();
};

// Mutes and unmutes; the icon shows OffSprite whenever nothing is heard (muted or volume 0).
class SoundSwitch : public platform::Component {
public:
    platform::Ref<platform::Image> Icon;  // shows OnSprite while sound plays, OffSprite when muted
    platform::Sprite OnSprite;
    platform::Sprite OffSprite;

    void onStart() override;
    void onFrame() override;
    void Toggle();

    static void describe(auto& d) {
        d.name("SoundSwitch");
        ECHO_FIELD(d, Icon);
        ECHO_FIELD(d, OnSprite);
        ECHO_FIELD(d, OffSprite);
        ECHO_OPERATION(d, Toggle);
        ECHO_STATE(d, _shownMuted);
    }

private:
    void show();
    bool _shownMuted = false;
};

}  // namespace echoband
