/*
 * Does the affine arithmetic, keeps the links of the scene tree, and works out activity, sizes and
 * world matrices when they are asked for. Such an answer is built from the parent's and then kept;
 * a change stores its new value first and then makes the subtree forget what rested on the old
 * one. Re-parenting moves the owning pointer between child lists or to and from the runtime.
 * Components are attached here, and their timed work goes to the runtime found at the root.
 */
#include "engine/core/scene_object.h"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"
#include "engine/core/type_registry.h"

namespace platform {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.f;
}

// ---- Affine

Affine Affine::operator*(const Affine& o) const {
    Affine r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    r.tz = tz + o.tz;
    return r;
}

Affine Affine::inverse() const {
    float det = a * d - b * c;
    Affine r;
    // A map flattened by a zero scale has no inverse; the identity is returned, and setParent()
    // then takes the world values as local ones.
    if (std::fabs(det) < 1e-12f) return r;
    float inv = 1.f / det;
    r.a = d * inv;
    r.b = -b * inv;
    r.c = -c * inv;
    r.d = a * inv;
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    r.tz = -tz;
    return r;
}

float Affine::scaleX() const {
    return std::sqrt(a * a + b * b);
}
// Dividing the determinant by the x scale keeps the sign of a mirror, which scaleX() cannot show.
// A scale of (-2, 3) reads back as 2 and -3 with half a turn, which is the same map.
float Affine::scaleY() const {
    float det = a * d - b * c;
    float sx = scaleX();
    return sx > 0 ? det / sx : 0;
}
float Affine::rotationDegrees() const {
    return std::atan2(b, a) / kDegToRad;
}

// ---- SceneObject

SceneObject::SceneObject(std::string name) : name_(std::move(name)), life_(newLifeToken()) {}
SceneObject::~SceneObject() = default;

std::string SceneObject::path() const {
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

Runtime* SceneObject::runtimeOrNull() const {
    const SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o->runtime_;
}

Runtime& SceneObject::runtime() const {
    if (Runtime* rt = runtimeOrNull()) return *rt;
    throw MissingPart(path() + ": not in a running game");
}

// An object switched off itself answers without asking its parent, so it can know while the parent
// does not. Its false holds whatever the ancestors do, so forgetActivity() may still stop at an
// unknowing parent.
bool SceneObject::workOutActive() const {
    activeCached_ = active_ && (!parent_ || parent_->activeInHierarchy());
    activeKnown_ = true;
    return activeCached_;
}

void SceneObject::forgetActivity() const {
    if (!activeKnown_) return;
    activeKnown_ = false;
    for (auto& c : children_) c->forgetActivity();
}

void SceneObject::forgetPlacement() const {
    // Working out a world matrix asks for the parent's size but not this object's own, so either
    // answer can be known alone and both flags are tested.
    if (!sizeKnown_ && !worldKnown_) return;
    sizeKnown_ = worldKnown_ = false;
    for (auto& c : children_) c->forgetPlacement();
}

void SceneObject::forgetWorld() const {
    if (!worldKnown_) return;
    worldKnown_ = false;
    for (auto& c : children_) c->forgetWorld();
}

void SceneObject::setActive(bool on) {
    if (active_ == on) return;
    active_ = on;
    // Must come before activeInHierarchy(), which could otherwise give the answer from before the
    // change. The runtime hears only of a switch-on that takes effect, not of one under an
    // inactive parent.
    forgetActivity();
    if (on && activeInHierarchy())
        if (Runtime* rt = runtimeOrNull()) rt->objectActivated(*this);
}

SceneObject* SceneObject::childAt(int index) const {
    if (index < 0 || index >= childCount())
        throw MissingPart(path() + ": no child at index " + std::to_string(index));
    return children_[index].get();
}

SceneObject& SceneObject::child(const std::string& n) const {
    if (SceneObject* c = findChild(n)) return *c;
    throw MissingPart(path() + ": no child \"" + n + "\"");
}

SceneObject* SceneObject::findChild(const std::string& n) const {
    for (auto& c : children_)
        if (c->alive() && c->name_ == n) return c.get();
    return nullptr;
}

SceneObject& SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

int SceneObject::siblingIndex() const {
    if (!parent_) return 0;
    auto& v = parent_->children_;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].get() == this) return static_cast<int>(i);
    return 0;
}

void SceneObject::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& v = parent_->children_;
    int from = siblingIndex();
    // The clamp lets moveLast() pass a huge index. The index is the final place, counted after
    // removal: A moved to 2 in A B C D gives B C A D.
    index = std::clamp(index, 0, static_cast<int>(v.size()) - 1);
    if (from == index) return;
    auto self = std::move(v[from]);
    v.erase(v.begin() + from);
    v.insert(v.begin() + index, std::move(self));
}

void SceneObject::setParent(SceneObject* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    for (SceneObject* p = newParent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // Taken before any link changes, as is the runtime below, since both are found through the old
    // parent.
    Affine world = worldMatrix();
    std::unique_ptr<SceneObject> self;
    Runtime* rt = runtimeOrNull();
    if (parent_) {
        auto& v = parent_->children_;
        auto it = std::find_if(v.begin(), v.end(), [&](auto& c) { return c.get() == this; });
        self = std::move(*it);
        v.erase(it);
    } else if (rt) {
        self = rt->detachRoot(*this);
    }
    if (!self) return;  // not owned by a tree we know
    parent_ = newParent;
    placedAnew();
    if (newParent)
        newParent->children_.push_back(std::move(self));
    else if (rt)
        rt->adoptRoot(std::move(self));
    if (keepWorld) {
        Affine parentWorld = newParent ? newParent->worldMatrix() : Affine{};
        // Solves parentWorld * local = world for local. The direct writes to rotation and scale
        // need no forgetting of their own, because setLocalPosition() ends with it.
        Affine local = parentWorld.inverse() * world;
        t_.rotation = local.rotationDegrees();
        t_.scale.x = local.scaleX();
        t_.scale.y = local.scaleY();
        setLocalPosition({local.tx, local.ty, local.tz});
    }
}

// ---- transform

static Vec2 parentSizeOf(const SceneObject& o) {
    return o.parent() ? o.parent()->size() : Vec2{0, 0};
}

Vec2 SceneObject::workOutSize() const {
    Vec2 ps = parentSizeOf(*this);
    sizeCached_ = {(t_.anchorMax.x - t_.anchorMin.x) * ps.x + t_.sizeDelta.x,
                   (t_.anchorMax.y - t_.anchorMin.y) * ps.y + t_.sizeDelta.y};
    sizeKnown_ = true;
    return sizeCached_;
}

// Solves workOutSize() for sizeDelta. In a parent 800 wide, anchors at 0.25 and 0.75 span 400, so
// a width of 500 stores 100; if the parent grows to 1000, the width becomes 600.
void SceneObject::setSize(Vec2 s) {
    Vec2 ps = parentSizeOf(*this);
    const Vec2 delta{s.x - (t_.anchorMax.x - t_.anchorMin.x) * ps.x,
                     s.y - (t_.anchorMax.y - t_.anchorMin.y) * ps.y};
    if (delta.x == t_.sizeDelta.x && delta.y == t_.sizeDelta.y) return;
    t_.sizeDelta = delta;
    forgetPlacement();
}

void SceneObject::setTransform(const Transform& t) {
    // Anchors, pivot and size reach the descendants' sizes; the rest only world matrices.
    const bool placement = !(t.anchorMin == t_.anchorMin && t.anchorMax == t_.anchorMax &&
                             t.pivot == t_.pivot && t.sizeDelta == t_.sizeDelta);
    const bool moved = !(t.anchoredPosition == t_.anchoredPosition && t.offset == t_.offset &&
                         t.z == t_.z && t.scale == t_.scale && t.rotation == t_.rotation);
    t_ = t;
    if (placement)
        forgetPlacement();
    else if (moved)
        forgetWorld();
}


Rect SceneObject::localRect() const {
    Vec2 s = size();
    return {-t_.pivot.x * s.x, -t_.pivot.y * s.y, s.x, s.y};
}

// The point in the parent's space that the anchored position is measured from.
static Vec2 anchorReference(const SceneObject& o) {
    if (!o.parent()) return {0, 0};
    Rect pr = o.parent()->localRect();
    const Transform& t = o.transform();
    // In a parent 800 wide with a centred pivot, anchors at 0.25 and 0.75 lie at x -200 and 200,
    // and an own pivot of 1 picks 200. Where the anchors meet, the own pivot makes no difference.
    Vec2 amin{pr.x + t.anchorMin.x * pr.w, pr.y + t.anchorMin.y * pr.h};
    Vec2 amax{pr.x + t.anchorMax.x * pr.w, pr.y + t.anchorMax.y * pr.h};
    return {amin.x + (amax.x - amin.x) * t.pivot.x, amin.y + (amax.y - amin.y) * t.pivot.y};
}

Vec3 SceneObject::localPosition() const {
    Vec2 ref = anchorReference(*this);
    return {ref.x + t_.anchoredPosition.x + t_.offset.x,
            ref.y + t_.anchoredPosition.y + t_.offset.y, t_.z};
}

void SceneObject::setLocalPosition(Vec3 p) {
    Vec2 ref = anchorReference(*this);
    // The offset is taken out so that it stays as it was written: for x 100 with reference 0 and
    // offset 30, 70 is stored, and the object lands there once the offset returns to 0.
    t_.anchoredPosition = {p.x - ref.x - t_.offset.x, p.y - ref.y - t_.offset.y};
    t_.z = p.z;
    forgetWorld();
}

Affine SceneObject::localMatrix() const {
    Vec3 p = localPosition();
    float r = t_.rotation * kDegToRad;
    float cs = std::cos(r), sn = std::sin(r);
    Affine m;
    m.a = cs * t_.scale.x;
    m.b = sn * t_.scale.x;
    m.c = -sn * t_.scale.y;
    m.d = cs * t_.scale.y;
    m.tx = p.x;
    m.ty = p.y;
    m.tz = p.z;
    return m;
}

Affine SceneObject::workOutWorld() const {
    worldCached_ = parent_ ? parent_->worldMatrix() * localMatrix() : localMatrix();
    worldKnown_ = true;
    return worldCached_;
}

Vec3 SceneObject::worldPosition() const {
    Affine m = worldMatrix();
    return {m.tx, m.ty, m.tz};
}

void SceneObject::worldCorners(Vec2 out[4]) const {
    Affine m = worldMatrix();
    Rect r = localRect();
    out[0] = m.apply({r.x, r.y});
    out[1] = m.apply({r.x, r.y + r.h});
    out[2] = m.apply({r.x + r.w, r.y + r.h});
    out[3] = m.apply({r.x + r.w, r.y});
}

// ---- components

Component& SceneObject::attachQuietly(std::unique_ptr<Component> c) {
    c->object_ = this;
    if (!c->type_) {
        const Component& ref = *c;
        c->type_ = TypeRegistry::instance().of(typeid(ref));
    }
    components_.push_back(std::move(c));
    // Kept lookups include failed ones, so a null found earlier would hide the new component. For
    // the slots, clearing the bits is enough, as a slot is read only when its bit is set.
    lookups_.clear();
    slotsKnown_ = 0;
    return *components_.back();
}

Component& SceneObject::addComponent(std::unique_ptr<Component> c) {
    Component& added = attachQuietly(std::move(c));
    // An object in no game, or a dead one, gets the component without the runtime being told.
    if (Runtime* rt = runtimeOrNull(); rt && !dead_) rt->componentAdded(added);
    return added;
}

Component::Component() : life_(newLifeToken()) {}
Component::~Component() = default;

const std::string& Component::typeName() const {
    static const std::string unknown = "Component";
    return type_ ? type_->name : unknown;
}

// Like the three calls below, needs an object inside a running game: runtime() throws MissingPart
// otherwise, and object_ is null until the component is attached.
void Component::startSequence(Sequence seq) {
    runtime().startSequence(*this, std::move(seq));
}
void Component::stopAllSequences() {
    runtime().stopAllSequences(*this);
}
void Component::invokeLater(std::function<void()> call, float delay) {
    runtime().invoke(*this, std::move(call), delay);
}

void Component::invoke(const std::string& operation, float delay) {
    runtime().invoke(*this, operation, delay);
}

}  // namespace platform
