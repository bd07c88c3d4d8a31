#include "menu/locked_level.h"

#include <cmath>
#include <utility>

#include <algorithm>

#include "engine/ui/messages.h"

namespace Assets::Scripts::MainMenu {

using namespace platform;

void LockedLevel::Show(int winFirst) {
    WinFirst = winFirst;
    if (object().childCount() > 0)
        if (SceneObject* mark = object().childAt(0)->findChild("Lock"))
            mark->setActive(winFirst > 0);
    if (Button* b = object().tryComponent<Button>()) b->normalColor = winFirst > 0 ? DimColor : kWhite;
}

std::string LockedLevel::Message(int winFirst) {
    return tr("Win level {n} first", {{"n", std::to_string(winFirst)}});
}

void LockedLevel::onPointer(const PointerEvent& e) {
    if (e.kind != kPointerClick || WinFirst <= 0) return;
    if (auto* note = findOneOf<LockedNote>()) note->Show(Message(WinFirst));
    stopAllSequences();
    startSequence(Shake());
}

Sequence LockedLevel::Shake() {
    // A quarter of a second of a damped side-to-side shake: the button says no.
    // Each frame's offset through the setter: a reference kept across frames would leave the
    // object's kept matrix where the first frame put it.
    SceneObject& o = object();
    auto sideways = [&o](float x) { o.setOffset({x, std::as_const(o).transform().offset.y}); };
    for (float time = 0; time < 0.25f; time += frameTime()) {
        sideways(14 * std::sin(time * 60) * (1 - time / 0.25f));
        co_await nextFrame();
    }
    sideways(0);
}

void LockedNote::Show(const std::string& message) {
    if (SceneObject* text = object().findChild("Text"))
        if (Text* t = text->tryComponent<Text>()) t->text = message;
    _left = Hold + Fade;
    apply();
}

void LockedNote::onStart() {
    apply();
}

void LockedNote::onFrame() {
    if (_left <= 0) return;
    _left = std::max(0.f, _left - frameTime());
    apply();
}

void LockedNote::apply() {
    if (GroupFade* g = object().tryComponent<GroupFade>()) {
        g->alpha = Fade > 0 ? std::clamp(_left / Fade, 0.f, 1.f) : (_left > 0 ? 1.f : 0.f);
        g->interactable = false;
        g->catchesInput = false;
    }
}

}  // namespace Assets::Scripts::MainMenu
