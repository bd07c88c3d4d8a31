#include "player/row_fit.h"

#include <algorithm>

#include "platform/layout.h"

namespace echoband {

void RowFit::onCreate() {
    _scale = object().transform().scale;
    _vertical = object().component<platform::LayoutGroup>().vertical;
}

// Checked every frame: the row's children arrive after creation, and the screen can turn.
void RowFit::onFrame() {
    auto& group = object().component<platform::LayoutGroup>();
    const platform::Vec2 screen = platform::screenSize();
    group.vertical = StackInPortrait && screen.y > screen.x ? true : _vertical;
    const platform::Vec2 needed = group.preferredSize();
    const platform::Vec2 room = object().size();
    float k = 1;
    if (needed.x > room.x && room.x > 2 * Margin) k = std::min(k, (room.x - 2 * Margin) / needed.x);
    if (needed.y > room.y && room.y > 2 * Margin) k = std::min(k, (room.y - 2 * Margin) / needed.y);
    object().transform().scale = _scale * k;
}

}  // namespace echoband
