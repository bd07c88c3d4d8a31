#pragma once
// Component types register their scene-file name, their public fields and their operations once.
// Scene files, template copies and calls by name (buttons, animation events, delayed calls) all
// go through this table.
//
// A component describes itself beside its fields, in a static member that the folder's list of
// types calls once:
//   class PlayNote : public Component {
//   public:
//       ClipPtr Clip;
//       std::vector<Ref<Button>> Buttons;  // found at start
//       void ResetBlib();
//       static void describe(auto& d) {
//           d.name("PlayNote");
//           ECHO_FIELD(d, Clip);        // read from files, carried by copies
//           ECHO_STATE(d, Buttons);     // run-time state: a copy starts from the default
//           ECHO_OPERATION(d, ResetBlib);
//       }
//   };
//   registerTypes<PlayNote, PlayVerse>();  // the folder's list
// describe takes `auto&` (a Describe<PlayNote>) so that it is compiled only in the folder's list,
// not in every file that includes the class.
// Every member is a field or state, so a member left out of the description shows in the test
// that checks every registered type.
#include <concepts>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/audio/sound_clip.h"

namespace platform {

class LoadContext;
using Json = nlohmann::json;

// Maps objects of a copied tree to their copies, so references inside the tree follow the copy.
using CopyMap = std::unordered_map<const SceneObject*, SceneObject*>;

// A sprite is an art file under assets/art; the renderer rasterises it.
struct Sprite {
    std::string name;  // "lamp_lit"
    std::string path;  // absolute file path
    bool empty() const { return path.empty(); }
    friend bool operator==(const Sprite&, const Sprite&) = default;
};

// The argument of an operation called by name from scene data.
using Arg = std::variant<std::monostate, int, float, bool, std::string>;

// A member of a component type: a field (read from files and copied) or run-time state (neither).
struct FieldInfo {
    std::string name;
    std::function<void(Component&, const Json&, LoadContext&)> read;         // empty for state
    std::function<void(const Component&, Component&, const CopyMap&)> copy;  // empty for state
    // Where the member lies in a component of the type, and its size and alignment.
    std::function<const void*(const Component&)> address;
    size_t size = 0;
    size_t align = 1;
    // Whether two components hold equal values here; empty where the value cannot be compared
    // (references, which a copy points at the copied tree, and types without ==).
    std::function<bool(const Component&, const Component&)> same;
};

struct OperationInfo {
    std::string name;
    std::function<void(Component&, const Arg&)> call;
};

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    size_t size = 0;   // sizeof the class
    size_t align = 1;  // alignof the class
    std::function<std::unique_ptr<Component>()> make;
    // Constructs one in place at storage of size and align (tests look at what it writes).
    std::function<Component*(void*)> construct;
    std::vector<FieldInfo> fields;
    std::vector<FieldInfo> states;
    std::vector<OperationInfo> operations;
    const FieldInfo* field(const std::string& n) const;
    const OperationInfo* operation(const std::string& n) const;
    // A new component of this type with every registered field copied from src.
    std::unique_ptr<Component> clone(const Component& src, const CopyMap& map) const;
    // Bytes of a component that are not the engine's own (offset of the first byte after them).
    static size_t componentBaseEnd();
};

// Calls the named operation of a component; false (and a log line) when it has none.
bool callOperation(Component& c, const std::string& op, const Arg& arg = {});

// A call stored in scene data: a button's click handler or a pointer hook's entry.
struct Call {
    Ref<SceneObject> target;
    std::string component;  // type name on the target
    std::string operation;
    Arg arg;
    void invoke() const;
};

// ---- field codecs: how a field type reads from JSON and copies into a copy of its component.
// The readers live in field_codecs.cpp, the one place besides the scene-file reader that knows
// JSON; the templates here pass the document through untouched.

void enumRegistryAdd(std::type_index t, std::vector<std::pair<std::string, int>> names);
const std::vector<std::pair<std::string, int>>* enumRegistryFind(std::type_index t);
// Readers behind the templates below.
void readEnum(const Json& j, std::type_index t, int& v, LoadContext& ctx);
// set(o) stores the component of the wanted type on o (null clears) and says whether o had one.
void readComponentRef(const Json& j, std::type_index t, std::function<bool(SceneObject*)> set,
                      LoadContext& ctx);
void readArray(const Json& j, const std::function<void(size_t)>& resize,
               const std::function<void(const Json&, size_t)>& element, LoadContext& ctx);

template <class V, class = void>
struct FieldCodec;  // specialised below and beside the types that need their own

namespace detail {
// Values a test can compare between a component and its copy: not references (a copy points them
// at the copied tree) and not types without ==.
template <class V>
constexpr bool kComparable = std::equality_comparable<V>;
template <class V>
constexpr bool kComparable<Ref<V>> = false;
template <class V>
constexpr bool kComparable<std::vector<V>> = kComparable<V>;
}  // namespace detail

#define ECHO_DECLARE_CODEC(T)                                                 \
    template <>                                                               \
    struct FieldCodec<T> {                                                    \
        static void read(const Json& j, T& v, LoadContext& ctx);              \
        static void copy(const T& from, T& to, const CopyMap&) { to = from; } \
    };
ECHO_DECLARE_CODEC(int)
ECHO_DECLARE_CODEC(float)
ECHO_DECLARE_CODEC(bool)
ECHO_DECLARE_CODEC(std::string)
ECHO_DECLARE_CODEC(Vec2)
ECHO_DECLARE_CODEC(Vec3)
ECHO_DECLARE_CODEC(Color)
ECHO_DECLARE_CODEC(Sprite)
ECHO_DECLARE_CODEC(ClipPtr)
#undef ECHO_DECLARE_CODEC

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void read(const Json& j, E& v, LoadContext& ctx) {
        int i = 0;
        readEnum(j, typeid(E), i, ctx);
        v = static_cast<E>(i);
    }
    static void copy(const E& from, E& to, const CopyMap&) { to = from; }
};

template <>
struct FieldCodec<Ref<SceneObject>> {
    static void read(const Json& j, Ref<SceneObject>& v, LoadContext& ctx);
    static void copy(const Ref<SceneObject>& from, Ref<SceneObject>& to, const CopyMap& map);
};

// A reference to a component: written as an object reference; the component of that type on it.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static void read(const Json& j, Ref<T>& v, LoadContext& ctx) {
        // The object may not exist yet: the slot is filled once it does, so it must not move.
        Ref<T>* slot = &v;
        readComponentRef(
            j, typeid(T),
            [slot](SceneObject* o) {
                T* c = o ? o->tryComponent<T>() : nullptr;
                *slot = c;
                return !o || c;
            },
            ctx);
    }
    static void copy(const Ref<T>& from, Ref<T>& to, const CopyMap& map) {
        to = from;
        if (T* c = from.get()) {
            auto it = map.find(&c->object());
            if (it != map.end()) to = it->second->template tryComponent<T>();
        }
    }
};

template <>
struct FieldCodec<Call> {
    static void read(const Json& j, Call& v, LoadContext& ctx);
    static void copy(const Call& from, Call& to, const CopyMap& map) {
        to = from;
        FieldCodec<Ref<SceneObject>>::copy(from.target, to.target, map);
    }
};

template <class V>
struct FieldCodec<std::vector<V>> {
    static void read(const Json& j, std::vector<V>& v, LoadContext& ctx) {
        // References resolve later into the elements, so the storage must not move afterwards.
        readArray(
            j,
            [&v](size_t n) {
                v.clear();
                v.resize(n);
            },
            [&v, &ctx](const Json& e, size_t i) { FieldCodec<V>::read(e, v[i], ctx); }, ctx);
    }
    static void copy(const std::vector<V>& from, std::vector<V>& to, const CopyMap& map) {
        to.resize(from.size());
        for (size_t i = 0; i < from.size(); ++i) FieldCodec<V>::copy(from[i], to[i], map);
    }
};

// ---- the registry

class TypeRegistry {
public:
    static TypeRegistry& instance();
    // Adds a type; a second type under a taken name, or a type registered under two names, is a
    // programming error (std::logic_error).
    ComponentType& add(ComponentType t);
    const ComponentType* find(const std::string& name) const;
    const ComponentType* of(std::type_index t) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, std::unique_ptr<ComponentType>> byName_;
    std::unordered_map<std::type_index, ComponentType*> byType_;
};

// Writes the description of T, or (repeated registration by the older call form) checks that a
// repetition describes T exactly as before.
template <class T>
class TypeBuilder {
public:
    using Type = T;
    explicit TypeBuilder(ComponentType& t) : t_(&t) {}
    TypeBuilder(const ComponentType& existing, int) : check_(&existing) {}
    TypeBuilder(const TypeBuilder&) = delete;
    ~TypeBuilder() noexcept(false) {
        if (check_ &&
            (fields_ != check_->fields.size() || operations_ != check_->operations.size() ||
             states_ != check_->states.size()) &&
            std::uncaught_exceptions() == 0)
            mismatch("fewer members");
    }

    TypeBuilder& name(std::string n) {
        if (t_) t_->name = std::move(n);
        return *this;
    }

    // B is T or a base of T (fields inherited from a base class).
    template <class V, class B>
    TypeBuilder& field(const std::string& name, V B::*member) {
        static_assert(std::is_base_of_v<B, T>);
        FieldInfo f = member_(name, member);
        f.read = [member](Component& c, const Json& j, LoadContext& ctx) {
            FieldCodec<V>::read(j, static_cast<B&>(static_cast<T&>(c)).*member, ctx);
        };
        f.copy = [member](const Component& from, Component& to, const CopyMap& map) {
            FieldCodec<V>::copy(static_cast<const B&>(static_cast<const T&>(from)).*member,
                                static_cast<B&>(static_cast<T&>(to)).*member, map);
        };
        if constexpr (detail::kComparable<V>)
            f.same = [member](const Component& a, const Component& b) {
                return static_cast<const B&>(static_cast<const T&>(a)).*member ==
                       static_cast<const B&>(static_cast<const T&>(b)).*member;
            };
        return add(t_ ? &t_->fields : nullptr, check_ ? &check_->fields : nullptr, fields_,
                   std::move(f));
    }
    // Run-time state: set by code, never read from a file; a copy starts from the default.
    template <class V, class B>
    TypeBuilder& state(const std::string& name, V B::*member) {
        static_assert(std::is_base_of_v<B, T>);
        return add(t_ ? &t_->states : nullptr, check_ ? &check_->states : nullptr, states_,
                   member_(name, member));
    }
    TypeBuilder& operation(const std::string& name, void (T::*fn)()) {
        return addOperation({name, [fn](Component& c, const Arg&) { (static_cast<T&>(c).*fn)(); }});
    }
    template <class A>
    TypeBuilder& operation(const std::string& name, void (T::*fn)(A)) {
        return addOperation({name, [fn](Component& c, const Arg& a) {
                                 (static_cast<T&>(c).*fn)(argAs<std::decay_t<A>>(a));
                             }});
    }
    // B is a base of T (operations inherited from a base class). The overloads above stay first
    // choice, so an operation whose name is overloaded still picks its no-argument form.
    template <class B>
    TypeBuilder& operation(const std::string& name, void (B::*fn)()) {
        static_assert(std::is_base_of_v<B, T>);
        return addOperation({name, [fn](Component& c, const Arg&) {
                                 (static_cast<B&>(static_cast<T&>(c)).*fn)();
                             }});
    }
    template <class B, class A>
    TypeBuilder& operation(const std::string& name, void (B::*fn)(A)) {
        static_assert(std::is_base_of_v<B, T>);
        return addOperation({name, [fn](Component& c, const Arg& a) {
                                 (static_cast<B&>(static_cast<T&>(c)).*
                                  fn)(argAs<std::decay_t<A>>(a));
                             }});
    }
    // The names an enum field of T is written with in files.
    template <class E>
    TypeBuilder& enumeration(std::vector<std::pair<std::string, int>> names) {
        enumRegistryAdd(typeid(E), std::move(names));
        return *this;
    }

private:
    template <class V, class B>
    static FieldInfo member_(const std::string& name, V B::*member) {
        FieldInfo f;
        f.name = name;
        f.address = [member](const Component& c) -> const void* {
            return &(static_cast<const B&>(static_cast<const T&>(c)).*member);
        };
        f.size = sizeof(V);
        f.align = alignof(V);
        return f;
    }
    TypeBuilder& add(std::vector<FieldInfo>* into, const std::vector<FieldInfo>* against,
                     size_t& count, FieldInfo f) {
        if (against && (count >= against->size() || (*against)[count].name != f.name))
            mismatch("\"" + f.name + "\"");
        if (into) into->push_back(std::move(f));
        ++count;
        return *this;
    }
    TypeBuilder& addOperation(OperationInfo op) {
        if (check_ && (operations_ >= check_->operations.size() ||
                       check_->operations[operations_].name != op.name))
            mismatch("operation \"" + op.name + "\"");
        if (t_) t_->operations.push_back(std::move(op));
        ++operations_;
        return *this;
    }
    [[noreturn]] void mismatch(const std::string& what) const;
    template <class A>
    static A argAs(const Arg& a) {
        if (auto* p = std::get_if<A>(&a)) return *p;
        if constexpr (std::is_arithmetic_v<A>) {
            if (auto* i = std::get_if<int>(&a)) return static_cast<A>(*i);
            if (auto* f = std::get_if<float>(&a)) return static_cast<A>(*f);
            if (auto* b = std::get_if<bool>(&a)) return static_cast<A>(*b);
        }
        return A{};
    }
    ComponentType* t_ = nullptr;
    const ComponentType* check_ = nullptr;
    size_t fields_ = 0, states_ = 0, operations_ = 0;
};

template <class T>
using Describe = TypeBuilder<T>;

[[noreturn]] void registrationMismatch(const std::string& type, const std::string& what);
template <class T>
void TypeBuilder<T>::mismatch(const std::string& what) const {
    registrationMismatch(check_ ? check_->name : t_->name, what);
}

// A member named once: ECHO_FIELD(d, Clip) is d.field("Clip", &T::Clip).
#define ECHO_FIELD(d, member) \
    (d).field(#member, &std::remove_reference_t<decltype(d)>::Type::member)
#define ECHO_STATE(d, member) \
    (d).state(#member, &std::remove_reference_t<decltype(d)>::Type::member)
#define ECHO_OPERATION(d, member) \
    (d).operation(#member, &std::remove_reference_t<decltype(d)>::Type::member)

namespace detail {
template <class T>
ComponentType newType(const std::string& name) {
    ComponentType t;
    t.name = name;
    t.type = typeid(T);
    t.size = sizeof(T);
    t.align = alignof(T);
    t.make = [] { return std::make_unique<T>(); };
    t.construct = [](void* at) -> Component* { return new (at) T; };
    return t;
}
}  // namespace detail

// The registered type of T, described by T::describe; the first call registers it.
template <class T>
const ComponentType& describedType() {
    static const ComponentType& type = []() -> const ComponentType& {
        ComponentType t = detail::newType<T>("");
        {
            TypeBuilder<T> d(t);
            T::describe(d);
        }
        return TypeRegistry::instance().add(std::move(t));
    }();
    return type;
}

// A folder's list of its component types; calling it again changes nothing.
template <class... T>
void registerTypes() {
    (describedType<T>(), ...);
}

// The older call form, kept for code that registers a type in one expression:
//   registerComponent<T>("Name").field("F", &T::F).operation("Op", &T::Op);
// Calling it again with the same description is harmless; a different one is an error.
template <class T>
TypeBuilder<T> registerComponent(const std::string& name) {
    TypeRegistry& r = TypeRegistry::instance();
    if (const ComponentType* old = r.find(name); old && old->type == typeid(T))
        return TypeBuilder<T>(*old, 0);
    return TypeBuilder<T>(r.add(detail::newType<T>(name)));
}

template <class E>
void registerEnum(std::vector<std::pair<std::string, int>> names) {
    enumRegistryAdd(typeid(E), std::move(names));
}

// The registered name of T, or its C++ name when it is not registered.
template <class T>
std::string typeNameOf() {
    const ComponentType* t = TypeRegistry::instance().of(typeid(T));
    return t ? t->name : typeid(T).name();
}

}  // namespace platform
