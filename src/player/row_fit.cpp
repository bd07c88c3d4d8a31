#include "player/row_fit.h"

#include <algorithm>

#include "platform/layout.h"
#include "player/portrait_rect.h"

namespace echoband {

void RowFit::onCreate() {
    _scale = object().transform().scale;
    _vertical = object().component<platform::LayoutGroup>().vertical;
}

// Checked every frame: the row's children arrive after creation, and the screen can turn.
void RowFit::onFrame() {
    auto& group = object().component<platform::LayoutGroup>();
    const bool portrait = portraitScreen();
    group.vertical = StackInPortrait && portrait ? true : _vertical;
    const platform::Vec2 needed = group.preferredSize();
    const platform::Vec2 room = object().size();
    float k = 1;
    if (needed.x > 0 && needed.y > 0 && room.x > 2 * Margin && room.y > 2 * Margin) {
        const float fits =
            std::min((room.x - 2 * Margin) / needed.x, (room.y - 2 * Margin) / needed.y);
        if (needed.x > room.x || needed.y > room.y)
            k = fits;
        else
            k = std::clamp(fits, 1.f,
                           std::max(1.f, portrait ? MaxPortraitScale : MaxLandscapeScale));
    }
    object().transform().scale = _scale * k;
}

}  // namespace echoband
