/*
 * Turns the text of a test script into a time-ordered list of actions that the frame loop can
 * replay. loadScript reads the file and hands its text to parseScript, which takes it line by line
 * and sorts the result. Key lines go through parseKey to the name table, which also supplies the
 * names listed in error messages. The first malformed line ends the parse with nullopt and a
 * message, so a caller gets the whole script or nothing.
 */
#include "app/input_script.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/storage/files.h"
#include "engine/ui/raw_input.h"

namespace echoband {

namespace {
// 16 << 20 is 16 * 1,048,576 = 16,777,216 bytes, the limit loadScript passes to readFile.
constexpr size_t kMaxScriptBytes = 16 << 20;

using platform::Key;
struct KeyName {
    // Must be lower case, since parseKey lowers what the script says before comparing.
    const char* name;
    // An empty alias means the key has one name only.
    const char* alias;
    Key key;
};
constexpr KeyName kKeyNames[] = {
    {"q", "", Key::Q},
    {"w", "", Key::W},
    {"e", "", Key::E},
    {"r", "", Key::R},
    {"t", "", Key::T},
    {"y", "", Key::Y},
    {"u", "", Key::U},
    {"i", "", Key::I},
    {"o", "", Key::O},
    {"p", "", Key::P},
    {"[", "leftbracket", Key::LeftBracket},
    {"]", "rightbracket", Key::RightBracket},
    {"a", "", Key::A},
    {"s", "", Key::S},
    {"d", "", Key::D},
    {"f", "", Key::F},
    {"g", "", Key::G},
    {"h", "", Key::H},
    {"j", "", Key::J},
    {"k", "", Key::K},
    {"l", "", Key::L},
    {";", "semicolon", Key::Semicolon},
    {"'", "apostrophe", Key::Apostrophe},
    {"\\", "backslash", Key::Backslash},
    {"z", "", Key::Z},
    {"x", "", Key::X},
    {"c", "", Key::C},
    {"v", "", Key::V},
    {"b", "", Key::B},
    {"n", "", Key::N},
    {"m", "", Key::M},
    {",", "comma", Key::Comma},
    {".", "period", Key::Period},
    {"/", "slash", Key::Slash},
    {"tab", "", Key::Tab},
    {"space", "", Key::Space},
    {"enter", "", Key::Enter},
    {"up", "", Key::Up},
    {"down", "", Key::Down},
    {"left", "", Key::Left},
    {"right", "", Key::Right},
};

// "shift+tab" and the like: the key with the shift held.
bool parseKey(std::string name, platform::KeyPress* out) {
    // The lambda takes unsigned char because std::tolower is undefined for negative char values.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // "Shift+Tab" arrives here as "shift+tab": shift is set, the six characters of the prefix go,
    // and "tab" is looked up.
    out->shift = name.rfind("shift+", 0) == 0;
    if (out->shift) name.erase(0, 6);
    out->key = keyByName(name);
    return out->key != Key::Unknown;
}

}  // namespace

platform::Key keyByName(const std::string& name) {
    // Empty aliases are skipped in the comparison; otherwise an empty name would match the first
    // entry, Q.
    for (const KeyName& k : kKeyNames)
        if (name == k.name || (*k.alias && name == k.alias)) return k.key;
    return Key::Unknown;
}

std::string keyNames() {
    std::string out;
    for (const KeyName& k : kKeyNames) out += std::string(out.empty() ? "" : " ") + k.name;
    return out;
}

std::optional<std::vector<ScriptAction>> parseScript(const std::string& text, std::string* error) {
    std::vector<ScriptAction> out;
    std::istringstream in(text);
    std::string line;
    // Skipped lines still advance n, so messages give the line's place in the file.
    for (int n = 1; std::getline(in, line); ++n) {
        // With "\r\n" endings a blank line still holds "\r", which has to count as blank.
        auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream ls(line);
        ScriptAction a;
        std::string kind, extra;
        const bool read = static_cast<bool>(ls >> a.time >> kind);
        if (read && kind == "key") {
            std::string name, more;
            ls >> name;
            const bool named = parseKey(name, &a.key);
            // Any other word here leaves repeat false and more non-empty, which the next test
            // rejects.
            if (ls >> more) a.key.repeat = more == "repeat";
            if (!named || (!more.empty() && !a.key.repeat) || (ls >> extra) ||
                !std::isfinite(a.time) || a.time < 0) {
                *error = "line " + std::to_string(n) +
                         ": expected \"T key NAME\" or \"T key NAME repeat\" with NAME one of " +
                         keyNames() + " (\"shift+\" before it holds the shift), got \"" + line +
                         "\"";
                return std::nullopt;
            }
            a.kind = ScriptAction::Kind::Key;
            out.push_back(a);
            continue;
        }
        // An unknown action counts as placed: "1 jump 5 6" reaches the unknown-action message,
        // while "1 jump" gets the format one.
        const bool placed = kind != "back";
        // A pressing action may name its finger before the point: "T down 2 X Y".
        std::vector<double> numbers;
        // Stops at three numbers, so a fourth is left for the extra check to reject.
        for (double v; numbers.size() < 3 && ls >> v;) numbers.push_back(v);
        const bool fingered = numbers.size() == 3 && kind != "hover";
        const double finger = fingered ? numbers[0] : 0;
        if (fingered) numbers.erase(numbers.begin());
        a.pointer = static_cast<int>(finger);
        if (numbers.size() == 2)
            a.canvas = {static_cast<float>(numbers[0]), static_cast<float>(numbers[1])};
        // A short line ends the number loop with a failed read; without clearing that state, the
        // read of extra would fail too and let trailing words through.
        ls.clear();
        // The floor comparison refuses a fractional pointer: 2.5 differs from 2.
        if (!read || numbers.size() != (placed ? 2u : 0u) || (ls >> extra) ||
            !(finger >= 0 && finger < platform::kMaxPointers && finger == std::floor(finger)) ||
            !std::isfinite(a.time) || a.time < 0 || !std::isfinite(a.canvas.x) ||
            !std::isfinite(a.canvas.y)) {
            *error = "line " + std::to_string(n) +
                     ": expected \"T down|move|up|tap [P] X Y\" (P a pointer, 0 to 9), "
                     "\"T hover X Y\", \"T back\" or \"T key NAME\", got \"" +
                     line + "\"";
            return std::nullopt;
        }
        if (kind == "down")
            a.kind = ScriptAction::Kind::Down;
        else if (kind == "move")
            a.kind = ScriptAction::Kind::Move;
        else if (kind == "up")
            a.kind = ScriptAction::Kind::Up;
        else if (kind == "tap")
            a.kind = ScriptAction::Kind::Tap;
        else if (kind == "hover")
            a.kind = ScriptAction::Kind::Hover;
        else if (kind == "back")
            a.kind = ScriptAction::Kind::Back;
        else {
            *error = "line " + std::to_string(n) + ": unknown action \"" + kind +
                     "\" (down, move, up, tap, hover, back or key)";
            return std::nullopt;
        }
        out.push_back(a);
    }
    // Stable, so actions with equal times keep their file order, such as a down and up both at
    // 1.5. feedScript stops at the first action not yet due, so it relies on this order.
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.time < b.time; });
    return out;
}

std::optional<std::vector<ScriptAction>> loadScript(const std::string& path, std::string* error) {
    // A directory opens as a stream that reads nothing, which would pass for an empty script.
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined gives false and goes
    // on to readFile.
    if (std::filesystem::is_directory(path, ec)) {
        *error = "cannot open " + path + ": it is a directory";
        return std::nullopt;
    }
    // Bounded, so that a device without end (/dev/zero) is refused instead of filling memory.
    auto bytes = platform::readFile(path, kMaxScriptBytes, error, false);
    if (!bytes) return std::nullopt;
    const std::string text(bytes->begin(), bytes->end());
    auto r = parseScript(text, error);
    if (!r) *error = path + ": " + *error;
    return r;
}

}  // namespace echoband
