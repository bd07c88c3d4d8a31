#pragma once
// Layout groups, layout elements and size fitters, and the layout pass that runs after the
// frame's hooks and before drawing.
#include <memory>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"

namespace platform {

// Places its active children in a row (horizontal) or a column (vertical). A disabled group
// leaves its children where they are.
class LayoutGroup final : public Component {
public:
    bool vertical = false;
    float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    float spacing = 0;
    Alignment childAlignment = Alignment::UpperLeft;
    bool controlChildWidth = false;
    bool controlChildHeight = false;
    bool forceExpandWidth = false;
    bool forceExpandHeight = false;

    // Padding plus the children's preferred sizes and the spacing between them.
    Vec2 preferredSize() const;
    void arrange();

    static void describe(auto& d) {
        d.name("LayoutGroup");
        ECHO_FIELD(d, vertical);
        ECHO_FIELD(d, paddingLeft);
        ECHO_FIELD(d, paddingRight);
        ECHO_FIELD(d, paddingTop);
        ECHO_FIELD(d, paddingBottom);
        ECHO_FIELD(d, spacing);
        ECHO_FIELD(d, childAlignment);
        ECHO_FIELD(d, controlChildWidth);
        ECHO_FIELD(d, controlChildHeight);
        ECHO_FIELD(d, forceExpandWidth);
        ECHO_FIELD(d, forceExpandHeight);
        ECHO_STATE(d, kids_);
        ECHO_STATE(d, mainSize_);
        ECHO_STATE(d, crossSize_);
        ECHO_STATE(d, slot_);
    }

private:
    // Scratch space of arrange(), kept so a layout pass does not allocate.
    std::vector<SceneObject*> kids_;
    std::vector<float> mainSize_, crossSize_, slot_;
};

// Overrides what a layout group reads of an object; negative values mean "not set".
class LayoutElement final : public Component {
public:
    float preferredWidth = -1;
    float preferredHeight = -1;
    bool ignoreLayout = false;

    static void describe(auto& d) {
        d.name("LayoutElement");
        ECHO_FIELD(d, preferredWidth);
        ECHO_FIELD(d, preferredHeight);
        ECHO_FIELD(d, ignoreLayout);
    }
};

// Sets its rectangle's size to the preferred size of its content on the chosen axes.
class SizeFitter final : public Component {
public:
    bool fitWidth = false;
    bool fitHeight = false;
    void fit();

    static void describe(auto& d) {
        d.name("SizeFitter");
        ECHO_FIELD(d, fitWidth);
        ECHO_FIELD(d, fitHeight);
    }
};

// What a layout group takes as an object's preferred size.
Vec2 preferredSizeOf(const SceneObject& obj);
bool takesPartInLayout(const SceneObject& obj);

// Fits canvases to the screen, then runs fitters (children first) and groups (parents first) in
// every tree; the runtime calls it with its root objects once a frame and after a scene load.
void layoutAll(const std::vector<std::unique_ptr<SceneObject>>& roots, Vec2 screenPixels);

}  // namespace platform
