#pragma once
// A slider set: at start it copies its slider template a number of times, gives each copy the
// set's orientation and a length, and lays the sliders out side by side or stacked.
#include "engine/ui/ui.h"
#include "widgets/slider_modded.h"

namespace Assets::Scripts::InGameMechanics {

class SlidersHolder : public platform::Component {
public:
    platform::Ref<platform::SceneObject> SliderPrefab;  // carries a SliderModded
    int SlidersCount = 0;
    bool Randomized = false;
    // Fixed length Hardness + 1 blocks, or random lengths from 2 to Hardness.
    int Hardness = 0;
    Utils::SliderType Type = Utils::SliderType::Horizontal;

    void onStart() override;

    static void describe(auto& d) {
        d.name("SlidersHolder");
        ECHO_FIELD(d, SliderPrefab);
        ECHO_FIELD(d, SlidersCount);
        ECHO_FIELD(d, Randomized);
        ECHO_FIELD(d, Hardness);
        ECHO_FIELD(d, Type);
    }
};

}  // namespace Assets::Scripts::InGameMechanics
