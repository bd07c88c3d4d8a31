/*
 * Centres one note pad in the strip by moving the whole row opposite to that pad's recorded x.
 * After onStart and the delayed GetDists, afterFrame picks the nearest pad and eases the row
 * towards it unless _dragging is set. FocusInstrument starts a coroutine that does the easing
 * instead, and Disable stops both by clearing _scroll, leaving the placement to CenterContent.
 */
#include "level/instrument_snap.h"

#include <algorithm>

#include "level/play_note.h"
#include "engine/ui/scroll_view.h"

namespace Assets::Scripts::Utils {

using namespace platform;
using InGameMechanics::PlayNote;

void InstrumentSnap::onStart() {
    _myTransform = &object();
    for (PlayNote* pad : findAllOf<PlayNote>()) Instruments.emplace_back(pad);
    if (Instruments.empty()) throw MissingPart(object().path() + ": no note pad in the scene");
    _contenter = Instruments[0]->object().parent();
    _dists.assign(Instruments.size(), 0.f);
    _realDists.assign(Instruments.size(), 0.f);
    invoke(&InstrumentSnap::GetDists, 0.2f);
}

void InstrumentSnap::GetDists() {
    for (size_t i = 0; i < Instruments.size(); ++i)
        if (PlayNote* pad = Instruments[i].get())
            _realDists[i] = pad->object().anchoredPosition().x;
}

void InstrumentSnap::Dragging() {
    if (_focusing) return;
    // The scan in afterFrame records only drops in distance and so can never choose pad 0;
    // starting again from 0 lets the first pad win.
    HeldInstrument = 0;
    _dragging = true;
}

void InstrumentSnap::NotDragging() {
    _dragging = false;
}

void InstrumentSnap::afterFrame() {
    if (!_scroll) return;
    const size_t n = Instruments.size();
    const Vec3 here = _myTransform->worldPosition();
    for (size_t i = 0; i < n; ++i)
        if (PlayNote* pad = Instruments[i].get())
            _dists[i] = distance(pad->object().worldPosition(), here);
    if (_dragging) return;
    // Each pad is compared with its left neighbour, which finds the nearest one because distances
    // along the row fall and then rise: 300, 100, 200 selects pad 1.
    for (size_t i = 1; i < n; ++i)
        if (_dists[i] < _dists[i - 1]) HeldInstrument = static_cast<int>(i);
    SceneObject& row = *_contenter;
    Vec2 target = Filled({-_realDists.at(static_cast<size_t>(HeldInstrument)), 0});
    row.setAnchoredPosition(lerp(row.anchoredPosition(), target, 30 * frameTime()));
}

Vec2 InstrumentSnap::Filled(Vec2 target) const {
    // A row wider than the strip stops with its end at the strip's edge: centring an end
    // instrument would leave empty screen beside it while others are hidden on the other side.
    const SceneObject& row = *_contenter;
    if (row.parent() != _myTransform) return target;
    const float view = _myTransform->size().x;
    const float width = row.size().x * row.localScale().x;
    // Also keeps the clamp below valid: its lower bound would exceed the upper one if the row were
    // narrower than the strip.
    if (width <= view) return target;
    const float left = target.x + (0 - row.transform().pivot.x) * width;  // row's left edge
    // Edges are measured from the strip's centre. With view 1000, width 1600, pivot 0.5 and target
    // 700, left is -100, the clamp gives -500 and the returned x is 300.
    const float clamped = std::clamp(left, view / 2 - width, -view / 2);
    return {target.x + clamped - left, target.y};
}

void InstrumentSnap::FocusInstrument() {
    _focusing = true;
    startSequence(PlayWithFocus());
}

void InstrumentSnap::StopFocus() {
    _focusing = false;
}

Sequence InstrumentSnap::PlayWithFocus() {
    while (_scroll && _focusing) {
        // Set again on each pass, so a NotDragging call during the focus cannot let afterFrame
        // pull the row at its faster rate.
        _dragging = true;
        SceneObject& row = *_contenter;
        Vec2 target = Filled({-_realDists.at(static_cast<size_t>(HeldInstrument)), 0});
        row.setAnchoredPosition(lerp(row.anchoredPosition(), target, 10 * frameTime()));
        co_await nextFrame();
    }
}

void InstrumentSnap::Disable(float instrumentsWidth) {
    _scroll = false;
    _instrumentsWidth = instrumentsWidth;
    invoke(&InstrumentSnap::CenterContent, 0.2f);
}

void InstrumentSnap::CenterContent() {
    ScrollView& view = object().component<ScrollView>();
    view.setEnabled(false);
    SceneObject* content = view.content.get();
    if (!content) throw MissingPart(object().path() + ": the scroll view has no content");
    const float n = static_cast<float>(Instruments.size());
    const float canvasWidth = screenSize().x / content->root().localScale().x;
    if (_instrumentsWidth <= 0) {
        // Handed no width: centre the row on what it measures instead of dividing by zero.
        const float measured = content->size().x;
        if (measured <= 0) return;
        const float k = canvasWidth / measured;
        content->setLocalScale({k, k, k});
        content->setAnchoredPosition({content->localScale().x * (-measured / 2), 0});
        return;
    }
    // The scale uses the full width, so it must be taken before the next lines shorten it. Width
    // 640 on a canvas of 1280 gives k = 2; three pads leave 560 and an x of -560.
    const float k = canvasWidth / _instrumentsWidth;
    content->setLocalScale({k, k, k});
    _instrumentsWidth = _instrumentsWidth - 40 * (n - 1);
    content->setAnchoredPosition({content->localScale().x * (-_instrumentsWidth / 2), 0});
}

}  // namespace Assets::Scripts::Utils
