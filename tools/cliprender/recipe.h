#pragma once
// The clip recipe: one sound clip per line, "name program notes velocity seconds [stagger]", where
// notes is one MIDI note or several separated by commas; "#" starts a comment. A line
// "@loudness LUFS" sets the integrated loudness of the clips below it.
#include <string>
#include <vector>

namespace cliprender {

constexpr double kDefaultLoudness = -18.0;

struct ClipRecipe {
    std::string name;        // also the file name: letters, digits, '_' and '-' only
    int program = 0;         // General MIDI program, counted from 0
    std::vector<int> notes;  // MIDI notes, started in this order
    int velocity = 100;
    double seconds = 1.0;                // the clip's whole length, release included
    double stagger = 0.0;                // seconds between the starts of successive notes
    double loudness = kDefaultLoudness;  // integrated loudness to scale the clip to, in LUFS
    int line = 0;                        // where it was read, for messages
};

// Parses recipe text; on a fault returns false and sets *error to "source:line: what is wrong".
bool parseRecipe(const std::string& text, const std::string& source, std::vector<ClipRecipe>* out,
                 std::string* error);

}  // namespace cliprender
