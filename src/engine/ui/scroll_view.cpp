#include "engine/ui/scroll_view.h"

namespace platform {

void ScrollView::onPointer(const PointerEvent& e) {
    // One finger moves the content; a second one dragging across it at the same time is ignored.
    if (dragging_ && e.pointer != pointer_ &&
        (e.kind == kBeginDrag || e.kind == kDrag || e.kind == kEndDrag))
        return;
    switch (e.kind) {
        case kBeginDrag:
            dragging_ = true;
            pointer_ = e.pointer;
            break;
        case kEndDrag:
            dragging_ = false;
            break;
        case kDrag: {
            SceneObject* c = content.get();
            if (!c || !dragging_) break;
            // The pointer moves in world pixels; the content moves in its parent's units.
            Affine parent = c->parent() ? c->parent()->worldMatrix() : Affine{};
            Vec2 local = parent.inverse().applyLinear(e.delta);
            Vec2 p = c->anchoredPosition();
            if (horizontal) p.x += local.x;
            if (vertical) p.y += local.y;
            c->setAnchoredPosition(p);
            break;
        }
        default:
            break;
    }
}

}  // namespace platform
