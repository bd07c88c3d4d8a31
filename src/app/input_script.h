#pragma once
// Timed pointer actions for test runs: "T down|move|up|tap|hover X Y", T in seconds, X and Y in
// canvas units from the canvas's lower-left corner; "T back" presses Escape. A hover is the mouse
// resting there with no button down. Blank lines and lines starting with '#' are skipped.
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace echoband {

struct ScriptAction {
    enum class Kind { Down, Move, Up, Tap, Hover, Back };
    double time = 0;
    Kind kind = Kind::Tap;
    platform::Vec2 canvas;
};

// Reads a script; a malformed line gives nullopt and *error names its line number.
std::optional<std::vector<ScriptAction>> parseScript(const std::string& text, std::string* error);
std::optional<std::vector<ScriptAction>> loadScript(const std::string& path, std::string* error);

}  // namespace echoband
