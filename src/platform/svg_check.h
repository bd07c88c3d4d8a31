#pragma once
// A well-formedness check of SVG art: the rasteriser draws whatever part of a cut or broken file
// it understands without a word, so art is checked when a scene names it.
#include <string>

namespace platform {

// Empty when text is one complete XML document whose root element is <svg>; otherwise what is
// wrong and the line where it was found.
std::string svgProblem(const std::string& text);

}  // namespace platform
