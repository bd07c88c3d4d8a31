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

// Keys by their place on the keyboard, not by the letter a layout prints on them, so that the
// rows that play notes are the same rows everywhere.
enum class Key {
    Unknown,
    // The top letter row, left to right.
    Q,
    W,
    E,
    R,
    T,
    Y,
    U,
    I,
    O,
    P,
    LeftBracket,
    RightBracket,
    // The home row.
    A,
    S,
    D,
    F,
    G,
    H,
    J,
    K,
    L,
    Semicolon,
    Apostrophe,
    Backslash,
    // The bottom row.
    Z,
    X,
    C,
    V,
    B,
    N,
    M,
    Comma,
    Period,
    Slash,
    Tab,
    Space,
    Enter,
    Up,
    Down,
    Left,
    Right
};

struct KeyPress {
    Key key = Key::Unknown;
    bool shift = false;
    bool repeat = false;  // sent again by a key held down
};

struct RawInput {
    std::vector<RawPointer> pointer;  // every finger and the left mouse button, in arrival order
    bool quit = false;                // the window was closed
    bool back = false;                // Escape or the Android back key
    std::vector<KeyPress> keys;       // other keys pressed, in arrival order
    // Where the mouse rests with no button down (desktop only: a touch has no hover), and whether
    // it has left the window since.
    std::optional<Vec2> hover;
    bool hoverLeft = false;
    void clear() { *this = RawInput{}; }
};

}  // namespace platform
