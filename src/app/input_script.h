#pragma once
// Timed pointer actions for test runs: "T down|move|up|tap X Y", T in seconds, X and Y in canvas
// units from the canvas's lower-left corner. Blank lines and lines starting with '#' are skipped.
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace echoband {

struct ScriptAction {
    enum class Kind { Down, Move, Up, Tap };
    double time = 0;
    Kind kind = Kind::Tap;
    platform::Vec2 canvas;
};

// Reads a script; a malformed line gives nullopt and *error names its line number.
std::optional<std::vector<ScriptAction>> parseScript(const std::string& text, std::string* error);
std::optional<std::vector<ScriptAction>> loadScript(const std::string& path, std::string* error);

}  // namespace echoband
