#include "freeplay/scroll_limits.h"

#include <algorithm>

namespace Assets::Scripts::Utils {

using namespace platform;

void ScrollLimits::afterFrame() {
    SceneObject* row = Row.get();
    if (!row || !row->parent()) return;
    const float view = row->parent()->size().x;
    const float width = row->size().x * row->localScale().x;
    Vec2 p = row->anchoredPosition();
    if (width + 2 * Margin <= view) {
        // A band with room to spare has nothing to scroll to: it stands in the middle.
        p.x = (view - width) / 2;
    } else {
        p.x = std::clamp(p.x, view - Margin - width, Margin);
    }
    row->setAnchoredPosition(p);
}

}  // namespace Assets::Scripts::Utils
