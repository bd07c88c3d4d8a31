#pragma once
// Keeps a row of instruments on screen. On a portrait screen the row can stack its children top to
// bottom, where the screen has room; and a row whose layout group needs more room than the row has
// is scaled down to fit. A landscape row that fits keeps the layout and scale the scene gives it.
#include "platform/ui.h"

namespace echoband {

class RowFit : public platform::Component {
public:
    // On a portrait screen the layout group runs top to bottom.
    bool StackInPortrait = false;
    // Canvas units kept free at each side of a row that had to shrink.
    float Margin = 30;

    void onCreate() override;
    void onFrame() override;

    static void describe(auto& d) {
        d.name("RowFit");
        ECHO_FIELD(d, StackInPortrait);
        ECHO_FIELD(d, Margin);
        ECHO_STATE(d, _scale);
        ECHO_STATE(d, _vertical);
    }

private:
    platform::Vec3 _scale{1, 1, 1};  // the scale the scene set
    bool _vertical = false;          // the direction the scene set
};

}  // namespace echoband
