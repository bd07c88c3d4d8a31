#pragma once
// Keeps a row of instruments on screen and large enough to play. On a portrait screen the row can
// stack its children top to bottom, where the screen has room, and grow to use the screen's width;
// a row whose layout group needs more room than the row has is scaled down to fit. A landscape row
// that fits keeps the layout the scene gives it and grows up to its own limit, so a phone turned on
// its side still has notes a finger can hit.
#include "engine/ui/ui.h"

namespace echoband {

class RowFit : public platform::Component {
public:
    // On a portrait screen the layout group runs top to bottom.
    bool StackInPortrait = false;
    // On a portrait screen a row with room to spare grows, up to this scale (1: it never grows).
    float MaxPortraitScale = 1;
    // The same for a landscape screen (1: a landscape row keeps the scene's scale).
    float MaxLandscapeScale = 1;
    // Canvas units kept free at each side of a row that was scaled.
    float Margin = 30;
    // Canvas units more kept free above and below the row, for what stands above its instruments
    // (their names, lamps and switches); the row stays centred.
    float HeadRoom = 0;
    // Only a portrait screen is fitted; on a landscape one the row keeps whatever scale it was
    // given (free play's builder scales a wide row down itself).
    bool PortraitOnly = false;

    void onCreate() override;
    void onFrame() override;

    static void describe(auto& d) {
        d.name("RowFit");
        ECHO_FIELD(d, StackInPortrait);
        ECHO_FIELD(d, MaxPortraitScale);
        ECHO_FIELD(d, MaxLandscapeScale);
        ECHO_FIELD(d, Margin);
        ECHO_FIELD(d, HeadRoom);
        ECHO_FIELD(d, PortraitOnly);
        ECHO_STATE(d, _scale);
        ECHO_STATE(d, _vertical);
        ECHO_STATE(d, _given);
        ECHO_STATE(d, _lastSet);
    }

private:
    platform::Vec3 _scale{1, 1, 1};  // the scale the scene set
    bool _vertical = false;          // the direction the scene set
    platform::Vec3 _given{1, 1, 1};    // with PortraitOnly: the scale set by others, for landscape
    platform::Vec3 _lastSet{1, 1, 1};  // the scale this component set last
};

}  // namespace echoband
