#include "widgets/sliders_holder.h"

#include "engine/ui/layout.h"

namespace Assets::Scripts::InGameMechanics {

using namespace platform;
using Utils::SliderModded;
using Utils::SliderType;

void SlidersHolder::onStart() {
    Runtime& rt = runtime();
    SceneObject& prefab = *SliderPrefab;
    for (int i = 0; i < SlidersCount; ++i) {
        SceneObject& copy = rt.instantiate(prefab);
        SliderModded& slider = copy.component<SliderModded>();
        slider.Type = Type;
        int N = Hardness + 1;
        if (Randomized) N = random().range(2, Hardness + 1);
        slider.NumberOfBlockes = N;
        // Under the holder the copy keeps its own local placement: keeping the world placement of a
        // root copy would scale it by the inverse of the canvas scale, so sliders would change size
        // with the window.
        copy.setParent(&object(), false);
    }
    LayoutGroup& group = object().addComponent<LayoutGroup>();
    // Vertical sliders stand side by side; horizontal ones are stacked.
    group.vertical = Type == SliderType::Horizontal;
    group.childAlignment =
        Type == SliderType::Vertical ? Alignment::LowerCenter : Alignment::MiddleLeft;
    group.spacing = 30;
    group.controlChildWidth = group.controlChildHeight = false;
    group.forceExpandWidth = group.forceExpandHeight = false;
    SizeFitter& fitter = object().addComponent<SizeFitter>();
    fitter.fitWidth = fitter.fitHeight = true;
}

}  // namespace Assets::Scripts::InGameMechanics
