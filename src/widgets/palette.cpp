/*
 * Picks the pair of colours a verdict is drawn in, and puts a tick or a cross on a lamp or switch.
 * The stored preference is first reduced to yes or no, which then selects the pair; nothing is
 * cached, so a changed setting counts from the next call.
 */
#include "widgets/palette.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace Assets::Scripts::Utils {

using namespace platform;

namespace {

constexpr const char* kMarkName = "VerdictMark";

}  // namespace

Palette paletteFor(bool safe) {
    if (safe) return {{0.15f, 0.55f, 1, 1}, {1, 0.55f, 0, 1}};
    return {kLit, kRed};
}

bool colourSafe(const Preferences& prefs) {
    const int v = prefs.getInt(kColourSafeKey, 0);
    if (v == 0 || v == 1) return v == 1;
    // Static, so a stored 2 is logged on the first read only, however often a palette is asked
    // for.
    static bool told = false;
    if (!told) {
        told = true;
        log(std::string("preferences: ") + kColourSafeKey + " is " + std::to_string(v) +
            ", not 0 or 1; the usual colours are used");
    }
    return false;
}

Palette palette(const Preferences& prefs) {
    return paletteFor(colourSafe(prefs));
}

void showVerdictMark(SceneObject& on, bool right) {
    Runtime& rt = on.runtime();
    // Its own operation: a scene without the mark's templates still gives the verdict.
    rt.guarded([&] {
        const char* name = right ? "player/verdict_mark" : "player/verdict_mark_wrong";
        const Sprite& sprite = rt.assets().templateObject(name).component<Image>().sprite;
        SceneObject* mark = on.findChild(kMarkName);
        if (!mark) mark = &rt.instantiate(rt.assets().templateObject(name), &on, false);
        mark->setActive(true);
        // Set on a reused mark too, since a tick may follow a cross.
        mark->component<Image>().sprite = sprite;
    });
}

void hideVerdictMark(SceneObject& on) {
    if (SceneObject* mark = on.findChild(kMarkName)) mark->setActive(false);
}

}  // namespace Assets::Scripts::Utils
