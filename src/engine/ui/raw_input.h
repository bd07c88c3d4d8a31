#pragma once
// Platform events as a backend reports them, before the engine turns them into pointer events.
#include <optional>
#include <vector>

#include "engine/core/geometry.h"

namespace platform {

// Fingers beyond this many at once are ignored; a hand has ten.
constexpr int kMaxPointers = 10;

struct RawPointer {
    enum class Kind { Down, Move, Up };
    Kind kind = Kind::Move;
    Vec2 pixel;  // window pixels, origin top left, y downward
    int id = 0;  // which pointer, 0 .. kMaxPointers - 1: each finger its own, the mouse one
};

struct RawInput {
    std::vector<RawPointer> pointer;  // every finger and the left mouse button, in arrival order
    bool quit = false;                // the window was closed
    bool back = false;                // Escape or the Android back key
    // Where the mouse rests with no button down (desktop only: a touch has no hover), and whether
    // it has left the window since.
    std::optional<Vec2> hover;
    bool hoverLeft = false;
    void clear() { *this = RawInput{}; }
};

}  // namespace platform
