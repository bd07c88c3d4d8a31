#include "widgets/slider_modded.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ui/input.h"
#include "engine/ui/layout.h"
#include "widgets/palette.h"

namespace Assets::Scripts::Utils {

using namespace platform;

namespace {
constexpr Color kBlack{0, 0, 0, 1};

SceneObject& blockTemplate(const SliderModded& s, size_t i) {
    if (i >= s.BlocksSprites.size() || !s.BlocksSprites[i])
        throw MissingPart(s.object().path() + ": no block template " + std::to_string(i));
    return *s.BlocksSprites[i];
}
}  // namespace

void SliderModded::onStart() {
    _myTransform = &object();
    const int N = NumberOfBlockes;
    const float length = static_cast<float>(BlockSize * N);
    const Vec2 size =
        Type == SliderType::Vertical ? Vec2{BlockSize, length} : Vec2{length, BlockSize};
    object().setSize(size);
    // A layout group tells its parent the size of its content; the slider's own size is what the
    // holder around it has to wrap.
    LayoutElement* element = object().tryComponent<LayoutElement>();
    if (!element) element = &object().addComponent<LayoutElement>();
    element->preferredWidth = size.x;
    element->preferredHeight = size.y;
    // A bar one block thick is too thin for a fingertip: the template's clear "Reach" around it
    // takes the finger too (the slider gets its events), at least its own size and never shorter
    // than the bar. The finger is still measured along the bar, so a finger on the margin fills
    // the slider as it would on the blocks.
    if (SceneObject* reach = object().findChild("Reach")) {
        const Rect least = reach->localRect();
        reach->setSize({std::max(least.w, size.x), std::max(least.h, size.y)});
    }

    if (!_blocks.empty()) {
        std::erase_if(_blocks, [](const Ref<SceneObject>& b) { return !b; });
        for (auto& b : _blocks)
            if (SceneObject* o = b.get()) runtime().destroyNow(*o);
        _blocks.clear();
    }
    CreateBlocks();

    object().setLocalRotation(Type == SliderType::Vertical ? 180.f : 0.f);
    _screenSize = screenSize();
    ShowFill(1);
}

void SliderModded::CreateBlocks() {
    Runtime& rt = runtime();
    SceneObject& end = blockTemplate(*this, Type == SliderType::Vertical ? 1 : 0);
    _blocks.emplace_back(&rt.instantiate(end, &object(), false));
    for (int i = 0; i < NumberOfBlockes - 2; ++i)
        _blocks.emplace_back(&rt.instantiate(blockTemplate(*this, 2), &object(), false));
    SceneObject& last = rt.instantiate(end, &object(), false);
    _blocks.emplace_back(&last);
    last.setLocalRotation(last.localRotation() + 180.f);
    // The template's own child goes behind the blocks, so the blocks stand first, in order.
    object().childAt(0)->moveLast();

    // One group class serves both orientations here: it is this slider's group, turned its way.
    LayoutGroup* group = object().tryComponent<LayoutGroup>();
    if (!group) group = &object().addComponent<LayoutGroup>();
    group->vertical = Type == SliderType::Vertical;
    group->spacing = 3;
    group->childAlignment = Alignment::MiddleCenter;
    group->controlChildWidth = group->controlChildHeight = true;
    group->forceExpandWidth = group->forceExpandHeight = true;
}

Color SliderModded::FillColor(const Palette& p, int n, int b) {
    const float t = static_cast<float>(n - 1) / static_cast<float>(b - 1);
    return lerp(p.wrong, p.right, t);
}

void SliderModded::ShowFill(int n) {
    const int B = static_cast<int>(_blocks.size());
    _lit = n;
    const Color lit = FillColor(palette(preferences()), n, B);
    for (int i = 0; i < B; ++i)
        if (SceneObject* block = _blocks[static_cast<size_t>(i)].get())
            block->component<Image>().color = i < n ? lit : kBlack;
}

int SliderModded::LitBlocks(float f, int numberOfBlocks) {
    const float N = static_cast<float>(numberOfBlocks);
    return static_cast<int>(std::ceil(std::min(std::max(f * N, 1.f), N)));
}

void SliderModded::onPointer(const PointerEvent& e) {
    if (e.kind == kPointerDown) {
        _dragging = true;
        _pointer = e.pointer;
    }
    if (e.kind == kPointerUp && e.pointer == _pointer) _dragging = false;
}

void SliderModded::onFrame() {
    if (!_dragging) return;
    // The finger is measured along the slider from its first block, in the slider's own space,
    // so the mapping holds wherever the slider stands and however the canvas is scaled. It follows
    // the finger that pressed it, not whichever finger went down first.
    const Vec2 local = object().worldMatrix().inverse().apply(touchPosition(_pointer));
    const Rect r = object().localRect();
    const bool vertical = Type == SliderType::Vertical;
    const float length = vertical ? r.h : r.w;
    if (!(length > 0)) return;
    // A vertical slider stands upside down: its first block is at its own top.
    const float f = vertical ? (r.y + r.h - local.y) / length : (local.x - r.x) / length;
    ShowFill(LitBlocks(f, NumberOfBlockes));
}

}  // namespace Assets::Scripts::Utils
