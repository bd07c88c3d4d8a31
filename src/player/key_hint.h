#pragma once
// A small line that says which keys do what, shown the first time a player presses a key and then
// never again (its own preference key).
#include <string>

#include "engine/ui/ui.h"

namespace echoband {

// On a text object of a scene; Hint is the line this scene shows.
class KeyHint : public platform::Component {
public:
    std::string Hint;
    float Seconds = 6;  // how long it stays before it fades

    static constexpr const char* kDoneKey = "KeyHintDone";

    void translateTexts() override;
    void onStart() override;
    void onFrame() override;
    // The first key of the player's life: shows the line and remembers that it was shown.
    void Show();

    static void describe(auto& d) {
        d.name("KeyHint");
        ECHO_FIELD(d, Hint);
        ECHO_FIELD(d, Seconds);
        ECHO_STATE(d, _left);
    }

    float _left = 0;  // seconds the line still shows
};

}  // namespace echoband
