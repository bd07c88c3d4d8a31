#pragma once
// A scroll view: the player drags its content rectangle inside a viewport that clips it.
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"

namespace platform {

class ScrollView final : public Component {
public:
    Ref<SceneObject> content;
    bool horizontal = true;
    bool vertical = false;

    // Switching it off (setEnabled(false)) stops dragging for good; pointer hooks still run.
    unsigned pointerEvents() const override { return kBeginDrag | kDrag | kEndDrag; }
    void onPointer(const PointerEvent& e) override;
    bool dragging() const { return dragging_; }

    static void describe(auto& d) {
        d.name("ScrollView");
        ECHO_FIELD(d, content);
        ECHO_FIELD(d, horizontal);
        ECHO_FIELD(d, vertical);
        ECHO_STATE(d, dragging_);
        ECHO_STATE(d, pointer_);
    }

private:
    bool dragging_ = false;
    int pointer_ = 0;  // the pointer that drags it
};

}  // namespace platform
