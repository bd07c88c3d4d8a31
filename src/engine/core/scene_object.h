#pragma once
// Scene objects: a named, tagged node of the scene tree with a transform (which is always also a
// layout rectangle, since everything in the game is user interface) and a list of components.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/core/sequence.h"

namespace platform {

class Component;
class Preferences;
class Random;
class Runtime;
class SceneObject;

// Pointer events a component can take on its own rectangle (or, for dispatched events, on its
// object). A component lists the ones it takes in pointerEvents().
enum PointerEventKind : unsigned {
    kPointerDown = 1 << 0,
    kPointerUp = 1 << 1,
    kPointerClick = 1 << 2,
    kPointerEnter = 1 << 3,
    kPointerExit = 1 << 4,
    kBeginDrag = 1 << 5,
    kDrag = 1 << 6,
    kEndDrag = 1 << 7,
    kSubmit = 1 << 8,
};

struct PointerEvent {
    PointerEventKind kind = kPointerDown;
    Vec2 position;       // canvas world position (pixels, y upward)
    Vec2 delta;          // movement since the last event, for drags
    Vec2 pressPosition;  // where the pointer went down
    // Sent straight to an object by code, not by a pointer: no pointer-up will follow it.
    bool dispatched = false;
    int pointer = 0;  // which pointer: each finger its own, the mouse one
};

// The registered scene-file name of a component type (for messages).
std::string componentTypeName(std::type_index t);
struct ComponentType;
// The registered type of a C++ class, or null before it is registered.
const ComponentType* registeredType(std::type_index t);

// A 2D affine map with a z offset; rotation is about z only.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;  // x' = a x + c y + tx ; y' = b x + d y + ty
    float tz = 0;
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 applyLinear(Vec2 p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }
    Affine operator*(const Affine& o) const;
    Affine inverse() const;
    float scaleX() const;
    float scaleY() const;
    float rotationDegrees() const;
};

// Position, scale, rotation and layout rectangle of a scene object, relative to its parent.
// The local position is the pivot's place in the parent: the anchor reference point (anchors
// interpolated by the pivot) plus the anchored position plus the offset.
struct Transform {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};
    Vec2 anchoredPosition{0, 0};
    // A displacement on top of the placement, which animations write: a slide-in then moves the
    // object from wherever the layout placed it (a portrait placement, a layout group's slot).
    Vec2 offset{0, 0};
    float z = 0;
    Vec3 scale{1, 1, 1};
    float rotation = 0;  // degrees about z
    // The size the rectangle had before a layout group first controlled it: its preferred size.
    Vec2 natural{-1, -1};
};


class GroupFade;
class Button;
class Image;
class Text;
class Clip;
class Canvas;
class LayoutGroup;
class LayoutElement;
class SizeFitter;
// The engine's own parts, asked of every object by layout, input and drawing every frame, each
// keep their answer in a slot of the object's own rather than in its list of kept lookups.
template <class T>
struct LookupSlot {
    static constexpr int index = -1;
};
#define ECHO_LOOKUP_SLOT(T, i)                \
    template <>                               \
    struct LookupSlot<T> {                    \
        static constexpr int index = i;       \
    };
ECHO_LOOKUP_SLOT(GroupFade, 0)
ECHO_LOOKUP_SLOT(Button, 1)
ECHO_LOOKUP_SLOT(Image, 2)
ECHO_LOOKUP_SLOT(Text, 3)
ECHO_LOOKUP_SLOT(Clip, 4)
ECHO_LOOKUP_SLOT(Canvas, 5)
ECHO_LOOKUP_SLOT(LayoutGroup, 6)
ECHO_LOOKUP_SLOT(LayoutElement, 7)
ECHO_LOOKUP_SLOT(SizeFitter, 8)
#undef ECHO_LOOKUP_SLOT
inline constexpr int kLookupSlots = 9;

class SceneObject {
public:
    explicit SceneObject(std::string name = "Object");
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // --- identity
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    const LifeToken& lifeToken() const { return life_; }
    bool alive() const { return !dead_; }
    // Path from the root, for log lines: "Canvas/Strip/Content".
    std::string path() const;

    // --- the game it belongs to
    // The runtime whose scene holds this object, found through its root (which the runtime marks
    // when the root joins it); null for a template or a tree still being built.
    Runtime* runtimeOrNull() const;
    Runtime& runtime() const;  // throws MissingPart

    // --- activity
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const { return activeKnown_ ? activeCached_ : workOutActive(); }
    void setActive(bool on);

    // --- caches
    // Every object keeps its activity in the hierarchy, its size and its world matrix from the
    // last time they were asked for, until a change of its own or of an ancestor's makes it and its
    // descendants forget them: an animated object then costs its own subtree, not the scene.
    // A write through transform() counts as a change when the reference is taken, so a write kept
    // for later (across frames, or after the answers were asked for again) goes through a setter.

    // --- hierarchy
    SceneObject* parent() const { return parent_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    SceneObject* childAt(int index) const;              // throws MissingPart when out of range
    SceneObject& child(const std::string& name) const;  // throws MissingPart
    SceneObject* findChild(const std::string& name) const;
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    SceneObject& root();
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void moveFirst() { setSiblingIndex(0); }
    void moveLast() { setSiblingIndex(1 << 30); }
    // Re-parents; with keepWorld the object keeps its world position, rotation and scale.
    void setParent(SceneObject* parent, bool keepWorld);
    // Visits this object and its descendants in hierarchy (pre-)order.
    template <class F>
    void visit(F&& f, bool includeInactive = true);

    // --- transform
    Transform& transform() {
        forgetPlacement();
        return t_;
    }
    const Transform& transform() const { return t_; }
    // Sets the whole transform; the kept answers are forgotten only for what changed, so a layout
    // that places its children where they already are costs nothing afterwards.
    void setTransform(const Transform& t);
    void setOffset(Vec2 o) {
        if (o == t_.offset) return;
        t_.offset = o;
        forgetWorld();
    }
    // The preferred size is no part of the placement: writing it keeps every kept answer.
    void setNatural(Vec2 n) { t_.natural = n; }
    // The rectangle's width and height.
    Vec2 size() const { return sizeKnown_ ? sizeCached_ : workOutSize(); }
    Vec3 localPosition() const;
    void setLocalPosition(Vec3 p);
    Vec3 localScale() const { return t_.scale; }
    void setLocalScale(Vec3 s) {
        if (s == t_.scale) return;
        t_.scale = s;
        forgetWorld();
    }
    float localRotation() const { return t_.rotation; }
    void setLocalRotation(float degrees) {
        if (degrees == t_.rotation) return;
        t_.rotation = degrees;
        forgetWorld();
    }
    Vec2 anchoredPosition() const { return t_.anchoredPosition; }
    void setAnchoredPosition(Vec2 p) {
        if (p == t_.anchoredPosition) return;
        t_.anchoredPosition = p;
        forgetWorld();
    }
    void setSize(Vec2 s);  // sets sizeDelta so that the rectangle gets this size
    // The rectangle in local coordinates (lower-left corner at -pivot * size).
    Rect localRect() const;
    Affine localMatrix() const;
    Affine worldMatrix() const { return worldKnown_ ? worldCached_ : workOutWorld(); }
    Vec3 worldPosition() const;
    Vec2 localToWorld(Vec2 local) const { return worldMatrix().apply(local); }
    // World corners of the rectangle: lower-left, upper-left, upper-right, lower-right.
    void worldCorners(Vec2 out[4]) const;

    // --- components
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T>
    T* tryComponent() const;
    template <class T>
    T& component() const;  // throws MissingPart
    template <class T>
    std::vector<T*> componentsOf() const;
    // Adds a component at run time; its creation hook runs at once when the object is active.
    template <class T>
    T& addComponent();
    Component& addComponent(std::unique_ptr<Component> c);

private:
    friend class Runtime;
    friend class SceneBuilder;
    // Attaches without running any hook (while a tree is being built or copied).
    Component& attachQuietly(std::unique_ptr<Component> c);
    // The first component that is a T, searched for afresh.
    template <class T>
    T* searchComponent() const;
    // One key per C++ type asked for by tryComponent.
    template <class T>
    static const void* lookupKey() {
        static const char key = 0;
        return &key;
    }
    // The answers worked out and kept, when they are not known.
    bool workOutActive() const;
    Vec2 workOutSize() const;
    Affine workOutWorld() const;
    // Forget the kept answers of this object and its descendants. Each stops at an object that
    // knows nothing already: an answer is only ever worked out after its parent's, so the
    // descendants of such an object know nothing either.
    void forgetActivity() const;
    void forgetPlacement() const;  // sizes and world matrices
    void forgetWorld() const;      // world matrices only: a move keeps every size
    // A new parent or activity set behind the setters (a scene builder, a copy).
    void placedAnew() const {
        forgetActivity();
        forgetPlacement();
    }
    std::string name_;
    std::string tag_;
    Runtime* runtime_ = nullptr;  // on a root of a runtime's scene
    bool active_ = true;
    bool dead_ = false;
    bool pendingDestroy_ = false;
    bool keepAlive_ = false;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform t_;
    LifeToken life_;
    // The answers of tryComponent, found or not, by type; cleared when a component is attached
    // (components are never removed from a living object).
    mutable std::vector<std::pair<const void*, void*>> lookups_;
    mutable void* slots_[kLookupSlots] = {};
    mutable std::uint16_t slotsKnown_ = 0;  // bit i: slots_[i] holds the answer
    mutable bool activeKnown_ = false;
    mutable bool sizeKnown_ = false;
    mutable bool worldKnown_ = false;
    mutable bool activeCached_ = false;
    mutable Vec2 sizeCached_;
    mutable Affine worldCached_;
};

// Base of every behaviour attached to a scene object. Hooks are virtual and do nothing by default.
class Component {
public:
    virtual ~Component();
    SceneObject& object() const { return *object_; }
    const LifeToken& lifeToken() const { return life_; }
    bool alive() const { return life_ != nullptr && object_ && object_->alive(); }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    // The registered type name, as in scene files ("Image", "PlayNote").
    const std::string& typeName() const;

    // Timed sequences and delayed calls owned by this component; they die with it.
    void startSequence(Sequence seq);
    void stopAllSequences();
    // Calls this component's operation `operation` (registered by name) after delay seconds.
    void invoke(const std::string& operation, float delay);
    // Calls one of this component's own member functions after delay seconds, as in
    // invoke(&PlayNote::ResetBlib, 0.5f); a misspelt name does not compile.
    template <class T>
    void invoke(void (T::*fn)(), float delay) {
        static_assert(std::is_base_of_v<Component, T>);
        T* self = dynamic_cast<T*>(this);
        if (!self) throw MissingPart(typeName() + " has no such member function to call");
        invokeLater([self, fn] { (self->*fn)(); }, delay);
    }

    // This component as a T, or null: a final T is told by the registered type, without a cast.
    template <class T>
    T* as();

    // The runtime of this component's object, and the services components use of it (defined
    // with the runtime, runtime.h): what a component reaches is its own game's, never another's.
    Runtime& runtime() const { return object().runtime(); }
    float frameTime() const;
    Preferences& preferences() const;
    Random& random() const;
    Vec2 screenSize() const;
    // Touch 0, or one pointer's position, in screen pixels.
    Vec2 touchPosition() const;
    Vec2 touchPosition(int pointer) const;
    // Components of a class on the active objects of this component's scene, in search order;
    // requireOneOf throws MissingPart when there is none.
    template <class T>
    T* findOneOf() const;
    template <class T>
    T& requireOneOf() const;
    template <class T>
    std::vector<T*> findAllOf() const;
    std::vector<SceneObject*> findAllWithTag(const std::string& tag) const;
    SceneObject& findWithTag(const std::string& tag) const;  // throws MissingPart
    SceneObject* findByName(const std::string& name) const;

    // Lifecycle hooks.
    virtual void onCreate() {}
    virtual void onStart() {}
    virtual void onFrame() {}
    virtual void afterFrame() {}
    virtual void onDestroy() {}
    // Advances animation state; runs after the frame's sequences.
    virtual void onAnimate() {}
    // Turns the player's texts among the fields a scene file just set into the player's language
    // (engine/ui/messages.h), once, when the file is built.
    virtual void translateTexts() {}
    // Pointer events: pointerEvents() says which of them onPointer receives.
    virtual unsigned pointerEvents() const { return 0; }
    virtual void onPointer(const PointerEvent&) {}
    // A pointer-down, or an enter it causes, that has just arrived between frames: it gets
    // onPointer at the next frame as usual. Only what must not wait for that frame belongs here:
    // starting a note's sound (PointerInput::arrive).
    virtual void onPointerArrived(const PointerEvent&) {}

protected:
    Component();
    void invokeLater(std::function<void()> call, float delay);

private:
    friend class SceneObject;
    friend class Runtime;
    friend struct ComponentType;
    SceneObject* object_ = nullptr;
    const struct ComponentType* type_ = nullptr;
    LifeToken life_;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
};

// Runs fn as one operation of the game obj belongs to (Runtime::guarded): a fault it raises is
// reported there and stops fn only. Outside any game fn runs as it is.
void guarded(SceneObject& obj, const std::function<void()>& fn);

// ---- templates

template <class F>
void SceneObject::visit(F&& f, bool includeInactive) {
    if (!includeInactive && !active_) return;
    f(*this);
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->visit(f, includeInactive);
}

template <class T>
T* SceneObject::tryComponent() const {
    // Layout, input and drawing ask every object for their parts every frame: the answer is kept.
    if constexpr (LookupSlot<T>::index >= 0) {
        constexpr unsigned bit = 1u << LookupSlot<T>::index;
        if (slotsKnown_ & bit) return static_cast<T*>(slots_[LookupSlot<T>::index]);
        T* found = searchComponent<T>();
        slots_[LookupSlot<T>::index] = found;
        slotsKnown_ = static_cast<std::uint16_t>(slotsKnown_ | bit);
        return found;
    } else {
        const void* key = lookupKey<T>();
        for (auto& [k, found] : lookups_)
            if (k == key) return static_cast<T*>(found);
        T* found = searchComponent<T>();
        lookups_.emplace_back(key, static_cast<void*>(found));
        return found;
    }
}

template <class T>
T* SceneObject::searchComponent() const {
    if constexpr (std::is_final_v<T>) {
        // A final class is matched by its registered type, without a cast per component.
        static const ComponentType* want = nullptr;
        if (!want) want = registeredType(typeid(T));
        if (want) {
            for (auto& c : components_) {
                if (c->type_ == want) return static_cast<T*>(c.get());
                if (!c->type_)
                    if (auto* p = dynamic_cast<T*>(c.get())) return p;
            }
            return nullptr;
        }
    }
    for (auto& c : components_)
        if (auto* p = dynamic_cast<T*>(c.get())) return p;
    return nullptr;
}

template <class T>
T* Component::as() {
    if constexpr (std::is_final_v<T>) {
        static const ComponentType* want = nullptr;
        if (!want) want = registeredType(typeid(T));
        if (want && type_) return type_ == want ? static_cast<T*>(this) : nullptr;
    }
    return dynamic_cast<T*>(this);
}

template <class T>
T& SceneObject::component() const {
    if (T* p = tryComponent<T>()) return *p;
    throw MissingPart(path() + ": no component " + componentTypeName(typeid(T)));
}

template <class T>
std::vector<T*> SceneObject::componentsOf() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
    return out;
}

template <class T>
T& SceneObject::addComponent() {
    return static_cast<T&>(addComponent(std::make_unique<T>()));
}

}  // namespace platform
