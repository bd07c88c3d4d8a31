/*
 * Turns each pointer's raw downs, moves and ups into events on scene objects. A hit test walks the
 * roots in drawing order for the topmost graphic that catches input, and the event then climbs
 * from there to the first ancestor that takes its kind. The targets chosen at the press are kept
 * in the pointer's slot until its release, so moves and the release go to them whatever lies
 * underneath by then. Handlers may destroy objects, so targets are held as Refs and looked up
 * again at each send.
 */
#include "engine/ui/input.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui.h"

namespace platform {

namespace {

// How far the pointer moves before a press becomes a drag, in pixels.
constexpr float kDragThreshold = 10;

// The point is taken into the object's own space, so a turned or scaled object is tested against
// its plain local rectangle.
bool inside(const SceneObject& o, Vec2 world) {
    Vec2 local = o.worldMatrix().inverse().apply(world);
    return o.localRect().contains(local);
}

// Depth first, with each later hit replacing best: a child wins over its parent and a later
// sibling over an earlier one. An object that is dead or inactive hides its whole subtree.
void hitWalk(SceneObject& o, Vec2 world, SceneObject*& best) {
    if (!o.alive() || !o.activeSelf()) return;
    // Outside an enabled clip nothing below can be hit either, even a child whose own rectangle
    // reaches the point.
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

// The search starts at o itself and climbs to the root. kind may hold several bits, of which one
// is enough; a null o, as from a missed hit test, gives null.
SceneObject* firstHandler(SceneObject* o, unsigned kind) {
    for (; o; o = o->parent())
        if (takes(*o, kind)) return o;
    return nullptr;
}

// Delivers one event to the components of o that take it: a Button runs its click handlers, a
// PointerHook its entries (PointerHook::onPointer, ui.cpp). An event that has arrived ahead of
// its frame goes to Component::onPointerArrived instead.
void send(SceneObject* o, PointerEvent e,
          void (Component::*handler)(const PointerEvent&) = &Component::onPointer) {
    if (!o || !o->alive()) return;
    // The takers are gathered before the first call, since a handler may change the component list
    // being walked. Each Ref is checked again just before its call, in case an earlier handler
    // destroyed that component.
    std::vector<Ref<Component>> targets;
    for (auto& c : o->components())
        if (c->enabled() && c->alive() && (c->pointerEvents() & e.kind))
            targets.emplace_back(c.get());
    for (auto& t : targets)
        if (Component* c = t.get()) guarded(*o, [&] { (c->*handler)(e); });
}

void sendArrived(SceneObject* o, const PointerEvent& e) {
    send(o, e, &Component::onPointerArrived);
}

}  // namespace

void PointerInput::arrive(const SceneRoots& roots, Vec2 screen, Vec2 pixel, int id) {
    if (!at(id)) return;
    // Window pixels count down from the top and world positions up from the bottom: in a window
    // 600 high, pixel y 100 becomes 500.
    const Vec2 world{pixel.x, screen.y - pixel.y};
    // In the frame's order (pointerDown): a pointer that lands enters its whole chain, outermost
    // first (one still down is first lifted, which leaves everything), then gets the pointer-down.
    PointerEvent e{kPointerEnter, world, {0, 0}, world, false, id};
    const std::vector<Ref<SceneObject>> chain = hoverChain(roots, world);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) sendArrived(it->get(), e);
    e.kind = kPointerDown;
    sendArrived(firstHandler(hitTest(roots, world), kPointerDown), e);
}

SceneObject* PointerInput::hitTest(const SceneRoots& roots, Vec2 world) const {
    SceneObject* best = nullptr;
    for (size_t i = 0; i < roots.size(); ++i) hitWalk(*roots[i], world, best);
    return best;
}

// Innermost object first, its root last; empty when nothing is hit. Ancestors belong to it even
// when they catch no input themselves.
std::vector<Ref<SceneObject>> PointerInput::hoverChain(const SceneRoots& roots, Vec2 world) const {
    std::vector<Ref<SceneObject>> chain;
    for (SceneObject* o = hitTest(roots, world); o; o = o->parent()) chain.emplace_back(o);
    return chain;
}

PointerInput::Pointer* PointerInput::at(int id) {
    return id >= 0 && id < kMaxPointers ? &pointers_[id] : nullptr;
}

// Compares the chain under the pointer with the one from the last call: objects only in the old
// one get an exit, then those only in the new one an enter. With leaveAll the new chain stays
// empty, so everything is left.
void PointerInput::updateHover(const SceneRoots& roots, Pointer& p, int id, Vec2 world, bool leaveAll) {
    std::vector<Ref<SceneObject>> now;
    if (!leaveAll) now = hoverChain(roots, world);
    auto contains = [](const std::vector<Ref<SceneObject>>& v, const Ref<SceneObject>& r) {
        // The extra test of x keeps two emptied Refs from counting as the same object.
        return std::any_of(v.begin(), v.end(), [&](auto& x) { return x == r && x; });
    };
    PointerEvent e;
    e.position = world;
    e.pressPosition = p.pressPosition;
    e.pointer = id;
    e.kind = kPointerExit;
    for (auto& old : p.hovered)
        if (old && !contains(now, old)) send(old.get(), e);
    e.kind = kPointerEnter;
    // Outermost first, as a pointer crosses into a parent before its child.
    for (auto it = now.rbegin(); it != now.rend(); ++it)
        if (*it && !contains(p.hovered, *it)) send(it->get(), e);
    p.hovered = std::move(now);
}

void PointerInput::pointerDown(const SceneRoots& roots, Vec2 world, int id) {
    Pointer* p = at(id);
    if (!p) return;
    // A second down without an up first ends the old press where it was last seen, so its handlers
    // still get their up and exits before the targets are replaced.
    if (p->down) pointerUp(roots, p->position, id);
    p->position = p->pressPosition = world;
    p->down = true;
    p->dragging = false;
    p->order = ++presses_;
    // Enters go out before the hit test below, so the press lands on whatever the enter handlers
    // have left in place.
    updateHover(roots, *p, id, world, false);
    SceneObject* hit = hitTest(roots, world);
    // The three targets are searched for separately and may differ: a child can take the click
    // while an ancestor takes the drag.
    p->pressed = firstHandler(hit, kPointerDown);
    p->clickTarget = firstHandler(hit, kPointerClick);
    p->dragTarget = firstHandler(hit, kBeginDrag | kDrag);
    PointerEvent e{kPointerDown, world, {0, 0}, world, false, id};
    send(p->pressed.get(), e);
}

void PointerInput::pointerMove(const SceneRoots& roots, Vec2 world, int id) {
    Pointer* p = at(id);
    if (!p || !p->down) return;  // a touch exists only while it is down; the mouse follows suit
    // Measured from the last known position, not from the press; the drag threshold below uses the
    // press position instead.
    Vec2 delta = world - p->position;
    p->position = world;
    updateHover(roots, *p, id, world, false);
    if (p->dragTarget && !p->dragging) {
        Vec2 d = world - p->pressPosition;
        // The distance is a straight line and the limit itself counts: from (100, 100) to (106,
        // 108) is exactly 10, so the drag begins. The same move then also sends the first kDrag.
        if (std::sqrt(d.x * d.x + d.y * d.y) >= kDragThreshold) {
            p->dragging = true;
            send(p->dragTarget.get(), {kBeginDrag, world, delta, p->pressPosition, false, id});
        }
    }
    if (p->dragging) send(p->dragTarget.get(), {kDrag, world, delta, p->pressPosition, false, id});
}

void PointerInput::pointerUp(const SceneRoots& roots, Vec2 world, int id) {
    Pointer* p = at(id);
    if (!p || !p->down) return;
    // A release somewhere new is first played as a move, so a quick flick whose moves never
    // arrived can still become a drag, and then does not click.
    if (world.x != p->position.x || world.y != p->position.y) pointerMove(roots, world, id);
    p->position = world;
    const Vec2 from = p->pressPosition;
    send(p->pressed.get(), {kPointerUp, world, {0, 0}, from, false, id});
    if (p->dragging) {
        send(p->dragTarget.get(), {kEndDrag, world, {0, 0}, from, false, id});
    } else if (p->clickTarget) {
        SceneObject* hit = hitTest(roots, world);
        // The click needs the release to lead to the same handler as the press, not to the same
        // hit object: sliding from a button's label to its icon still clicks the button.
        if (firstHandler(hit, kPointerClick) == p->clickTarget.get())
            send(p->clickTarget.get(), {kPointerClick, world, {0, 0}, from, false, id});
    }
    updateHover(roots, *p, id, world, true);
    // Cleared only after the up, click and exit handlers have run, so touching() is still true
    // inside them.
    p->down = false;
    p->dragging = false;
    p->pressed = p->clickTarget = p->dragTarget = nullptr;
    lastUp_ = id;
}

Vec2 PointerInput::touchPosition() const {
    const Pointer* first = nullptr;
    // The smallest order is the oldest press still down: with presses 4 and 6 held, 4 is touch 0,
    // and once it lifts, 6 takes over.
    for (const Pointer& p : pointers_)
        if (p.down && (!first || p.order < first->order)) first = &p;
    return first ? first->position : pointers_[lastUp_].position;
}

bool PointerInput::touching() const {
    return std::any_of(std::begin(pointers_), std::end(pointers_),
                       [](const Pointer& p) { return p.down; });
}

Vec2 PointerInput::pointerPosition(int id) const {
    return id >= 0 && id < kMaxPointers ? pointers_[id].position : Vec2{};
}

bool PointerInput::pointerDown(int id) const {
    return id >= 0 && id < kMaxPointers && pointers_[id].down;
}

void PointerInput::dispatch(const SceneRoots& roots, Vec2 screen, const RawInput& raw) {
    float h = screen.y;
    for (auto& p : raw.pointer) {
        Vec2 world{p.pixel.x, h - p.pixel.y};
        switch (p.kind) {
            case RawPointer::Kind::Down:
                pointerDown(roots, world, p.id);
                break;
            case RawPointer::Kind::Move:
                pointerMove(roots, world, p.id);
                break;
            case RawPointer::Kind::Up:
                pointerUp(roots, world, p.id);
                break;
        }
    }
    // The mouse's hover is only a look: it sends no enter or exit, which note pads answer.
    // A press (a touch above all) ends it until the mouse moves again.
    if (raw.hoverLeft || !raw.pointer.empty()) mouseHere_ = false;
    // Comes after the reset above, so a hover reported in the same input as a press still counts,
    // and shows once no pointer is down.
    if (raw.hover) {
        mouseHere_ = true;
        mouse_ = {raw.hover->x, h - raw.hover->y};
    }
    hoverTarget_ =
        mouseHere_ && !touching() ? firstHandler(hitTest(roots, mouse_), kPointerClick) : nullptr;
    // Every press that arrived ahead has now had its frame.
    AudioPlayer::settleAhead();
}

// Drops every press and hover without sending ups or exits. Positions, presses_ and lastUp_ stay,
// so touchPosition still answers with the last place.
void PointerInput::reset() {
    for (Pointer& p : pointers_) {
        p.down = p.dragging = false;
        p.pressed = p.clickTarget = p.dragTarget = nullptr;
        p.hovered.clear();
    }
    mouseHere_ = false;
    hoverTarget_ = nullptr;
}

// The event carries the object's own position and sets the flag that events from real pointers
// leave false. It goes to obj alone, without a hit test.
void PointerInput::sendPointerDown(SceneObject& obj) {
    Vec2 at = obj.worldPosition().xy();
    send(&obj, {kPointerDown, at, {0, 0}, at, true});
}

void PointerInput::sendSubmit(SceneObject& obj) {
    Vec2 at = obj.worldPosition().xy();
    send(&obj, {kSubmit, at, {0, 0}, at, true});
}

void PointerInput::sendPointerEnter(SceneObject& obj) {
    Vec2 at = obj.worldPosition().xy();
    send(&obj, {kPointerEnter, at, {0, 0}, at, true});
}

}  // namespace platform
