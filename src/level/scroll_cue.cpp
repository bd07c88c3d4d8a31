#include "level/scroll_cue.h"

#include <cmath>
#include <utility>

#include "level/instrument_snap.h"
#include "engine/ui/scroll_view.h"

namespace Assets::Scripts::Utils {

using namespace platform;

namespace {
// Less than this of an instrument beyond the edge is the snap settling, not a hidden instrument.
constexpr float kSlack = 4;
}  // namespace

bool ScrollCue::RowEdges(float& left, float& right) const {
    const InstrumentSnap* snap = object().tryComponent<InstrumentSnap>();
    if (!snap) return false;
    const SceneObject* row = snap->_contenter.get();
    // Only the scroll view's own row scrolls; a fixed row is fitted to the screen instead.
    const ScrollView* view = object().tryComponent<ScrollView>();
    if (!row || !view || view->content.get() != row || row->childCount() == 0) return false;
    const float width = row->size().x * row->localScale().x;
    if (width <= 0) return false;
    left = row->anchoredPosition().x - row->transform().pivot.x * width;
    right = left + width;
    return true;
}

bool ScrollCue::HiddenLeft() const {
    float left = 0, right = 0;
    return RowEdges(left, right) && left < -object().size().x / 2 - kSlack;
}

bool ScrollCue::HiddenRight() const {
    float left = 0, right = 0;
    return RowEdges(left, right) && right > object().size().x / 2 + kSlack;
}

void ScrollCue::afterFrame() {
    // The player's turn begins when the demonstration stops focusing its instruments.
    if (const InstrumentSnap* snap = object().tryComponent<InstrumentSnap>()) {
        if (_wasFocusing && !snap->_focusing) _nudge = NudgeSeconds;
        _wasFocusing = snap->_focusing;
    }
    const float push = _nudge > 0 ? 14 * std::abs(std::sin(_nudge * 8)) : 0;
    _nudge = std::max(0.f, _nudge - frameTime());
    if (SceneObject* l = Left.get()) {
        l->setActive(HiddenLeft());
        l->setOffset({-push, std::as_const(*l).transform().offset.y});
    }
    if (SceneObject* r = Right.get()) {
        r->setActive(HiddenRight());
        r->setOffset({push, std::as_const(*r).transform().offset.y});
    }
}

}  // namespace Assets::Scripts::Utils
