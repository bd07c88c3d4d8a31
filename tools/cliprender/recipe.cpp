/*
 * Reads recipe text line by line and appends one clip to *out for each line that describes one.
 * The loudness in force is carried from line to line and copied into each clip, so the order of
 * lines matters. Fields pass through small checkers that accept a word only when the whole of it
 * is valid. The first bad line ends the parse, and clips appended before it stay in *out.
 */
#include "recipe.h"

#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

namespace cliprender {
namespace {

constexpr double kMaxSeconds = 10.0;

// from_chars takes no leading space or '+', and an empty string fails. Comparing ptr with the end
// refuses a valid start with a tail, such as "12x".
bool toInt(const std::string& s, int lo, int hi, int* value) {
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, *value);
    return ec == std::errc() && ptr == end && *value >= lo && *value <= hi;
}

bool toNumber(const std::string& s, double* value) {
    // from_chars for double is not in every standard library yet; istringstream is exact enough.
    std::istringstream in(s);
    in >> *value;
    // The stream is tested before peek, because peek on a stream already at its end sets the fail
    // bit. "1.5" passes; "1.5s" stops at the 's' and is refused.
    return in && in.peek() == std::char_traits<char>::eof() && std::isfinite(*value);
}

bool validName(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    for (const char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-'))
            return false;
    return true;
}

}  // namespace

bool parseRecipe(const std::string& text, const std::string& source, std::vector<ClipRecipe>* out,
                 std::string* error) {
    std::istringstream lines(text);
    std::string line;
    std::set<std::string> names;
    int number = 0;
    double loudness = kDefaultLoudness;
    while (std::getline(lines, line)) {
        ++number;
        // Always returns false, so a caller can report and leave in one statement; error may be
        // null.
        auto fail = [&](const std::string& why) {
            if (error) *error = source + ":" + std::to_string(number) + ": " + why;
            return false;
        };
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string w; words >> w;) fields.push_back(w);
        if (fields.empty()) continue;
        if (fields[0] == "@loudness") {
            if (fields.size() != 2 || !toNumber(fields[1], &loudness) || loudness < -60 ||
                loudness > 0)
                return fail("expected '@loudness LUFS' with a level from -60 to 0");
            continue;
        }
        if (fields[0][0] == '@') return fail("unknown setting '" + fields[0] + "'");
        if (fields.size() != 5 && fields.size() != 6)
            return fail("expected 'name program notes velocity seconds [stagger]', got " +
                        std::to_string(fields.size()) + " fields");

        ClipRecipe clip;
        clip.line = number;
        clip.loudness = loudness;
        clip.name = fields[0];
        if (!validName(clip.name))
            return fail("clip name '" + clip.name + "' may hold only letters, digits, '_' and '-'");
        if (!names.insert(clip.name).second) return fail("clip '" + clip.name + "' comes twice");
        if (!toInt(fields[1], 0, 127, &clip.program))
            return fail("program '" + fields[1] + "' is not a number from 0 to 127");
        std::istringstream notes(fields[2]);
        for (std::string n; std::getline(notes, n, ',');) {
            int note = 0;
            if (!toInt(n, 0, 127, &note))
                return fail("note '" + n + "' is not a MIDI note from 0 to 127");
            clip.notes.push_back(note);
        }
        // getline yields no empty item after a final comma, so "60," would pass as one note
        // without this test. The empty item in "60,,64" is already refused by toInt.
        if (clip.notes.empty() || fields[2].back() == ',')
            return fail("notes '" + fields[2] + "' must be MIDI notes separated by commas");
        if (!toInt(fields[3], 1, 127, &clip.velocity))
            return fail("velocity '" + fields[3] + "' is not a number from 1 to 127");
        if (!toNumber(fields[4], &clip.seconds) || clip.seconds <= 0 || clip.seconds > kMaxSeconds)
            return fail("length '" + fields[4] + "' is not a number of seconds above 0 and up to " +
                        std::to_string(static_cast<int>(kMaxSeconds)));
        if (fields.size() == 6 && (!toNumber(fields[5], &clip.stagger) || clip.stagger < 0))
            return fail("stagger '" + fields[5] + "' is not a number of seconds from 0");
        // Three notes 0.5 s apart start at 0, 0.5 and 1.0, so a 1.0 s clip is refused and a 1.5 s
        // clip passes. The size is at least 1 here, so the subtraction cannot wrap.
        if (clip.stagger * static_cast<double>(clip.notes.size() - 1) >= clip.seconds)
            return fail("the last note would start after the clip's end");
        out->push_back(std::move(clip));
    }
    if (out->empty()) {
        if (error) *error = source + ": no clips";
        return false;
    }
    return true;
}

}  // namespace cliprender
