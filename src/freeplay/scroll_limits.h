#pragma once
// Keeps a scrolled row within reach: after each frame the row's left edge stays between the
// viewport's left margin and the point where its right edge meets the right margin, so a hard
// drag cannot lose the band off screen; a row narrower than the viewport stands centred. The row
// is anchored and pivoted at its left edge.
#include "engine/ui/ui.h"

namespace Assets::Scripts::Utils {

class ScrollLimits : public platform::Component {
public:
    platform::Ref<platform::SceneObject> Row;
    float Margin = 30;

    void afterFrame() override;

    static void describe(auto& d) {
        d.name("ScrollLimits");
        ECHO_FIELD(d, Row);
        ECHO_FIELD(d, Margin);
    }
};

}  // namespace Assets::Scripts::Utils
