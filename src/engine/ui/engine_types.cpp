// The engine's list of component types.
#include "engine/ui/animation.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/ui.h"

namespace platform {

// Numbers run row by row, three to a row, the order in which alignX and alignY in layout.cpp read
// an Alignment's value: LowerCenter, 7, is column 7 % 3 = 1 and row 7 / 3 = 2.
void registerEngineComponents() {
    registerEnum<Alignment>({{"UpperLeft", 0},
                             {"UpperCenter", 1},
                             {"UpperRight", 2},
                             {"MiddleLeft", 3},
                             {"MiddleCenter", 4},
                             {"MiddleRight", 5},
                             {"LowerLeft", 6},
                             {"LowerCenter", 7},
                             {"LowerRight", 8}});
    registerTypes<Canvas, Image, Text, GroupFade, Clip, Button, AudioPlayer, PointerHook, SceneLink,
                  LayoutGroup, LayoutElement, SizeFitter, ScrollView, AnimationController>();
}

}  // namespace platform
