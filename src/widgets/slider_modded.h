#pragma once
// A block slider: a bar of blocks that lights from its first block up to the finger, in one colour
// that runs from red (one block) to green (all blocks); the rest stay black.
#include <vector>

#include "engine/ui/ui.h"
#include "widgets/palette.h"

namespace Assets::Scripts::Utils {

enum class SliderType { Horizontal = 0, Vertical = 1 };

class SliderModded : public platform::Component {
public:
    SliderType Type = SliderType::Horizontal;  // set by the holder before the slider starts
    int NumberOfBlockes = 2;                   // N; set by the holder before the slider starts
    // Block templates: 0 the horizontal end block, 1 the vertical end block, 2 the middle block.
    std::vector<platform::Ref<platform::SceneObject>> BlocksSprites;

    platform::Ref<platform::SceneObject> _myTransform;
    // End block, middle blocks, end block, in the order created.
    std::vector<platform::Ref<platform::SceneObject>> _blocks;
    platform::Vec2 _screenSize;
    bool _dragging = false;
    int _pointer = 0;  // the finger that pressed it, which it follows
    int _lit = 0;      // blocks lit now, so that a new palette can light them again

    static constexpr int BlockSize = 30;

    void onStart() override;
    void onFrame() override;
    // Down and up drive the finger; drags are taken too, so a scrolling row does not move away
    // under a finger that is filling the slider.
    unsigned pointerEvents() const override {
        return platform::kPointerDown | platform::kPointerUp | platform::kBeginDrag |
               platform::kDrag | platform::kEndDrag;
    }
    void onPointer(const platform::PointerEvent& e) override;

    // The colour of every lit block when n of b blocks are lit.
    static platform::Color FillColor(const Palette& palette, int n, int b);
    // Lights blocks 0 .. n - 1 in the fill colour and blacks out the rest.
    void ShowFill(int n);
    // The number of lit blocks for a finger at fraction f of the slider's length.
    static int LitBlocks(float f, int numberOfBlocks);

    static void describe(auto& d) {
        d.name("SliderModded");
        d.template enumeration<SliderType>({{"Horizontal", 0}, {"Vertical", 1}});
        ECHO_FIELD(d, Type);
        ECHO_FIELD(d, NumberOfBlockes);
        ECHO_FIELD(d, BlocksSprites);
        ECHO_STATE(d, _myTransform);
        ECHO_STATE(d, _blocks);
        ECHO_STATE(d, _screenSize);
        ECHO_STATE(d, _dragging);
        ECHO_STATE(d, _pointer);
        ECHO_STATE(d, _lit);
    }

private:
    void CreateBlocks();
};

}  // namespace Assets::Scripts::Utils
