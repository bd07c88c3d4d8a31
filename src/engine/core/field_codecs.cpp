// How each field type reads from a scene file's JSON: with the scene-file reader, the only code
// that sees the JSON document.
#include <nlohmann/json.hpp>

#include "engine/core/scene_file.h"
#include "engine/core/type_registry.h"

namespace platform {

namespace {

// Whole numbers pass as well. Here and below the code relies on ctx.fail() not returning: what
// follows a check takes it as met.
float number(const Json& j, LoadContext& ctx) {
    if (!j.is_number()) ctx.fail("expected a number");
    return j.get<float>();
}

// Both counts are inclusive. The text in what completes the message for a wrong shape, a wrong
// count and a non-number element alike.
std::vector<float> numbers(const Json& j, size_t minCount, size_t maxCount, LoadContext& ctx,
                           const char* what) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount)
        ctx.fail(std::string("expected ") + what);
    std::vector<float> v;
    for (auto& e : j) {
        if (!e.is_number()) ctx.fail(std::string("expected ") + what);
        v.push_back(e.get<float>());
    }
    return v;
}
}  // namespace

// Names must match exactly, including case. On a miss the message lists the registered names, so a
// scene's author can see the choices.
void readEnum(const Json& j, std::type_index t, int& v, LoadContext& ctx) {
    const auto* names = enumRegistryFind(t);
    if (!names) ctx.fail("enum type not registered");
    if (!j.is_string()) ctx.fail("expected an enum name (string)");
    std::string s = j.get<std::string>();
    for (auto& [n, value] : *names)
        if (n == s) {
            v = value;
            return;
        }
    std::string all;
    for (auto& [n, value] : *names) all += (all.empty() ? "" : ", ") + n;
    ctx.fail("unknown enum value \"" + s + "\" (one of: " + all + ")");
}

// set does two jobs: it stores the component found on the object and returns false if the object
// has none of type t. A reference by object id is finished later, other forms at once.
void readComponentRef(const Json& j, std::type_index t, std::function<bool(SceneObject*)> set,
                      LoadContext& ctx) {
    // Copied now, because the callback may run when reading has moved on to another place in the
    // file.
    std::string where = ctx.where();
    // The object may not exist yet; resolve the component once it does.
    if (j.is_object() && j.contains("object")) {
        if (!j["object"].is_string()) ctx.fail("\"object\" must be a string id");
        // Captures copies only, and throws by itself instead of using ctx, so it depends on
        // nothing local to this call.
        ctx.resolveLater(j["object"].get<std::string>(), [set, where, t](SceneObject* o) {
            if (!set(o))
                throw SceneFileError(where + ": object \"" + o->name() + "\" has no " +
                                     componentTypeName(t));
        });
        return;
    }
    Ref<SceneObject> obj;
    // References by object id have left above, so obj is filled when read() returns and its
    // component can be looked up right away.
    FieldCodec<Ref<SceneObject>>::read(j, obj, ctx);
    if (!set(obj.get())) ctx.fail("object \"" + obj->name() + "\" has no " + componentTypeName(t));
}

// The array gets its full size before any element is read. Growing it step by step could move
// elements whose address a reference codec has kept for later.
void readArray(const Json& j, const std::function<void(size_t)>& resize,
               const std::function<void(const Json&, size_t)>& element, LoadContext& ctx) {
    if (!j.is_array()) ctx.fail("expected an array");
    resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        // Puts the index on the path, so an error names the element it came from.
        PathGuard g(ctx, std::to_string(i));
        element(j[i], i);
    }
}

// ---- codecs

void FieldCodec<int>::read(const Json& j, int& v, LoadContext& ctx) {
    // Not rounded: 3 is accepted, 3.0 is refused.
    if (!j.is_number_integer()) ctx.fail("expected an integer");
    v = j.get<int>();
}
void FieldCodec<float>::read(const Json& j, float& v, LoadContext& ctx) {
    v = number(j, ctx);
}
void FieldCodec<bool>::read(const Json& j, bool& v, LoadContext& ctx) {
    if (!j.is_boolean()) ctx.fail("expected true or false");
    v = j.get<bool>();
}
void FieldCodec<std::string>::read(const Json& j, std::string& v, LoadContext& ctx) {
    if (!j.is_string()) ctx.fail("expected a string");
    v = j.get<std::string>();
}
void FieldCodec<Vec2>::read(const Json& j, Vec2& v, LoadContext& ctx) {
    auto n = numbers(j, 2, 2, ctx, "a vector [x, y]");
    v = {n[0], n[1]};
}
void FieldCodec<Vec3>::read(const Json& j, Vec3& v, LoadContext& ctx) {
    auto n = numbers(j, 2, 3, ctx, "a vector [x, y, z]");
    // z may be left out: [4, 5] reads as (4, 5, 0).
    v = {n[0], n[1], n.size() > 2 ? n[2] : 0.f};
}
void FieldCodec<Color>::read(const Json& j, Color& v, LoadContext& ctx) {
    if (j.is_string()) {
        // "#rrggbb" or "#rrggbbaa"
        std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
            ctx.fail("expected a colour \"#rrggbb\"");
        // Reads the two digits at i as 0 to 1. "#ff8000" gives 1, 128 / 255 = about 0.5 and 0,
        // with alpha 1 as it has no fourth pair. What stoi throws on bad digits becomes an
        // ordinary load error.
        auto hex = [&](size_t i) {
            try {
                return std::stoi(s.substr(i, 2), nullptr, 16) / 255.f;
            } catch (...) {
                ctx.fail("expected a colour \"#rrggbb\"");
            }
        };
        v = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.f};
        return;
    }
    auto n = numbers(j, 3, 4, ctx, "a colour [r, g, b, a] or \"#rrggbb\"");
    // Array values are taken as they are, neither divided by 255 nor clamped.
    v = {n[0], n[1], n[2], n.size() > 3 ? n[3] : 1.f};
}
void FieldCodec<Sprite>::read(const Json& j, Sprite& v, LoadContext& ctx) {
    if (j.is_null()) {
        // null empties the field, so a scene can clear a sprite that was set before.
        v = {};
        return;
    }
    if (!j.is_string()) ctx.fail("expected a sprite name");
    v = ctx.assets().sprite(j.get<std::string>(), ctx);
}
void FieldCodec<ClipPtr>::read(const Json& j, ClipPtr& v, LoadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) ctx.fail("expected a sound clip name");
    v = ctx.assets().clip(j.get<std::string>(), ctx);
}

void FieldCodec<Ref<SceneObject>>::read(const Json& j, Ref<SceneObject>& v, LoadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    // Exactly one key is allowed, so a reference cannot name both an object and a template.
    if (!j.is_object() || j.size() != 1 || !(j.contains("object") || j.contains("template")))
        ctx.fail("expected a reference {\"object\": id} or {\"template\": name}");
    if (j.contains("template")) {
        if (!j["template"].is_string()) ctx.fail("\"template\" must be a string");
        v = &ctx.assets().templateObject(j["template"].get<std::string>(), &ctx);
        return;
    }
    if (!j["object"].is_string()) ctx.fail("\"object\" must be a string id");
    // The callback writes through this address, so v must stay where it is until the id is
    // resolved.
    Ref<SceneObject>* slot = &v;
    ctx.resolveLater(j["object"].get<std::string>(), [slot](SceneObject* o) { *slot = o; });
}

// A reference to an object that is itself in the map moves to the mapped one; one pointing
// elsewhere keeps its target, and null stays null.
void FieldCodec<Ref<SceneObject>>::copy(const Ref<SceneObject>& from, Ref<SceneObject>& to,
                                        const CopyMap& map) {
    to = from;
    if (SceneObject* o = from.get()) {
        auto it = map.find(o);
        if (it != map.end()) to = it->second;
    }
}

// The component type and the operation are looked up during loading, so a misspelt name fails here
// and not when the call is made. Whether the target has that component is not checked.
void FieldCodec<Call>::read(const Json& j, Call& v, LoadContext& ctx) {
    // {"target": {"object": id}, "call": "Type.Operation", "arg": value}
    if (!j.is_object() || !j.contains("target") || !j.contains("call"))
        ctx.fail("expected a call {\"target\": ref, \"call\": \"Type.Operation\"}");
    // Refusing other keys keeps a misspelt "arg" from being dropped silently.
    for (auto& [k, val] : j.items())
        if (k != "target" && k != "call" && k != "arg")
            ctx.fail("unknown key \"" + k + "\" in a call");
    {
        // The inner scope takes "target" off the path again before "call" is put on it.
        PathGuard g(ctx, "target");
        FieldCodec<Ref<SceneObject>>::read(j["target"], v.target, ctx);
    }
    PathGuard g(ctx, "call");
    if (!j["call"].is_string()) ctx.fail("expected \"Type.Operation\"");
    std::string c = j["call"].get<std::string>();
    // Split at the first dot, so any further dots belong to the operation's name.
    auto dot = c.find('.');
    if (dot == std::string::npos) ctx.fail("expected \"Type.Operation\"");
    v.component = c.substr(0, dot);
    v.operation = c.substr(dot + 1);
    const ComponentType* t = TypeRegistry::instance().find(v.component);
    if (!t) ctx.fail("unknown component type \"" + v.component + "\"");
    if (!t->operation(v.operation))
        ctx.fail(v.component + " has no operation \"" + v.operation + "\"");
    if (j.contains("arg")) {
        const Json& a = j["arg"];
        // Integers are tested first because is_number() holds for them too: 3 is kept as an int,
        // 3.5 as a float. Without "arg", v.arg keeps the value it had.
        if (a.is_number_integer())
            v.arg = a.get<int>();
        else if (a.is_number())
            v.arg = a.get<float>();
        else if (a.is_boolean())
            v.arg = a.get<bool>();
        else if (a.is_string())
            v.arg = a.get<std::string>();
        else
            ctx.fail("an argument must be a number, a boolean or a string");
    }
}

}  // namespace platform
