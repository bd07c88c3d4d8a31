/*
 * The scene's own rectangle is saved at creation, and each frame the screen's shape is compared
 * with the layout last applied. Only a turn writes to the object, swapping between the saved
 * values and the portrait fields.
 */
#include "player/portrait_rect.h"

namespace echoband {

void PortraitRect::onCreate() {
    _landscape = object().transform();
    _placedSize = _landscape.sizeDelta;
    if (auto* image = object().tryComponent<platform::Image>()) _landscapeSprite = image->sprite;
    apply();
}

// The screen can turn, or the window be resized, at any frame.
void PortraitRect::onFrame() {
    apply();
}

void PortraitRect::apply() {
    const bool portrait = portraitScreen(runtime());
    // _portrait starts false, so a scene created on a landscape screen returns here and nothing is
    // written.
    if (portrait == _portrait) return;
    _portrait = portrait;
    platform::Transform& t = object().transform();
    const platform::Transform& from = _landscape;
    t.anchorMin = portrait ? AnchorMin : from.anchorMin;
    t.anchorMax = portrait ? AnchorMax : from.anchorMax;
    t.pivot = portrait ? Pivot : from.pivot;
    t.anchoredPosition = portrait ? Position : from.anchoredPosition;
    // Must run before the size is written. If 100 was placed and the width is now 140, the flag
    // stays set for good and 140 survives every later turn.
    if (t.sizeDelta.x != _placedSize.x || t.sizeDelta.y != _placedSize.y) _sizeByCode = true;
    if (!_sizeByCode) t.sizeDelta = _placedSize = portrait ? Size : from.sizeDelta;
    if (Scale > 0) t.scale = portrait ? platform::Vec3{Scale, Scale, Scale} : from.scale;
    if (!Sprite.empty())
        if (auto* image = object().tryComponent<platform::Image>())
            image->sprite = portrait ? Sprite : _landscapeSprite;
}

}  // namespace echoband
