/*
 * Sets a row's scale, and its layout group's direction, anew each frame from the group's preferred
 * size and the object's own size. Creation records the scene's scale and direction; later frames
 * multiply that recorded scale rather than the current one, so the factor doesn't compound.
 */
#include "player/row_fit.h"

#include <algorithm>

#include "engine/ui/layout.h"
#include "player/portrait_rect.h"

namespace echoband {

namespace {
bool same(platform::Vec3 a, platform::Vec3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
}  // namespace

void RowFit::onCreate() {
    _scale = object().transform().scale;
    _given = _lastSet = _scale;
    _vertical = object().component<platform::LayoutGroup>().vertical;
}

// Checked every frame: the row's children arrive after creation, and the screen can turn.
void RowFit::onFrame() {
    auto& group = object().component<platform::LayoutGroup>();
    const bool portrait = portraitScreen(runtime());
    group.vertical = StackInPortrait && portrait ? true : _vertical;
    platform::SceneObject& o = object();
    const platform::Vec3 scale = o.localScale();
    if (PortraitOnly) {
        if (!same(scale, _lastSet)) _given = scale;  // set since by someone else
        if (!portrait) {
            o.setLocalScale(_lastSet = _given);
            return;
        }
    }
    const platform::Vec2 needed = group.preferredSize();
    const platform::Vec2 room = object().size();
    float k = 1;
    const float edge = Margin + HeadRoom;
    // An empty row or one without room inside its margins keeps factor 1, which also avoids
    // dividing by zero.
    if (needed.x > 0 && needed.y > 0 && room.x > 2 * Margin && room.y > 2 * edge) {
        const float fits =
            std::min((room.x - 2 * Margin) / needed.x, (room.y - 2 * edge) / needed.y);
        // Compared without margins: 980 wide in 1000 with Margin 30 fits at 0.96, yet the clamp
        // keeps 1.
        if (needed.x > room.x || needed.y > room.y)
            k = fits;
        else
            k = std::clamp(fits, 1.f,
                           std::max(1.f, portrait ? MaxPortraitScale : MaxLandscapeScale));
    }
    o.setLocalScale(_lastSet = _scale * k);
}

}  // namespace echoband
