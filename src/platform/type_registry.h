#pragma once
// Component types register their scene-file name, their public fields and their operations once.
// Scene files, template copies and calls by name (buttons, animation events, delayed calls) all
// go through this table.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/scene_object.h"
#include "platform/sound_clip.h"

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

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const Json&, LoadContext&)> read;
    std::function<void(const Component&, Component&, const CopyMap&)> copy;
};

struct OperationInfo {
    std::string name;
    std::function<void(Component&, const Arg&)> call;
};

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> make;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    const FieldInfo* field(const std::string& n) const;
    const OperationInfo* operation(const std::string& n) const;
    // A new component of this type with every registered field copied from src.
    std::unique_ptr<Component> clone(const Component& src, const CopyMap& map) const;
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

void enumRegistryAdd(std::type_index t, std::vector<std::pair<std::string, int>> names);
const std::vector<std::pair<std::string, int>>* enumRegistryFind(std::type_index t);

template <class V, class = void>
struct FieldCodec;  // specialised below and in type_registry.cpp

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
    static void read(const Json& j, E& v, LoadContext& ctx);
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
    static void read(const Json& j, Ref<T>& v, LoadContext& ctx);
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
    static void read(const Json& j, std::vector<V>& v, LoadContext& ctx);
    static void copy(const std::vector<V>& from, std::vector<V>& to, const CopyMap& map) {
        to.resize(from.size());
        for (size_t i = 0; i < from.size(); ++i) FieldCodec<V>::copy(from[i], to[i], map);
    }
};

// ---- the registry

class TypeRegistry {
public:
    static TypeRegistry& instance();
    ComponentType& add(ComponentType t);
    const ComponentType* find(const std::string& name) const;
    const ComponentType* of(std::type_index t) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, std::unique_ptr<ComponentType>> byName_;
    std::unordered_map<std::type_index, ComponentType*> byType_;
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& t) : t_(t) {}

    // B is T or a base of T (fields inherited from a base class).
    template <class V, class B>
    TypeBuilder& field(const std::string& name, V B::*member) {
        static_assert(std::is_base_of_v<B, T>);
        t_.fields.push_back(FieldInfo{
            name,
            [member](Component& c, const Json& j, LoadContext& ctx) {
                FieldCodec<V>::read(j, static_cast<B&>(static_cast<T&>(c)).*member, ctx);
            },
            [member](const Component& from, Component& to, const CopyMap& map) {
                FieldCodec<V>::copy(static_cast<const B&>(static_cast<const T&>(from)).*member,
                                    static_cast<B&>(static_cast<T&>(to)).*member, map);
            }});
        return *this;
    }
    TypeBuilder& operation(const std::string& name, void (T::*fn)()) {
        t_.operations.push_back(
            {name, [fn](Component& c, const Arg&) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    template <class A>
    TypeBuilder& operation(const std::string& name, void (T::*fn)(A)) {
        t_.operations.push_back({name, [fn](Component& c, const Arg& a) {
                                     (static_cast<T&>(c).*fn)(argAs<std::decay_t<A>>(a));
                                 }});
        return *this;
    }

private:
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
    ComponentType& t_;
};

// Registers T under name; T must be default-constructible. Call describe on the result.
template <class T>
TypeBuilder<T> registerComponent(const std::string& name) {
    if (TypeRegistry::instance().find(name)) {
        // Registered before: describe into a scratch table that nobody reads.
        static ComponentType scratch;
        scratch = {};
        return TypeBuilder<T>(scratch);
    }
    ComponentType t;
    t.name = name;
    t.type = typeid(T);
    t.make = [] { return std::make_unique<T>(); };
    return TypeBuilder<T>(TypeRegistry::instance().add(std::move(t)));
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
