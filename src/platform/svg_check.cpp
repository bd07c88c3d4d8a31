/*
 * Checks in one pass whether a text has the tag structure of a whole SVG file, and describes the
 * first problem it meets. A stack holds the names of the elements still open: an opening tag adds
 * to it, a closing tag must match its top, and it must be empty at the end. Attributes and
 * entities are not checked.
 */
#include "platform/svg_check.h"

#include <cctype>
#include <vector>

namespace platform {

namespace {

bool nameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
           c == ':';
}

}  // namespace

// An empty result means that no problem was found.
std::string svgProblem(const std::string& text) {
    std::vector<std::string> open;
    bool sawRoot = false;
    size_t i = 0;
    const size_t n = text.size();
    auto line = [&](size_t at) {
        // Counts from the start of the text, but only when a problem is being reported.
        int l = 1;
        for (size_t k = 0; k < at && k < n; ++k) l += text[k] == '\n';
        return " (line " + std::to_string(l) + ")";
    };
    // Skips to just past `end`; false when the text ends first.
    auto skipPast = [&](const char* end) {
        size_t f = text.find(end, i);
        // i stays where it was, and the caller reports the place where the section began.
        if (f == std::string::npos) return false;
        i = f + std::char_traits<char>::length(end);
        return true;
    };
    while (i < n) {
        if (text[i] != '<') {
            if (open.empty() && !std::isspace(static_cast<unsigned char>(text[i])))
                return "text outside the root element" + line(i);
            ++i;
            continue;
        }
        const size_t start = i;
        if (text.compare(i, 4, "<!--") == 0) {
            if (!skipPast("-->")) return "a comment is not closed" + line(start);
            continue;
        }
        if (text.compare(i, 9, "<![CDATA[") == 0) {
            if (!skipPast("]]>")) return "a CDATA section is not closed" + line(start);
            continue;
        }
        if (text.compare(i, 2, "<?") == 0) {
            if (!skipPast("?>")) return "a processing instruction is not closed" + line(start);
            continue;
        }
        // Must follow the comment and CDATA tests: those begin with the same two characters and
        // may hold a '>' inside.
        if (text.compare(i, 2, "<!") == 0) {
            if (!skipPast(">")) return "a declaration is not closed" + line(start);
            continue;
        }
        const bool closing = i + 1 < n && text[i + 1] == '/';
        i += closing ? 2 : 1;
        size_t nameStart = i;
        while (i < n && nameChar(text[i])) ++i;
        std::string name = text.substr(nameStart, i - nameStart);
        if (name.empty()) return "a tag without a name" + line(start);
        // Attributes: skip to the tag's end, stepping over quoted values.
        bool selfClosing = false;
        for (;;) {
            if (i >= n) return "the tag <" + name + "> is cut off" + line(start);
            char c = text[i];
            if (c == '"' || c == '\'') {
                // A quoted value may itself contain '>' or '<', so it is jumped over whole.
                size_t q = text.find(c, i + 1);
                if (q == std::string::npos)
                    return "an attribute value of <" + name + "> is not closed" + line(start);
                i = q + 1;
            } else if (c == '<') {
                return "the tag <" + name + "> is not closed" + line(start);
            } else if (c == '>') {
                // In <a href="/"> the character before '>' is the quote, so a slash ending a value
                // does not count.
                selfClosing = i > 0 && text[i - 1] == '/';
                ++i;
                break;
            } else {
                ++i;
            }
        }
        if (closing) {
            // In <svg><g></svg> the top is g when </svg> comes, and that is reported.
            if (open.empty() || open.back() != name)
                return "</" + name + "> closes " +
                       (open.empty() ? std::string("nothing") : "<" + open.back() + ">") +
                       line(start);
            open.pop_back();
            continue;
        }
        // The stack is empty again after the root closes, so sawRoot tells a second root from the
        // first.
        if (open.empty()) {
            if (sawRoot) return "a second root element <" + name + ">" + line(start);
            if (name != "svg") return "the root element is <" + name + ">, not <svg>";
            sawRoot = true;
        }
        // A self-closing <svg/> counts as the root but leaves nothing open.
        if (!selfClosing) open.push_back(name);
    }
    if (!sawRoot) return "no <svg> element";
    if (!open.empty()) return "the file ends inside <" + open.back() + ">: it is cut short";
    return {};
}

}  // namespace platform
