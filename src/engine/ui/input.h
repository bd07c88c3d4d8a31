#pragma once
// Pointer input: turns raw pointer events into pointer-down, up, click, enter, exit and drags on
// what they hit, from the top of the drawing order. Also dispatches events straight to objects.
#include <memory>
#include <vector>

#include "engine/ui/raw_input.h"
#include "engine/core/scene_object.h"

namespace platform {

// The root objects of a scene, in drawing order: what pointers can hit.
using SceneRoots = std::vector<std::unique_ptr<SceneObject>>;

// Knows the scene only by its roots: a handler's fault is stopped by the game its object belongs
// to (guarded, scene_object.h).
class PointerInput {
public:
    // screen: the window's size in pixels, to turn its y-downward pixels into world positions.
    void dispatch(const SceneRoots& roots, Vec2 screen, const RawInput& raw);
    void reset();
    // A pointer-down that has just arrived, between frames, at a window pixel (origin top left):
    // the objects it will reach get onPointerArrived now, for the enters and then the pointer-down
    // the frame will send them, so a note sounds at the touch. The event itself is dispatched
    // with the next frame's input as usual; nothing else of the game runs now.
    void arrive(const SceneRoots& roots, Vec2 screen, Vec2 pixel, int id = 0);

    // The screen position of touch 0 in pixels (origin bottom left): the finger down longest, or
    // where the last one went up. touching() says whether any pointer is down.
    Vec2 touchPosition() const;
    bool touching() const;
    // One pointer's last position and whether it is down; ids outside 0 .. kMaxPointers - 1 read
    // as a pointer that is up at the origin.
    Vec2 pointerPosition(int id) const;
    bool pointerDown(int id) const;

    // The object whose click the resting mouse would reach (desktop hover), or null; found once per
    // frame, and never while a pointer is down.
    SceneObject* hovered() const { return hoverTarget_.get(); }

    // The topmost object under a canvas point that catches input, or null.
    SceneObject* hitTest(const SceneRoots& roots, Vec2 world) const;

    // Events sent to every handler on obj itself (no search up the tree), whatever blocks input.
    static void sendPointerDown(SceneObject& obj);
    static void sendSubmit(SceneObject& obj);
    static void sendPointerEnter(SceneObject& obj);

    // Pointer actions in canvas pixels (y upward); the raw dispatch uses these too. Each pointer
    // has its own press, drag and enter/exit; an id out of range is ignored.
    void pointerDown(const SceneRoots& roots, Vec2 world, int id = 0);
    void pointerMove(const SceneRoots& roots, Vec2 world, int id = 0);
    void pointerUp(const SceneRoots& roots, Vec2 world, int id = 0);

private:
    struct Pointer {
        Vec2 position;
        Vec2 pressPosition;
        bool down = false;
        bool dragging = false;
        unsigned long order = 0;   // when it went down, to find touch 0
        Ref<SceneObject> pressed;  // the object whose handlers took the pointer-down
        Ref<SceneObject> clickTarget;
        Ref<SceneObject> dragTarget;
        std::vector<Ref<SceneObject>> hovered;
    };
    Pointer* at(int id);
    std::vector<Ref<SceneObject>> hoverChain(const SceneRoots& roots, Vec2 world) const;
    void updateHover(const SceneRoots& roots, Pointer& p, int id, Vec2 world, bool leaveAll);
    Pointer pointers_[kMaxPointers];
    unsigned long presses_ = 0;
    int lastUp_ = 0;          // the pointer that went up last, for touch 0 while none is down
    bool mouseHere_ = false;  // the mouse rests over the window at mouse_
    Vec2 mouse_;
    Ref<SceneObject> hoverTarget_;
};

// Components read touch 0 and each pointer through Component::touchPosition.

}  // namespace platform
