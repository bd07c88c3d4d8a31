#pragma once
// A control that turns one of the player's on-off preferences on or off: ColourSafe (the
// blue-orange palette) or ReducedMotion (fades and stills instead of movement). Its label says
// which way it stands.
#include <string>

#include "engine/ui/ui.h"

namespace echoband {

class PreferenceSwitch : public platform::Component {
public:
    std::string Key;  // "ColourSafe" or "ReducedMotion"
    std::string On;   // the label while it is on
    std::string Off;  // the label while it is off
    // The text that shows On or Off; when empty, the child "Label" or the object itself.
    platform::Ref<platform::SceneObject> Label;

    void translateTexts() override;
    void onStart() override;
    // The control's click: flips the preference, and what the scene shows follows at once.
    void Toggle();

    static void describe(auto& d) {
        d.name("PreferenceSwitch");
        ECHO_FIELD(d, Key);
        ECHO_FIELD(d, On);
        ECHO_FIELD(d, Off);
        ECHO_FIELD(d, Label);
        ECHO_OPERATION(d, Toggle);
    }

private:
    bool isOn() const;
    void showLabel();
};

// Stores the colour-safe choice and recolours what the scene already shows in the old palette:
// lamps and switches, leds, sliders and the lamp row.
void setColourSafe(platform::Runtime& rt, bool on);

}  // namespace echoband
