#pragma once
// The keyboard: the keys of the letter rows play the focused instrument's notes left to right,
// Tab and Shift+Tab move the focus between instruments, Space plays the demonstration again, the
// arrows move between the controls and Enter presses the one in focus. What the keys reach is
// framed on screen once a key has been pressed.
#include <vector>

#include "engine/ui/raw_input.h"
#include "engine/ui/ui.h"

namespace echoband {

// Kept on an object of its own in the scene, so that a scene load starts the focus afresh.
class KeyFocus : public platform::Component {
public:
    int _instrument = 0;                            // which instrument the note keys play
    platform::Ref<platform::SceneObject> _control;  // the control Enter presses, or none
    bool _onControl = false;                        // the frame is on the control
    platform::Ref<platform::SceneObject> _frame;    // drawn round what the keys reach
    platform::Ref<platform::SceneObject> _framed;   // what the frame is on now

    void afterFrame() override;

    static void describe(auto& d) {
        d.name("KeyFocus");
        ECHO_STATE(d, _instrument);
        ECHO_STATE(d, _control);
        ECHO_STATE(d, _onControl);
        ECHO_STATE(d, _frame);
        ECHO_STATE(d, _framed);
    }
};

// The note a key of the letter rows plays (0 to 33: Q is 0, A is 12, Z is 24), or -1.
int noteOfKey(platform::Key key);

// One key pressed, as the frame loop hands them over; a repeat does nothing.
void pressKey(platform::Runtime& rt, const platform::KeyPress& key);

}  // namespace echoband
