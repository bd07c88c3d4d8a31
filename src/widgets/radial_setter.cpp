/*
 * Builds a pad from one radial template, animates its size over several frames and plays a random
 * check on its lamp. The check and its reset use the lamp, switch and default colour that onStart
 * stores, so onStart has to run first.
 */
#include "widgets/radial_setter.h"

#include <cmath>
#include <string>

#include "widgets/palette.h"

namespace Assets::Scripts::Utils {

using namespace platform;

void RadialSetter::onStart() {
    _myTransform = &object();
    const size_t type = static_cast<size_t>(RadialType);
    if (type >= Radials.size() || !Radials[type])
        throw MissingPart(object().path() + ": no radial template " + std::to_string(type));
    SceneObject& radial = runtime().instantiate(*Radials[type], &object(), false);
    _radial = &radial;
    radial.setLocalScale({1, 1, 1});
    radial.setAnchoredPosition({0, 0});
    const Vec2 edge =
        RadialPlacement == Utils::RadialPlacement::Left ? Vec2{0, 0.5f} : Vec2{1, 0.5f};
    Transform& t = radial.transform();
    t.anchorMin = t.anchorMax = t.pivot = edge;

    SceneObject& blib = object().child("Blib");
    _blib = &blib.child("Led").component<Image>();
    _switch = &blib.child("Switch").component<Image>();
    _default = _blib->color;
}

void RadialSetter::Enlarge() {
    startSequence(IterateEnlargment());
}

Sequence RadialSetter::IterateEnlargment() {
    // The sequence belongs to this component and dies with it, so object() is there at every step.
    object().moveLast();
    float p = _smallend ? 0.f : 1.f;
    const float X = RadialPlacement == Utils::RadialPlacement::Left ? 80.f : -80.f;
    for (;;) {
        if ((_smallend && p >= 1) || (!_smallend && p <= 0)) {
            // Flipped on arrival, so the next run heads back from where this one ended.
            _smallend = !_smallend;
            co_return;
        }
        const float g = _smallend ? 1.f : 0.f;
        p = std::clamp(lerp(p, g, 3 * frameTime()), 0.f, 1.f);
        // Each step covers a share of the gap left, so p would only creep towards g; within 0.02
        // it lands exactly, which the end test needs.
        if (std::fabs(p - g) < 0.02f) p = g;
        // On the left, p = 0 gives (40, -40) and p = 1 gives (120, -120).
        object().setAnchoredPosition(Vec2{X, -80} * (p + 0.5f));
        const float s = 0.7f + 0.3f * p;
        object().setLocalScale({s, s, s});
        co_await nextFrame();
    }
}

void RadialSetter::CheckCorrection() {
    // The upper bound is exclusive: r is 0 to 9, and two draws in ten are right.
    const int r = random().range(0, 10);
    Image& lamp = *_blib;
    lamp.color = r < 2 ? palette(preferences()).right : palette(preferences()).wrong;
    _switch->object().component<Button>().interactable = false;
    // Only a wrong draw schedules the reset; a right one leaves the switch locked.
    if (r >= 2) invoke("ResetBlib", 0.5f);
    showVerdictMark(_switch->object(), r < 2);
}

void RadialSetter::ResetBlib() {
    _blib->color = _default;
    hideVerdictMark(_switch->object());
    _switch->object().component<Button>().interactable = true;
}

}  // namespace Assets::Scripts::Utils
