#pragma once
// The menu's message popup: made from its template at creation, hidden, and shown with a message
// on request. The popup template hides itself with its own control (PopupClose).
#include <string>

#include "engine/ui/ui.h"

namespace Assets::Scripts::MainMenu {

class CanvasHelper : public platform::Component {
public:
    // The popup template; from creation on, the popup made from it.
    platform::Ref<platform::SceneObject> Helper;
    platform::SceneObject* _myTransform = nullptr;
    // The popup's text: the second child of the popup's first child.
    platform::Ref<platform::Text> _texter;

    void onCreate() override;
    void RecieveMassage(const std::string& msg);

    static void describe(auto& d) {
        d.name("CanvasHelper");
        ECHO_FIELD(d, Helper);
        ECHO_STATE(d, _myTransform);
        ECHO_STATE(d, _texter);
        ECHO_OPERATION(d, RecieveMassage);
    }
};

// The popup's own close control: hides the object it sits on.
class PopupClose : public platform::Component {
public:
    void Close();

    static void describe(auto& d) {
        d.name("PopupClose");
        ECHO_OPERATION(d, Close);
    }
};

}  // namespace Assets::Scripts::MainMenu
