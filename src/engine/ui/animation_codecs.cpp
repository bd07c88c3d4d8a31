// How an animation controller reads from a scene file: a field codec, so it sees the JSON.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/ui/animation.h"
#include "engine/core/scene_file.h"

namespace platform {

namespace {

// Order must follow the AnimatedProperty enumerators: readTrack casts a position in this table
// straight to the enum, and its messages index the table by the enum.
const char* const kPropertyNames[] = {"position", "scale", "rotation", "color", "alpha", "offset"};

std::string joined(const std::vector<std::string>& names) {
    std::string all;
    for (auto& n : names) all += (all.empty() ? "" : ", ") + n;
    return all;
}

// Integers pass as well as fractions. As in the other readers here, the statement after a failed
// check uses the value as already checked, so ctx.fail must not return.
float readNumber(const Json& j, LoadContext& ctx) {
    if (!j.is_number()) ctx.fail("expected a number");
    return j.get<float>();
}

// Refusing "" keeps it free to mean "none", as it does for a state's phase.
std::string readName(const Json& j, LoadContext& ctx) {
    if (!j.is_string() || j.get<std::string>().empty()) ctx.fail("expected a non-empty name");
    return j.get<std::string>();
}

// Fails on the first key that is not in the list, so a misspelt optional key is reported instead
// of silently leaving its default. j must already be known to be an object: an array's items would
// come through with their indices as keys.
void onlyKeys(const Json& j, std::initializer_list<const char*> keys, LoadContext& ctx) {
    for (auto& [k, v] : j.items()) {
        bool known = false;
        std::string list;
        for (const char* key : keys) {
            known = known || k == key;
            list += (list.empty() ? "" : ", ") + std::string(key);
        }
        if (!known) {
            // Adds the offending key to the path, so that the message points at it and not at the
            // object around it.
            PathGuard g(ctx, k);
            ctx.fail("unknown key (" + list + ")");
        }
    }
}

// Returns a reference into j, so j must outlive its use. The check has to come first: on a const
// Json, operator[] with an absent key is undefined. Callers open the PathGuard for the key only
// afterwards, so a missing key is reported against the enclosing object.
const Json& required(const Json& j, const char* key, LoadContext& ctx) {
    if (!j.contains(key)) ctx.fail(std::string("\"") + key + "\" is missing");
    return j[key];
}

// Appends to t.times, t.values and t.still, so t must arrive fresh. length is the clip's length,
// already read and checked.
void readTrack(const Json& j, AnimationTrack& t, float length, LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("expected a track {\"target\", \"property\", \"keys\"}");
    onlyKeys(j, {"target", "property", "keys", "still"}, ctx);
    if (j.contains("target")) {
        PathGuard g(ctx, "target");
        FieldCodec<std::string>::read(j["target"], t.target, ctx);
    }
    {
        const Json& p = required(j, "property", ctx);
        PathGuard g(ctx, "property");
        // A property that is not a string becomes "", which matches no table entry; the message
        // then shows its raw JSON.
        std::string name = p.is_string() ? p.get<std::string>() : "";
        auto* end = std::end(kPropertyNames);
        auto* it = std::find(std::begin(kPropertyNames), end, name);
        if (it == end)
            ctx.fail("unknown property \"" + (p.is_string() ? name : p.dump()) +
                     "\" (one of: position, scale, rotation, color, alpha, offset)");
        t.property = static_cast<AnimatedProperty>(it - std::begin(kPropertyNames));
    }
    const Json& keys = required(j, "keys", ctx);
    PathGuard g(ctx, "keys");
    if (!keys.is_array() || keys.empty()) ctx.fail("expected an array of keys [time, value...]");
    // The property is read before the keys because it decides their size: position has 2 values,
    // so each key must be [time, x, y], 3 numbers.
    const size_t width = static_cast<size_t>(valueCount(t.property));
    for (size_t i = 0; i < keys.size(); ++i) {
        PathGuard k(ctx, std::to_string(i));
        const Json& key = keys[i];
        if (!key.is_array() || key.size() != width + 1)
            ctx.fail("a " + std::string(kPropertyNames[static_cast<int>(t.property)]) +
                     " key is [time, " + std::to_string(width) + " value" + (width > 1 ? "s" : "") +
                     "]");
        for (auto& n : key)
            if (!n.is_number()) ctx.fail("a key holds numbers only");
        float time = key[0].get<float>();
        // Both ends are allowed. Both sides are floats, so a key at 0.4 in a clip of length 0.4
        // compares equal and passes.
        if (time < 0 || time > length)
            ctx.fail("the key's time lies outside the clip (0 to its length)");
        // Equal times pass; only a step backwards fails.
        if (!t.times.empty() && time < t.times.back()) ctx.fail("keys must be in time order");
        t.times.push_back(time);
        // Values lie flat, without the time: value v (from 1) of key i lands at values[i * width +
        // v - 1]. For a color track of width 4, the red of key 2 is values[8].
        for (size_t v = 1; v <= width; ++v) t.values.push_back(key[v].get<float>());
    }
    // Left out, t.still stays empty and the track plays as keyed. An empty array is no substitute:
    // its size differs from width and fails.
    if (j.contains("still")) {
        PathGuard s(ctx, "still");
        const Json& still = j["still"];
        if (!still.is_array() || still.size() != width)
            ctx.fail("the still value of a " +
                     std::string(kPropertyNames[static_cast<int>(t.property)]) + " track is " +
                     std::to_string(width) + " number" + (width > 1 ? "s" : ""));
        for (auto& n : still) {
            if (!n.is_number()) ctx.fail("a still value holds numbers only");
            t.still.push_back(n.get<float>());
        }
    }
}

// previous is the time of the event before this one, or 0 for the first. Events may share a time,
// and they keep their order in the file.
void readEvent(const Json& j, AnimationEvent& e, float length, float previous, LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("expected an event {\"time\": seconds, \"call\": call}");
    onlyKeys(j, {"time", "call"}, ctx);
    {
        const Json& v = required(j, "time", ctx);
        PathGuard g(ctx, "time");
        e.time = readNumber(v, ctx);
        if (e.time < 0 || e.time > length)
            ctx.fail("the event's time lies outside the clip (0 to its length)");
        if (e.time < previous) ctx.fail("events must be in time order");
    }
    const Json& call = required(j, "call", ctx);
    PathGuard g(ctx, "call");
    // Only an absent "target" means the controller's own object. An explicit null, or a call that
    // is not an object, goes to the Call codec as it stands and leaves onOwnObject false.
    if (call.is_object() && !call.contains("target")) {
        // Works on a copy because j is const; the null gives the Call codec a "target" key to
        // read.
        Json withTarget = call;
        withTarget["target"] = nullptr;
        e.onOwnObject = true;
        FieldCodec<Call>::read(withTarget, e.call, ctx);
    } else {
        FieldCodec<Call>::read(call, e.call, ctx);
    }
}

// Length is read before tracks and events, since both check their times against it.
void readClip(const Json& j, AnimationClip& c, LoadContext& ctx) {
    if (!j.is_object())
        ctx.fail("expected a clip {\"name\", \"length\", \"loop\", \"tracks\", \"events\"}");
    onlyKeys(j, {"name", "length", "loop", "tracks", "events"}, ctx);
    {
        const Json& v = required(j, "name", ctx);
        PathGuard g(ctx, "name");
        c.name = readName(v, ctx);
    }
    {
        const Json& v = required(j, "length", ctx);
        PathGuard g(ctx, "length");
        c.length = readNumber(v, ctx);
        // Tested after the conversion to float, so a positive number too small for a float, such
        // as 1e-60, has become 0 and is refused too.
        if (!(c.length > 0)) ctx.fail("a clip's length must be more than 0 seconds");
    }
    if (j.contains("loop")) {
        PathGuard g(ctx, "loop");
        FieldCodec<bool>::read(j["loop"], c.loop, ctx);
    }
    if (j.contains("tracks")) {
        PathGuard g(ctx, "tracks");
        if (!j["tracks"].is_array()) ctx.fail("expected an array of tracks");
        c.tracks.resize(j["tracks"].size());
        for (size_t i = 0; i < c.tracks.size(); ++i) {
            PathGuard t(ctx, std::to_string(i));
            readTrack(j["tracks"][i], c.tracks[i], c.length, ctx);
        }
    }
    if (j.contains("events")) {
        PathGuard g(ctx, "events");
        if (!j["events"].is_array()) ctx.fail("expected an array of events");
        // Calls resolve their targets into these elements after the file is read: no reallocation.
        c.events.resize(j["events"].size());
        for (size_t i = 0; i < c.events.size(); ++i) {
            PathGuard e(ctx, std::to_string(i));
            readEvent(j["events"][i], c.events[i], c.length, i ? c.events[i - 1].time : 0.f, ctx);
        }
    }
}

}  // namespace

// ---- scene files

void FieldCodec<AnimationGraph>::read(const Json& j, AnimationGraph& g, LoadContext& ctx) {
    // The sections are read in order of dependence: clips before states, which refer to them by
    // index, and state names before "next" and the transitions.
    if (!j.is_object())
        ctx.fail("expected a controller {\"parameters\", \"clips\", \"states\", \"transitions\"}");
    onlyKeys(j, {"parameters", "clips", "states", "transitions"}, ctx);
    // Parameters and transitions are appended below, so without this reset a second read into the
    // same graph would add to the old ones.
    g = {};

    if (j.contains("parameters")) {
        PathGuard p(ctx, "parameters");
        if (!j["parameters"].is_object()) ctx.fail("expected {\"name\": number, ...}");
        for (auto& [name, value] : j["parameters"].items()) {
            PathGuard n(ctx, name);
            g.parameters.emplace_back(name, readNumber(value, ctx));
        }
    }

    // Runs parallel to g.clips: a name's position here is the clip index stored in a state.
    std::vector<std::string> clipNames;
    if (j.contains("clips")) {
        PathGuard p(ctx, "clips");
        if (!j["clips"].is_array()) ctx.fail("expected an array of clips");
        g.clips.resize(j["clips"].size());
        for (size_t i = 0; i < g.clips.size(); ++i) {
            PathGuard c(ctx, std::to_string(i));
            readClip(j["clips"][i], g.clips[i], ctx);
            // The clip's own name is not in the list yet, so only earlier clips can match. A
            // repeated name would make the lookup by name ambiguous.
            if (std::find(clipNames.begin(), clipNames.end(), g.clips[i].name) != clipNames.end()) {
                PathGuard n(ctx, "name");
                ctx.fail("the clip name \"" + g.clips[i].name + "\" is used twice");
            }
            clipNames.push_back(g.clips[i].name);
        }
    }

    // State names first: a state's "next" and the transitions may name any of them.
    std::vector<std::string> stateNames;
    // Named, not a temporary, so that the reference below stays valid to the end of the function
    // and neither branch copies the JSON.
    const Json empty = Json::array();
    const Json& states = j.contains("states") ? j["states"] : empty;
    {
        PathGuard p(ctx, "states");
        if (!states.is_array()) ctx.fail("expected an array of states");
        for (size_t i = 0; i < states.size(); ++i) {
            PathGuard s(ctx, std::to_string(i));
            if (!states[i].is_object())
                ctx.fail("expected a state {\"name\", \"clip\", \"speed\", \"phase\", \"next\"}");
            const Json& v = required(states[i], "name", ctx);
            PathGuard n(ctx, "name");
            std::string name = readName(v, ctx);
            // stateIndex turns "any" into -1, so a state of that name could never be meant by a
            // transition's "from".
            if (name == "any")
                ctx.fail("\"any\" stands for every state in transitions; name the state otherwise");
            if (std::find(stateNames.begin(), stateNames.end(), name) != stateNames.end())
                ctx.fail("the state name \"" + name + "\" is used twice");
            stateNames.push_back(name);
        }
    }
    // Turns a state name into its index: with states Idle and Out, "Out" gives 1. Where anyAllowed
    // is false, "any" fails like an unknown name, because no state can bear it.
    auto stateIndex = [&](const Json& v, bool anyAllowed) {
        std::string name = readName(v, ctx);
        if (anyAllowed && name == "any") return -1;
        auto it = std::find(stateNames.begin(), stateNames.end(), name);
        if (it == stateNames.end())
            ctx.fail("no state \"" + name + "\" (states: " + joined(stateNames) + ")");
        return static_cast<int>(it - stateNames.begin());
    };

    {
        PathGuard p(ctx, "states");
        g.states.resize(states.size());
        // Second pass: the first has already checked that each entry is an object with a usable
        // name, so stateNames[i] exists for each i.
        for (size_t i = 0; i < states.size(); ++i) {
            PathGuard s(ctx, std::to_string(i));
            const Json& sj = states[i];
            AnimationState& st = g.states[i];
            onlyKeys(sj, {"name", "clip", "speed", "phase", "next"}, ctx);
            st.name = stateNames[i];
            if (sj.contains("clip")) {
                PathGuard c(ctx, "clip");
                std::string name = readName(sj["clip"], ctx);
                auto it = std::find(clipNames.begin(), clipNames.end(), name);
                if (it == clipNames.end())
                    ctx.fail("no clip \"" + name + "\" (clips: " + joined(clipNames) + ")");
                // A state without "clip" keeps -1 and plays nothing.
                st.clip = static_cast<int>(it - clipNames.begin());
            }
            if (sj.contains("speed")) {
                PathGuard c(ctx, "speed");
                st.speed = readNumber(sj["speed"], ctx);
                // Zero is accepted.
                if (st.speed < 0) ctx.fail("a state's speed cannot be negative");
            }
            if (sj.contains("phase")) {
                PathGuard c(ctx, "phase");
                st.phase = readName(sj["phase"], ctx);
            }
            // Must follow the reading of "clip", whose index the two checks use. The test for -1
            // comes first, because it guards the access to g.clips.
            if (sj.contains("next")) {
                PathGuard c(ctx, "next");
                st.next = stateIndex(sj["next"], false);
                if (st.clip < 0)
                    ctx.fail("\"next\" follows the end of a clip, and this state plays none");
                if (g.clips[st.clip].loop)
                    ctx.fail("\"next\" follows the end of a clip, and the clip \"" +
                             g.clips[st.clip].name + "\" loops: it never ends");
            }
        }
    }

    if (j.contains("transitions")) {
        PathGuard p(ctx, "transitions");
        const Json& ts = j["transitions"];
        if (!ts.is_array()) ctx.fail("expected an array of transitions");
        for (size_t i = 0; i < ts.size(); ++i) {
            PathGuard t(ctx, std::to_string(i));
            if (!ts[i].is_object())
                ctx.fail("expected a transition {\"from\", \"to\", \"trigger\"}");
            onlyKeys(ts[i], {"from", "to", "trigger"}, ctx);
            AnimationTransition tr;
            {
                const Json& v = required(ts[i], "from", ctx);
                PathGuard f(ctx, "from");
                // Only "from" may be "any"; "to" has to name one definite state.
                tr.from = stateIndex(v, true);
            }
            {
                const Json& v = required(ts[i], "to", ctx);
                PathGuard f(ctx, "to");
                tr.to = stateIndex(v, false);
            }
            const Json& v = required(ts[i], "trigger", ctx);
            PathGuard f(ctx, "trigger");
            tr.trigger = readName(v, ctx);
            g.transitions.push_back(std::move(tr));
        }
    }
}

// Clips, states and transitions refer to each other by index, so plain assignment keeps those
// links right. Only the calls in events can hold references to scene objects and need the map.
void FieldCodec<AnimationGraph>::copy(const AnimationGraph& from, AnimationGraph& to,
                                      const CopyMap& map) {
    // Has to come before the loop: it gives to the same clips and events, so the indices below fit
    // both, and done later it would overwrite the remapped calls.
    to = from;
    // Event calls aimed inside the copied tree follow the copy.
    for (size_t c = 0; c < from.clips.size(); ++c)
        for (size_t e = 0; e < from.clips[c].events.size(); ++e)
            FieldCodec<Call>::copy(from.clips[c].events[e].call, to.clips[c].events[e].call, map);
}

}  // namespace platform
