#include "widgets/my_button.h"

#include "engine/core/log.h"

namespace Assets::Scripts::Utils {

using namespace platform;

void MyButton::onStart() {
    _myImage = &object().component<Image>();
    _orColor = _myImage->color;
}

void MyButton::onPointer(const PointerEvent& e) {
    // A touch in a scene's first frame arrives before the start; there is no colour to keep yet.
    Image* image = _myImage.get();
    if (!image) return;
    switch (e.kind) {
        case kPointerDown: {
            const Color goal =
                _orColor * Color{ColorMutiplier, ColorMutiplier, ColorMutiplier, ColorMutiplier};
            image->color = lerp(image->color, goal, 0.01f);
            debug("dvjhb");
            break;
        }
        case kPointerUp:
        case kSubmit:
            image->color = _orColor;
            break;
        default:
            break;
    }
}

}  // namespace Assets::Scripts::Utils
