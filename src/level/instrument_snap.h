#pragma once
// The strip: a scroll view whose content is the row of instruments. While it scrolls it snaps the
// nearest instrument to its centre after each frame and focuses the one being demonstrated;
// once disabled it scales and centres the row for good.
#include <vector>

#include "engine/ui/ui.h"

namespace Assets::Scripts::InGameMechanics {
class PlayNote;
}

namespace Assets::Scripts::Utils {

class InstrumentSnap : public platform::Component {
public:
    std::vector<platform::Ref<InGameMechanics::PlayNote>> Instruments;
    int HeldInstrument = 0;

    platform::SceneObject* _myTransform = nullptr;
    platform::Ref<platform::SceneObject> _contenter;
    std::vector<float> _realDists;
    std::vector<float> _dists;
    bool _dragging = false;
    bool _scroll = true;
    bool _focusing = false;
    float _instrumentsWidth = 0;

    void onStart() override;
    void afterFrame() override;

    void GetDists();
    void Dragging();
    void NotDragging();
    void FocusInstrument();
    void StopFocus();
    void Disable(float instrumentsWidth);
    void CenterContent();

    static void describe(auto& d) {
        d.name("InstrumentSnap");
        ECHO_OPERATION(d, Dragging);
        ECHO_OPERATION(d, NotDragging);
        ECHO_OPERATION(d, GetDists);
        ECHO_OPERATION(d, CenterContent);
        ECHO_OPERATION(d, FocusInstrument);
        ECHO_OPERATION(d, StopFocus);
        ECHO_STATE(d, Instruments);
        ECHO_STATE(d, HeldInstrument);
        ECHO_STATE(d, _myTransform);
        ECHO_STATE(d, _contenter);
        ECHO_STATE(d, _realDists);
        ECHO_STATE(d, _dists);
        ECHO_STATE(d, _dragging);
        ECHO_STATE(d, _scroll);
        ECHO_STATE(d, _focusing);
        ECHO_STATE(d, _instrumentsWidth);
    }

    // A snap target moved so that a row wider than the strip leaves no empty screen at its ends.
    platform::Vec2 Filled(platform::Vec2 target) const;

private:
    platform::Sequence PlayWithFocus();
};

}  // namespace Assets::Scripts::Utils
