#pragma once
// The press tint of a button image: each pointer-down moves the image's colour one hundredth of
// the way toward a multiple of its own colour; the pointer going up gives the colour back.
#include "engine/ui/ui.h"

namespace Assets::Scripts::Utils {

class MyButton : public platform::Component {
public:
    float ColorMutiplier = 1;  // the pressed tint is the image's own colour times this

    platform::Ref<platform::Image> _myImage;
    platform::Color _orColor;  // the image's colour at start

    void onStart() override;
    // A submit (the demonstration's press) is a whole press: down and up at once, so it leaves
    // no tint behind on a key that the player has not touched.
    unsigned pointerEvents() const override {
        return platform::kPointerDown | platform::kPointerUp | platform::kPointerClick |
               platform::kSubmit;
    }
    void onPointer(const platform::PointerEvent& e) override;

    static void describe(auto& d) {
        d.name("MyButton");
        ECHO_FIELD(d, ColorMutiplier);
        ECHO_STATE(d, _myImage);
        ECHO_STATE(d, _orColor);
    }
};

}  // namespace Assets::Scripts::Utils
