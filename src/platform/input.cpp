/*
 * Turns a stream of pointer positions into events on scene objects. Each raw event is flipped to
 * y-upward coordinates and fed to the down, move or up step, which hit-tests the scene and climbs
 * from the object hit to the nearest ancestor that handles the event. The press fixes the targets
 * for its whole life, so later moves and the release go to the objects chosen then. Objects are
 * held through Ref between events, because handlers may destroy them.
 */
#include "platform/input.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime.h"
#include "platform/ui.h"

namespace platform {

namespace {

// How far the pointer moves before a press becomes a drag, in pixels.
constexpr float kDragThreshold = 10;

// Taking the point into the object's local space lets a rotated or scaled object be tested against
// a plain rectangle.
bool inside(const SceneObject& o, Vec2 world) {
    Vec2 local = o.worldMatrix().inverse().apply(world);
    return o.localRect().contains(local);
}

// Visits a parent before its children and siblings in order, so the last match is the topmost. An
// inactive object, or an enabled Clip that the point misses, rules out the whole subtree.
void hitWalk(SceneObject& o, Vec2 world, SceneObject*& best) {
    if (!o.alive() || !o.activeSelf()) return;
    if (auto* clip = o.tryComponent<Clip>(); clip && clip->enabled() && !inside(o, world)) return;
    for (auto& c : o.components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (g && g->enabled() && g->catchesInput && inside(o, world) && groupAllowsInput(o)) {
            best = &o;  // later in drawing order lies on top
            break;
        }
    }
    for (size_t i = 0; i < o.children().size(); ++i) hitWalk(*o.children()[i], world, best);
}

bool takes(const SceneObject& o, unsigned kind) {
    for (auto& c : o.components())
        if (c->enabled() && c->alive() && (c->pointerEvents() & kind)) return true;
    return false;
}

// The search starts at o itself, so a label without handlers passes a press on to the button
// around it. A null o gives null.
SceneObject* firstHandler(SceneObject* o, unsigned kind) {
    for (; o; o = o->parent())
        if (takes(*o, kind)) return o;
    return nullptr;
}

// Delivers one event to the components of o that take it: a Button runs its click handlers, a
// PointerHook its entries (PointerHook::onPointer, ui.cpp).
void send(SceneObject* o, PointerEvent e) {
    if (!o || !o->alive()) return;
    Runtime& rt = Runtime::current();
    // The targets are collected first, since a handler may add or remove components and upset a
    // loop over the live list. One destroyed meanwhile is skipped below.
    std::vector<Ref<Component>> targets;
    for (auto& c : o->components())
        if (c->enabled() && c->alive() && (c->pointerEvents() & e.kind))
            targets.emplace_back(c.get());
    for (auto& t : targets)
        if (Component* c = t.get()) rt.guarded([&] { c->onPointer(e); });
}

}  // namespace

SceneObject* PointerInput::hitTest(Runtime& rt, Vec2 world) const {
    SceneObject* best = nullptr;
    for (size_t i = 0; i < rt.roots().size(); ++i) hitWalk(*rt.roots()[i], world, best);
    return best;
}

std::vector<Ref<SceneObject>> PointerInput::hoverChain(Runtime& rt, Vec2 world) const {
    std::vector<Ref<SceneObject>> chain;
    for (SceneObject* o = hitTest(rt, world); o; o = o->parent()) chain.emplace_back(o);
    return chain;
}

// Compares the chain under the pointer with the last one: objects only in the old chain get an
// exit, innermost first, and those only in the new one an enter. With leaveAll the new chain is
// empty, so everything is left.
void PointerInput::updateHover(Runtime& rt, Vec2 world, bool leaveAll) {
    std::vector<Ref<SceneObject>> now;
    if (!leaveAll) now = hoverChain(rt, world);
    auto contains = [](const std::vector<Ref<SceneObject>>& v, const Ref<SceneObject>& r) {
        return std::any_of(v.begin(), v.end(), [&](auto& x) { return x == r && x; });
    };
    PointerEvent e;
    e.position = world;
    e.pressPosition = pressPosition_;
    e.kind = kPointerExit;
    for (auto& old : hovered_)
        if (old && !contains(now, old)) send(old.get(), e);
    e.kind = kPointerEnter;
    // Outermost first, as a pointer crosses into a parent before its child.
    for (auto it = now.rbegin(); it != now.rend(); ++it)
        if (*it && !contains(hovered_, *it)) send(it->get(), e);
    hovered_ = std::move(now);
}

void PointerInput::pointerDown(Runtime& rt, Vec2 world) {
    // A second press without a release ends the first one where the pointer last was, so its
    // handlers still get their up event.
    if (down_) pointerUp(rt, position_);
    position_ = pressPosition_ = world;
    down_ = true;
    dragging_ = false;
    updateHover(rt, world, false);
    SceneObject* hit = hitTest(rt, world);
    pressed_ = firstHandler(hit, kPointerDown);
    clickTarget_ = firstHandler(hit, kPointerClick);
    // Either kind qualifies; send later skips components that do not take the event at hand.
    dragTarget_ = firstHandler(hit, kBeginDrag | kDrag);
    PointerEvent e{kPointerDown, world, {0, 0}, world};
    send(pressed_.get(), e);
}

void PointerInput::pointerMove(Runtime& rt, Vec2 world) {
    if (!down_) return;  // a touch exists only while it is down; the mouse follows suit
    Vec2 delta = world - position_;
    position_ = world;
    updateHover(rt, world, false);
    if (dragTarget_ && !dragging_) {
        Vec2 d = world - pressPosition_;
        // A press at (100, 100) moved to (106, 108) is sqrt(36 + 64) = 10 pixels away, which just
        // starts a drag. That same move then also sends the first kDrag.
        if (std::sqrt(d.x * d.x + d.y * d.y) >= kDragThreshold) {
            dragging_ = true;
            send(dragTarget_.get(), {kBeginDrag, world, delta, pressPosition_});
        }
    }
    if (dragging_) send(dragTarget_.get(), {kDrag, world, delta, pressPosition_});
}

void PointerInput::pointerUp(Runtime& rt, Vec2 world) {
    if (!down_) return;
    // A release at a new place counts as a move first, so it can still start a drag and thereby
    // rule out the click.
    if (world.x != position_.x || world.y != position_.y) pointerMove(rt, world);
    position_ = world;
    send(pressed_.get(), {kPointerUp, world, {0, 0}, pressPosition_});
    if (dragging_) {
        send(dragTarget_.get(), {kEndDrag, world, {0, 0}, pressPosition_});
    } else if (clickTarget_) {
        SceneObject* hit = hitTest(rt, world);
        // Sliding off the target cancels the click, while sliding between two children of the same
        // button does not.
        if (firstHandler(hit, kPointerClick) == clickTarget_.get())
            send(clickTarget_.get(), {kPointerClick, world, {0, 0}, pressPosition_});
    }
    // Exits go out before the press state is cleared, so touching() still holds during these
    // handlers.
    updateHover(rt, world, true);
    down_ = false;
    dragging_ = false;
    pressed_ = clickTarget_ = dragTarget_ = nullptr;
}

void PointerInput::dispatch(Runtime& rt, const RawInput& raw) {
    float h = rt.screenSize().y;
    for (auto& p : raw.pointer) {
        // Raw pixels count downward from the top: at height 720, y 700 becomes 20.
        Vec2 world{p.pixel.x, h - p.pixel.y};
        switch (p.kind) {
            case RawPointer::Kind::Down:
                pointerDown(rt, world);
                break;
            case RawPointer::Kind::Move:
                pointerMove(rt, world);
                break;
            case RawPointer::Kind::Up:
                pointerUp(rt, world);
                break;
        }
    }
    // The mouse's hover is only a look: it sends no enter or exit, which note pads answer.
    // A press (a touch above all) ends it until the mouse moves again.
    if (raw.hoverLeft || !raw.pointer.empty()) mouseHere_ = false;
    // Read after the line above, so a hover reported along with a press still counts once the
    // pointer is up.
    if (raw.hover) {
        mouseHere_ = true;
        mouse_ = {raw.hover->x, h - raw.hover->y};
    }
    hoverTarget_ =
        mouseHere_ && !down_ ? firstHandler(hitTest(rt, mouse_), kPointerClick) : nullptr;
}

// Forgets the press and hover without sending up, end-drag or exit events.
void PointerInput::reset() {
    down_ = dragging_ = false;
    pressed_ = clickTarget_ = dragTarget_ = nullptr;
    hovered_.clear();
    mouseHere_ = false;
    hoverTarget_ = nullptr;
}

void PointerInput::sendPointerDown(SceneObject& obj) {
    Vec2 at = obj.worldPosition().xy();
    send(&obj, {kPointerDown, at, {0, 0}, at, true});
}

void PointerInput::sendSubmit(SceneObject& obj) {
    Vec2 at = obj.worldPosition().xy();
    send(&obj, {kSubmit, at, {0, 0}, at, true});
}

Vec2 touchPosition() {
    return Runtime::current().input().touchPosition();
}

}  // namespace platform
