#include "widgets/rim_animation.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/animation.h"
#include "engine/ui/layout.h"

namespace Assets::Scripts::Utils {

using namespace platform;

namespace {
void reverseChildren(SceneObject& group) {
    for (int i = 0; i < group.childCount(); ++i) group.childAt(i)->moveFirst();
}
}  // namespace

void RimAnimation::onStart() {
    _myTransform = &object();
    SceneObject& rim = object();
    SceneObject& down = rim.child("do");
    SceneObject& left = rim.child("le");
    LayoutGroup& downGroup = down.component<LayoutGroup>();
    LayoutGroup& leftGroup = left.component<LayoutGroup>();
    // A rim copied in this frame has not been through a layout pass yet: lay its lights out
    // once, so switching the groups off keeps them where the groups put them.
    downGroup.arrange();
    leftGroup.arrange();
    downGroup.setEnabled(false);
    leftGroup.setEnabled(false);
    reverseChildren(down);
    reverseChildren(left);

    size_t L = 0;
    for (auto& group : rim.children()) L += group->children().size();
    // Filled apart and kept only when every light is there, so a broken rim animates nothing.
    std::vector<Ref<Image>> lights(L);
    size_t k = 0;
    for (auto& group : rim.children())
        for (auto& light : group->children()) lights[L - 1 - k++] = &light->component<Image>();
    _blibs = std::move(lights);
}

void RimAnimation::onFrame() {
    if (_blibs.empty()) return;
    const float L = static_cast<float>(_blibs.size());
    const float x = _iter + 9 * frameTime();
    _iter = x - std::floor(x / L) * L;
    for (size_t i = 0; i < _blibs.size(); ++i) {
        Image* light = _blibs[i].get();
        if (!light) continue;
        // With motion reduced the rim stays lit half-way instead of running round.
        const float wave =
            reducedMotion() ? 0.5f
                            : std::clamp(std::sin(0.2f * static_cast<float>(i) + _iter), 0.f, 1.f);
        const float v = 0.5f + 0.5f * wave;
        light->color = {0, v, 0, v};
    }
}

}  // namespace Assets::Scripts::Utils
