#include "player/register_player.h"

#include "platform/type_registry.h"
#include "player/level_notes.h"
#include "player/pause_panel.h"
#include "player/portrait_rect.h"
#include "player/sound_switch.h"

namespace echoband {

void registerPlayerComponents() {
    using platform::registerComponent;
    registerComponent<PausePanel>("PausePanel")
        .field("Panel", &PausePanel::Panel)
        .field("End", &PausePanel::End)
        .operation("Open", &PausePanel::Open)
        .operation("Resume", &PausePanel::Resume);
    registerComponent<SoundSwitch>("SoundSwitch")
        .field("Icon", &SoundSwitch::Icon)
        .field("OnSprite", &SoundSwitch::OnSprite)
        .field("OffSprite", &SoundSwitch::OffSprite)
        .operation("Toggle", &SoundSwitch::Toggle);
    registerComponent<PortraitRect>("PortraitRect")
        .field("AnchorMin", &PortraitRect::AnchorMin)
        .field("AnchorMax", &PortraitRect::AnchorMax)
        .field("Pivot", &PortraitRect::Pivot)
        .field("Position", &PortraitRect::Position)
        .field("Size", &PortraitRect::Size);
    registerComponent<VolumeControl>("VolumeControl")
        .field("Bars", &VolumeControl::Bars)
        .field("LitColor", &VolumeControl::LitColor)
        .field("UnlitColor", &VolumeControl::UnlitColor)
        .operation("Louder", &VolumeControl::Louder)
        .operation("Softer", &VolumeControl::Softer);
    registerComponent<RankTitle>("RankTitle").field("Titles", &RankTitle::Titles);
    registerComponent<FirstHint>("FirstHint")
        .field("Watch", &FirstHint::Watch)
        .field("Repeat", &FirstHint::Repeat);
}

}  // namespace echoband
