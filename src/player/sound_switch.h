#pragma once
// A control that mutes and unmutes the game's sound; its icon shows the current setting.
#include "platform/ui.h"

namespace echoband {

class SoundSwitch : public platform::Component {
public:
    platform::Ref<platform::Image> Icon;  // shows OnSprite while sound plays, OffSprite when muted
    platform::Sprite OnSprite;
    platform::Sprite OffSprite;

    void onStart() override;
    void Toggle();

private:
    void show();
};

}  // namespace echoband
