#pragma once
// The strip's scroll cue: a fade with an arrow on each side of the strip that hides instruments,
// shown exactly while some lie beyond that edge, and nudged when the player's turn begins.
#include "engine/ui/ui.h"

namespace Assets::Scripts::Utils {

class ScrollCue : public platform::Component {
public:
    platform::Ref<platform::SceneObject> Left;   // shown while instruments lie beyond the left edge
    platform::Ref<platform::SceneObject> Right;  // and beyond the right edge
    float NudgeSeconds = 1.2f;

    bool _wasFocusing = false;
    float _nudge = 0;  // seconds of nudging left

    // After the snap has moved the row this frame, so the cue shows where the row is drawn.
    void afterFrame() override;

    // Whether instruments lie beyond the strip's left and right edges now.
    bool HiddenLeft() const;
    bool HiddenRight() const;

    static void describe(auto& d) {
        d.name("ScrollCue");
        ECHO_FIELD(d, Left);
        ECHO_FIELD(d, Right);
        ECHO_FIELD(d, NudgeSeconds);
        ECHO_STATE(d, _wasFocusing);
        ECHO_STATE(d, _nudge);
    }

private:
    // The row's edges in the strip's own units; false when there is no row to scroll.
    bool RowEdges(float& left, float& right) const;
};

}  // namespace Assets::Scripts::Utils
