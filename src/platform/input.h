#pragma once
// Pointer input: turns raw pointer events into pointer-down, up, click, enter, exit and drags on
// what they hit, from the top of the drawing order. Also dispatches events straight to objects.
#include <vector>

#include "platform/raw_input.h"
#include "platform/scene_object.h"

namespace platform {

class Runtime;

class PointerInput {
public:
    void dispatch(Runtime& rt, const RawInput& raw);
    void reset();

    // The screen position of touch 0 in pixels (origin bottom left), and whether it is down.
    Vec2 touchPosition() const { return position_; }
    bool touching() const { return down_; }

    // The object whose click the resting mouse would reach (desktop hover), or null; found once per
    // frame, and never while the pointer is down.
    SceneObject* hovered() const { return hoverTarget_.get(); }

    // The topmost object under a canvas point that catches input, or null.
    SceneObject* hitTest(Runtime& rt, Vec2 world) const;

    // Events sent to every handler on obj itself (no search up the tree), whatever blocks input.
    static void sendPointerDown(SceneObject& obj);
    static void sendSubmit(SceneObject& obj);

    // Pointer actions in canvas pixels (y upward); the raw dispatch uses these too.
    void pointerDown(Runtime& rt, Vec2 world);
    void pointerMove(Runtime& rt, Vec2 world);
    void pointerUp(Runtime& rt, Vec2 world);

private:
    std::vector<Ref<SceneObject>> hoverChain(Runtime& rt, Vec2 world) const;
    void updateHover(Runtime& rt, Vec2 world, bool leaveAll);
    Vec2 position_;
    Vec2 pressPosition_;
    bool down_ = false;
    bool dragging_ = false;
    Ref<SceneObject> pressed_;  // the object whose handlers took the pointer-down
    Ref<SceneObject> clickTarget_;
    Ref<SceneObject> dragTarget_;
    std::vector<Ref<SceneObject>> hovered_;
    bool mouseHere_ = false;  // the mouse rests over the window at mouse_
    Vec2 mouse_;
    Ref<SceneObject> hoverTarget_;
};

// Touch 0 and the screen size in pixels, for components.
Vec2 touchPosition();

}  // namespace platform
