#include "engine/core/svg_check.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

bool nameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
           c == ':';
}

// The numbers of an attribute value: a token starting where no name, colour (#rgb) or other
// number runs on. Returns the first the rasteriser cannot hold in a float, and counts them all.
std::string oversizedNumber(const std::string& value, size_t* count) {
    const char* s = value.c_str();
    for (size_t i = 0; i < value.size();) {
        const char c = value[i];
        const bool starts = std::isdigit(static_cast<unsigned char>(c)) || c == '.' ||
                            ((c == '-' || c == '+') && i + 1 < value.size() &&
                             (std::isdigit(static_cast<unsigned char>(value[i + 1])) ||
                              value[i + 1] == '.'));
        const char before = i > 0 ? value[i - 1] : ' ';
        const bool word = std::isalpha(static_cast<unsigned char>(c)) && i + 1 < value.size() &&
                          std::isalpha(static_cast<unsigned char>(value[i + 1]));
        if (c == '#' || word) {
            // A colour or a word (url, rgb, translate): its digits are not numbers. A single
            // letter is a path command, and the number after it is one.
            ++i;
            while (i < value.size() && (std::isalnum(static_cast<unsigned char>(value[i])) ||
                                        value[i] == '_' || value[i] == '-'))
                ++i;
            continue;
        }
        if (!starts || std::isdigit(static_cast<unsigned char>(before)) || before == '.') {
            ++i;
            continue;
        }
        char* end = nullptr;
        const double v = std::strtod(s + i, &end);
        if (end == s + i) {
            ++i;
            continue;
        }
        ++*count;
        if (!(std::fabs(v) <= FLT_MAX)) return std::string(s + i, static_cast<const char*>(end));
        i = static_cast<size_t>(end - s);
    }
    return {};
}

// A length as the rasteriser reads the root's width or height: the number, its unit ignored; a
// percentage is of nothing there, so 0; absent, 0.
double rootLength(const std::string& value) {
    const char* s = value.c_str();
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    if (end == s) return 0;
    while (*end == ' ') ++end;
    return *end == '%' ? 0 : v;
}

// The rasteriser's picture size along one side: the root's own length, or where that is 0 the
// viewBox's; what it would otherwise guess from the shapes' bounds is 0 for empty art, and then
// SDL2_image 2.6 refuses the file without freeing what it parsed. So the size must be stated.
double statedSide(const std::string& length, const std::string& viewBox, int side) {
    double v = rootLength(length);
    if (v != 0) return v;
    double box[4] = {0, 0, 0, 0};
    const char* s = viewBox.c_str();
    for (double& b : box) {
        while (*s == ' ' || *s == ',' || *s == '\t' || *s == '\n' || *s == '\r') ++s;
        char* end = nullptr;
        b = std::strtod(s, &end);
        if (end == s) return 0;
        s = end;
    }
    return box[2 + side];
}

}  // namespace

std::string svgProblem(const std::string& text) {
    if (text.size() > kMaxSvgBytes)
        return "the file has " + std::to_string(text.size()) + " bytes, more than the " +
               std::to_string(kMaxSvgBytes) + " bytes art may have";
    size_t numbers = 0;
    std::vector<std::string> open;
    std::string rootWidth, rootHeight, rootViewBox;
    bool sawRoot = false;
    size_t i = 0;
    const size_t n = text.size();
    auto line = [&](size_t at) {
        int l = 1;
        for (size_t k = 0; k < at && k < n; ++k) l += text[k] == '\n';
        return " (line " + std::to_string(l) + ")";
    };
    // Skips to just past `end`; false when the text ends first.
    auto skipPast = [&](const char* end) {
        size_t f = text.find(end, i);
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
        const bool rootTag = !closing && open.empty() && !sawRoot && name == "svg";
        // Attributes: skip to the tag's end, stepping over quoted values.
        bool selfClosing = false;
        for (;;) {
            if (i >= n) return "the tag <" + name + "> is cut off" + line(start);
            char c = text[i];
            if (c == '"' || c == '\'') {
                size_t q = text.find(c, i + 1);
                if (q == std::string::npos)
                    return "an attribute value of <" + name + "> is not closed" + line(start);
                // The attribute's name, before the '=': an id or a link holds no numbers.
                size_t nameEnd = i;
                while (nameEnd > start && (text[nameEnd - 1] == '=' ||
                                           std::isspace(static_cast<unsigned char>(text[nameEnd - 1]))))
                    --nameEnd;
                size_t nameBegin = nameEnd;
                while (nameBegin > start && nameChar(text[nameBegin - 1])) --nameBegin;
                const std::string attribute = text.substr(nameBegin, nameEnd - nameBegin);
                const bool named = attribute == "id" || attribute.ends_with("href") ||
                                   attribute == "class";
                const std::string big =
                    named ? std::string() : oversizedNumber(text.substr(i + 1, q - i - 1), &numbers);
                if (!big.empty())
                    return "the number " + big + " in <" + name +
                           "> is beyond what the rasteriser can take" + line(start);
                if (rootTag) {
                    const std::string value = text.substr(i + 1, q - i - 1);
                    if (attribute == "width") rootWidth = value;
                    if (attribute == "height") rootHeight = value;
                    if (attribute == "viewBox") rootViewBox = value;
                }
                if (numbers > kMaxSvgNumbers)
                    return "more than " + std::to_string(kMaxSvgNumbers) +
                           " numbers: too complex to rasterise in time" + line(start);
                i = q + 1;
            } else if (c == '<') {
                return "the tag <" + name + "> is not closed" + line(start);
            } else if (c == '>') {
                selfClosing = i > 0 && text[i - 1] == '/';
                ++i;
                break;
            } else {
                ++i;
            }
        }
        if (closing) {
            if (open.empty() || open.back() != name)
                return "</" + name + "> closes " +
                       (open.empty() ? std::string("nothing") : "<" + open.back() + ">") +
                       line(start);
            open.pop_back();
            continue;
        }
        if (open.empty()) {
            if (sawRoot) return "a second root element <" + name + ">" + line(start);
            if (name != "svg") return "the root element is <" + name + ">, not <svg>";
            sawRoot = true;
        }
        if (!selfClosing) open.push_back(name);
    }
    if (!sawRoot) return "no <svg> element";
    if (!open.empty()) return "the file ends inside <" + open.back() + ">: it is cut short";
    if (!(statedSide(rootWidth, rootViewBox, 0) > 0) || !(statedSide(rootHeight, rootViewBox, 1) > 0))
        return "the <svg> element gives no size of its own (a positive width and height, or a "
               "viewBox): the rasteriser would take it as 0 and draw nothing";
    return {};
}

}  // namespace platform
