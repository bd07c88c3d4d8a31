#pragma once
// A well-formedness check of SVG art: the rasteriser draws whatever part of a cut or broken file
// it understands without a word, so art is checked when a scene names it.
#include <cstddef>
#include <string>

namespace platform {

// Art larger or more detailed than this takes the rasteriser seconds and freezes the frame (a path
// of 2,500 segments takes 0.1 s, one of 10,000 four seconds); the shipped art has at most about
// 1,600 numbers in a file of 15 KB.
constexpr size_t kMaxSvgBytes = 1 << 20;
constexpr size_t kMaxSvgNumbers = 5000;

// Empty when text is one complete XML document whose root element is <svg> with a size of its own
// (positive width and height, or a viewBox: the rasteriser takes art without one as empty), no
// attribute holds a number beyond a float's range (the rasteriser crashes on one) and it is within
// the bounds above; otherwise what is wrong and the line where it was found.
std::string svgProblem(const std::string& text);

}  // namespace platform
