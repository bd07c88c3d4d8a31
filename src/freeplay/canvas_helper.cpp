/*
 * Builds the message popup once, inactive, under its own object; each message then replaces the
 * popup's text before activating it, and closing only deactivates it for reuse.
 */
#include "freeplay/canvas_helper.h"

namespace Assets::Scripts::MainMenu {

using namespace platform;

void CanvasHelper::onCreate() {
    _myTransform = &object();
    SceneObject& popup = runtime().instantiate(*Helper, _myTransform, false);
    Helper = &popup;
    _texter = &popup.childAt(0)->childAt(1)->component<Text>();
    popup.setActive(false);
}

void CanvasHelper::RecieveMassage(const std::string& msg) {
    _texter->text = msg;
    Helper->setActive(true);
}

void PopupClose::Close() {
    object().setActive(false);
}

}  // namespace Assets::Scripts::MainMenu
