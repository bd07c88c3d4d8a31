/*
 * Holds the table of component types and answers lookups, copies and calls by name from it. One
 * map owns the descriptions by name and a second points at the same ones by C++ class, so both
 * must be filled together. A stored call finds its component by type name, then its operation
 * through the description of that component's class. Enum names live in a table of their own.
 */
#include "engine/core/type_registry.h"

#include <stdexcept>

#include "engine/core/log.h"

namespace platform {

const ComponentType* registeredType(std::type_index t) {
    return TypeRegistry::instance().of(t);
}

std::string componentTypeName(std::type_index t) {
    const ComponentType* ct = TypeRegistry::instance().of(t);
    return ct ? ct->name : t.name();
}

const FieldInfo* ComponentType::field(const std::string& n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OperationInfo* ComponentType::operation(const std::string& n) const {
    for (auto& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}

size_t ComponentType::componentBaseEnd() {
    // The engine's own members end with the started flag; a derived class may begin in the padding
    // after it.
    static const size_t end = [] {
        // Bare adds no members, so it can stand for the base alone. Were the flag one byte at
        // offset 60, the result would be 61, even if sizeof(Component) were rounded up to 64.
        struct Bare : Component {};
        Bare b;
        return static_cast<size_t>(reinterpret_cast<const char*>(&b.started_) -
                                   reinterpret_cast<const char*>(static_cast<Component*>(&b))) +
               sizeof(b.started_);
    }();
    return end;
}

// Builds a default component and copies only the registered fields over it, so run-time states
// keep their defaults. src must be of this very type, since the copiers cast to it unchecked.
std::unique_ptr<Component> ComponentType::clone(const Component& src, const CopyMap& map) const {
    std::unique_ptr<Component> c = make();
    c->type_ = this;
    c->enabled_ = src.enabled_;
    for (auto& f : fields) f.copy(src, *c, map);
    return c;
}

bool callOperation(Component& c, const std::string& op, const Arg& arg) {
    // typeid sees the object's most derived class, and base classes are not searched: an inherited
    // operation has to be in the derived type's own description.
    const ComponentType* t = TypeRegistry::instance().of(typeid(c));
    const OperationInfo* info = t ? t->operation(op) : nullptr;
    if (!info) {
        log(c.object().path() + ": " + c.typeName() + " has no operation \"" + op + "\"");
        return false;
    }
    info->call(c, arg);
    return true;
}

void Call::invoke() const {
    // A call into an object that is gone would otherwise do nothing without a trace.
    SceneObject* o = target.get();
    if (!o) {
        log("call " + component + "." + operation + ": its target object is gone");
        return;
    }
    for (auto& c : o->components())
        if (c->typeName() == component && c->alive()) {
            // Only the first live match is called. Returning at once also means the loop never
            // goes on over a list the operation may have changed.
            callOperation(*c, operation, arg);
            return;
        }
    log("call " + component + "." + operation + ": " + o->path() + " has no " + component);
}

// ---- enums

namespace {
std::unordered_map<std::type_index, std::vector<std::pair<std::string, int>>>& enums() {
    // Built on first use, so enums can be registered during static initialisation whatever the
    // order of the source files.
    static std::unordered_map<std::type_index, std::vector<std::pair<std::string, int>>> e;
    return e;
}
}  // namespace

void enumRegistryAdd(std::type_index t, std::vector<std::pair<std::string, int>> names) {
    // Adding an enum again replaces its names, where a component type added twice throws.
    enums()[t] = std::move(names);
}
const std::vector<std::pair<std::string, int>>* enumRegistryFind(std::type_index t) {
    auto it = enums().find(t);
    return it == enums().end() ? nullptr : &it->second;
}

// ---- registry

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry r;
    return r;
}

// All checks come before the first change, so a refused type leaves both maps as they were. The
// returned reference stays good because the description sits on the heap and only its owning
// pointer moves.
ComponentType& TypeRegistry::add(ComponentType t) {
    if (t.name.empty()) throw std::logic_error("a component type registered without a name");
    if (byName_.count(t.name))
        throw std::logic_error("the component type \"" + t.name + "\" is registered twice");
    if (auto it = byType_.find(t.type); it != byType_.end())
        throw std::logic_error("one class registered as \"" + it->second->name + "\" and \"" +
                               t.name + "\"");
    auto p = std::make_unique<ComponentType>(std::move(t));
    ComponentType& ref = *p;
    byType_[ref.type] = &ref;
    byName_[ref.name] = std::move(p);
    return ref;
}

void registrationMismatch(const std::string& type, const std::string& what) {
    throw std::logic_error("the component type \"" + type +
                           "\" is registered again with a different description (at " + what + ")");
}

const ComponentType* TypeRegistry::find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const ComponentType* TypeRegistry::of(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second;
}

// The names come out sorted, as byName_ is an ordered map.
std::vector<std::string> TypeRegistry::names() const {
    std::vector<std::string> v;
    for (auto& [n, t] : byName_) v.push_back(n);
    return v;
}

}  // namespace platform
