/*
 * Show starts a one-time countdown, and onFrame runs it down each frame, fading the text and then
 * clearing it.
 */
#include "player/key_hint.h"

#include <algorithm>

#include "engine/ui/messages.h"

namespace echoband {

using namespace platform;

void KeyHint::translateTexts() {
    Hint = platform::tr(Hint);
}

void KeyHint::onStart() {
    if (Text* text = object().tryComponent<Text>()) text->text.clear();
}

void KeyHint::Show() {
    if (preferences().getInt(kDoneKey, 0) != 0) return;
    preferences().setInt(kDoneKey, 1);
    _left = Seconds;
    if (Text* text = object().tryComponent<Text>()) {
        text->text = Hint;
        text->color.a = 1;
    }
}

void KeyHint::onFrame() {
    if (_left <= 0) return;
    // With 0.25 s left the alpha comes to 0.5; earlier than the last half second the clamp holds
    // it at 1.
    _left -= frameTime();
    Text* text = object().tryComponent<Text>();
    if (!text) return;
    // The last half second fades the line out.
    text->color.a = std::clamp(_left / 0.5f, 0.f, 1.f);
    if (_left <= 0) text->text.clear();
}

}  // namespace echoband
