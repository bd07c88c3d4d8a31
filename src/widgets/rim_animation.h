#pragma once
// The rim of an instrument: groups of small lights (the rim's grandchildren) that a green
// brightness wave runs along, frame after frame.
#include <vector>

#include "engine/ui/ui.h"

namespace Assets::Scripts::Utils {

class RimAnimation : public platform::Component {
public:
    platform::Ref<platform::SceneObject> _myTransform;
    // The lights, filled from the end in the order built at start.
    std::vector<platform::Ref<platform::Image>> _blibs;
    float _iter = 0;  // phase of the wave, in [0, number of lights)

    void onStart() override;
    void onFrame() override;

    static void describe(auto& d) {
        d.name("RimAnimation");
        ECHO_STATE(d, _myTransform);
        ECHO_STATE(d, _blibs);
        ECHO_STATE(d, _iter);
    }
};

}  // namespace Assets::Scripts::Utils
