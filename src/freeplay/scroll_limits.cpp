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
    const float lowest = std::min(Margin, view - Margin - width);
    p.x = std::clamp(p.x, lowest, Margin);
    row->setAnchoredPosition(p);
}

}  // namespace Assets::Scripts::Utils
