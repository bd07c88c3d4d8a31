#pragma once
// What is on screen, for scripts and tests: every active object with a button or a text, each
// block slider and each instrument's case, in scene order, with its rectangle in the canvas units that input
// scripts use.
#include <string>

namespace platform {
class Runtime;
}

namespace echoband {

// The dump as a JSON array (one entry per object; see writeUiDump).
std::string uiDumpJson(platform::Runtime& rt);
// Writes the dump to file; false with *error set when it cannot be written.
bool writeUiDump(platform::Runtime& rt, const std::string& file, std::string* error);

}  // namespace echoband
