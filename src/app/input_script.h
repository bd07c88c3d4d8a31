#pragma once
// Timed pointer actions for test runs: "T down|move|up|tap [P] X Y", T in seconds, P the pointer
// (a finger, 0 to 9; 0 when left out), X and Y in canvas units from the canvas's lower-left
// corner; "T hover X Y" is the mouse resting there with no button down; "T back" presses Escape;
// "T key NAME" presses a key by its place on the keyboard ("q", "[", "tab", "shift+tab", "space",
// "enter", "up"; see keyNames()), and "T key NAME repeat" is the repeat a held key sends.
// Blank lines and lines starting with '#' are skipped.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/ui/raw_input.h"

namespace echoband {

struct ScriptAction {
    enum class Kind { Down, Move, Up, Tap, Hover, Back, Key };
    double time = 0;
    Kind kind = Kind::Tap;
    platform::Vec2 canvas;
    int pointer = 0;
    platform::KeyPress key;
};

// A key's script name ("q", "semicolon" or ";", "tab"), or Key::Unknown.
platform::Key keyByName(const std::string& name);
// The names a script may use, for messages.
std::string keyNames();

// Reads a script; a malformed line gives nullopt and *error names its line number.
std::optional<std::vector<ScriptAction>> parseScript(const std::string& text, std::string* error);
std::optional<std::vector<ScriptAction>> loadScript(const std::string& path, std::string* error);

}  // namespace echoband
