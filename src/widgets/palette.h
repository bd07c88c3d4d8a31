#pragma once
// The colours that carry a verdict. By default the game's green for right and lit and red for
// wrong; with the ColourSafe preference a blue and an orange that eyes which cannot tell red from
// green still tell apart. Verdicts also carry a shape (a tick or a cross), so no player has to
// rely on colour alone.
#include "engine/ui/ui.h"

namespace Assets::Scripts::Utils {

struct Palette {
    platform::Color right;  // a lit lamp, a right verdict, an earned led, a full slider
    platform::Color wrong;  // a wrong verdict, a slider's first block
};

inline constexpr const char* kColourSafeKey = "ColourSafe";

Palette paletteFor(bool colourSafe);
// Whether the preference asks for the colour-safe palette (0 or absent: no; 1: yes; any other
// value is logged once and read as no).
bool colourSafe(const platform::Preferences& prefs);
// The palette in use now.
Palette palette(const platform::Preferences& prefs);
// A slider's colour at share t of the way from its first block (wrong) to all blocks (right).

// The verdict's shape on a lamp or a switch: a tick for right, a cross for wrong; hidden again
// when the lamp is reset.
void showVerdictMark(platform::SceneObject& on, bool right);
void hideVerdictMark(platform::SceneObject& on);

}  // namespace Assets::Scripts::Utils
