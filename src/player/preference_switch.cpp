/*
 * A switch shows and flips one preference; the colour-safe and reduced-motion keys go through
 * their own functions, because a change there must also take effect at once. The colour-safe path
 * repaints what the scene already shows by recognising the old palette's colours and lamp sprites
 * and swapping them for the new ones.
 */
#include "player/preference_switch.h"

#include "engine/ui/messages.h"
#include "level/level_displays.h"
#include "player/motion.h"
#include "widgets/palette.h"
#include "widgets/slider_modded.h"

namespace echoband {

using namespace platform;
using Assets::Scripts::Utils::colourSafe;
using Assets::Scripts::Utils::Indicator;
using Assets::Scripts::Utils::kColourSafeKey;
using Assets::Scripts::Utils::Palette;
using Assets::Scripts::Utils::palette;
using Assets::Scripts::Utils::SliderModded;

namespace {

// Alpha is left out, so a half-faded image still matches, and withAlpha then keeps its fade. The
// match is exact: a colour that is merely close is not repainted.
bool sameHue(Color a, Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

Color withAlpha(Color c, float a) {
    return {c.r, c.g, c.b, a};
}

}  // namespace

void setColourSafe(Runtime& rt, bool on) {
    // Read before the key is written: afterwards palette() gives the new colours, and images still
    // in the old ones could not be recognised.
    const Palette from = palette(rt.preferences());
    rt.preferences().setInt(kColourSafeKey, on ? 1 : 0);
    const Palette to = palette(rt.preferences());
    for (const auto& root : rt.roots())
        root->visit([&](SceneObject& o) {
            if (Image* img = o.tryComponent<Image>()) {
                if (sameHue(img->color, from.right))
                    img->color = withAlpha(to.right, img->color.a);
                else if (sameHue(img->color, from.wrong))
                    img->color = withAlpha(to.wrong, img->color.a);
            }
            if (SliderModded* s = o.tryComponent<SliderModded>(); s && s->_lit > 0)
                s->ShowFill(s->_lit);
            // The lamp row's lit lamps are art of their own colour.
            if (Indicator* row = o.tryComponent<Indicator>(); row && row->Sprites.size() > 2)
                for (auto& lamp : row->_indicators)
                    if (Image* img = lamp.get(); img && img->sprite == row->Sprites[on ? 1 : 2])
                        img->sprite = row->Sprites[on ? 2 : 1];
        });
}

bool PreferenceSwitch::isOn() const {
    if (Key == kColourSafeKey) return colourSafe(preferences());
    if (Key == kReducedMotionKey) return reducedMotion();
    // A plain key is on only at exactly 1. Absent, 0 or 2 all read as off, so the next Toggle
    // stores 1.
    return preferences().getInt(Key, 0) == 1;
}

void PreferenceSwitch::translateTexts() {
    On = platform::tr(On);
    Off = platform::tr(Off);
}

void PreferenceSwitch::onStart() {
    showLabel();
}

void PreferenceSwitch::Toggle() {
    const bool on = !isOn();
    if (Key == kColourSafeKey)
        setColourSafe(runtime(), on);
    else if (Key == kReducedMotionKey)
        setReducedMotion(preferences(), on);
    else
        preferences().setInt(Key, on ? 1 : 0);
    // Another switch for the same key in the scene (the menu's and a panel's) follows too.
    for (PreferenceSwitch* s : findAllOf<PreferenceSwitch>()) s->showLabel();
}

void PreferenceSwitch::showLabel() {
    SceneObject* label = Label.get();
    // Without a linked label, a child named "Label" is used, and failing that the switch's own
    // object; if the one chosen has no Text, nothing is written.
    if (!label) label = object().findChild("Label");
    if (!label) label = &object();
    if (Text* text = label->tryComponent<Text>()) text->text = isOn() ? On : Off;
}

}  // namespace echoband
