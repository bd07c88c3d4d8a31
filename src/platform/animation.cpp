/*
 * Reads animation controllers from scene files and plays them: a state machine whose states may
 * each play a clip of keyed tracks and events. Loading checks names, times and key shapes and
 * turns state and clip names into indices. Entering a state binds its clip's tracks to scene
 * objects and shows the starting pose at once; each onAnimate then moves the playhead, writes the
 * pose, fires the events passed and follows "next" at the clip's end. Triggers stay pending until
 * a transition uses them, and a count of entries tells a running frame that an event has changed
 * the state.
 */
#include "platform/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime.h"
#include "platform/scene_file.h"
#include "platform/ui.h"

namespace platform {

namespace {

// Frame times summed in floating point fall a hair short of a clip's end; sequences that wait for
// a clip's length use the same allowance, so both agree on the frame the clip ends in.
constexpr double kSlack = 1e-6;
// A frame that spans more passes of a very short looping clip fires the events of the last ones.
constexpr long long kMaxPassesPerFrame = 64;

// The order is that of AnimatedProperty: readTrack casts an index in this table to the enum, and
// the error messages index back with it. A new property needs its place here, in valueCount, in
// apply and in readTrack's message.
const char* const kPropertyNames[] = {"position", "scale", "rotation", "color", "alpha"};

std::string joined(const std::vector<std::string>& names) {
    std::string all;
    for (auto& n : names) all += (all.empty() ? "" : ", ") + n;
    return all;
}

float readNumber(const Json& j, LoadContext& ctx) {
    // The code after a check relies on ctx.fail not returning. The same holds further down, for
    // example where readTrack turns the position of a found property name into the enum.
    if (!j.is_number()) ctx.fail("expected a number");
    return j.get<float>();
}

std::string readName(const Json& j, LoadContext& ctx) {
    if (!j.is_string() || j.get<std::string>().empty()) ctx.fail("expected a non-empty name");
    return j.get<std::string>();
}

// Refuses a misspelt key, which would otherwise be ignored in silence. The inner loop goes on
// after a match because it also builds the list of allowed keys for the message.
void onlyKeys(const Json& j, std::initializer_list<const char*> keys, LoadContext& ctx) {
    for (auto& [k, v] : j.items()) {
        bool known = false;
        std::string list;
        for (const char* key : keys) {
            known = known || k == key;
            list += (list.empty() ? "" : ", ") + std::string(key);
        }
        if (!known) {
            PathGuard g(ctx, k);
            ctx.fail("unknown key (" + list + ")");
        }
    }
}

// Callers use this before they open the PathGuard for the key, so a missing key is reported at the
// object that lacks it and a bad value at the key itself.
const Json& required(const Json& j, const char* key, LoadContext& ctx) {
    if (!j.contains(key)) ctx.fail(std::string("\"") + key + "\" is missing");
    return j[key];
}

void readTrack(const Json& j, AnimationTrack& t, float length, LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("expected a track {\"target\", \"property\", \"keys\"}");
    onlyKeys(j, {"target", "property", "keys"}, ctx);
    if (j.contains("target")) {
        PathGuard g(ctx, "target");
        FieldCodec<std::string>::read(j["target"], t.target, ctx);
    }
    {
        const Json& p = required(j, "property", ctx);
        PathGuard g(ctx, "property");
        std::string name = p.is_string() ? p.get<std::string>() : "";
        auto* end = std::end(kPropertyNames);
        auto* it = std::find(std::begin(kPropertyNames), end, name);
        if (it == end)
            ctx.fail("unknown property \"" + (p.is_string() ? name : p.dump()) +
                     "\" (one of: position, scale, rotation, color, alpha)");
        t.property = static_cast<AnimatedProperty>(it - std::begin(kPropertyNames));
    }
    const Json& keys = required(j, "keys", ctx);
    PathGuard g(ctx, "keys");
    if (!keys.is_array() || keys.empty()) ctx.fail("expected an array of keys [time, value...]");
    // A key is flat: its time, then width values. The position key [0.5, 10, 20] has width 2 and
    // size 3. Times and values go to separate lists, so the values of key i start at i * width,
    // which is how sample finds them.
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
        if (time < 0 || time > length)
            ctx.fail("the key's time lies outside the clip (0 to its length)");
        // Equal times pass, and two keys at one time make a sudden jump. Going back in time is
        // refused because sample searches the times by halves and needs them sorted.
        if (!t.times.empty() && time < t.times.back()) ctx.fail("keys must be in time order");
        t.times.push_back(time);
        for (size_t v = 1; v <= width; ++v) t.values.push_back(key[v].get<float>());
    }
}

void readEvent(const Json& j, AnimationEvent& e, float length, float previous, LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("expected an event {\"time\": seconds, \"call\": call}");
    onlyKeys(j, {"time", "call"}, ctx);
    {
        const Json& v = required(j, "time", ctx);
        PathGuard g(ctx, "time");
        e.time = readNumber(v, ctx);
        if (e.time < 0 || e.time > length)
            ctx.fail("the event's time lies outside the clip (0 to its length)");
        // Equal times are allowed; such events fire in the order of the file.
        if (e.time < previous) ctx.fail("events must be in time order");
    }
    const Json& call = required(j, "call", ctx);
    PathGuard g(ctx, "call");
    // A call without a target is meant for the controller's own object, which is not known while
    // the clip is read. The codec is given a null target, and the flag lets fireEvents fill in the
    // object later. A null written in the file leaves the flag unset.
    if (call.is_object() && !call.contains("target")) {
        Json withTarget = call;
        withTarget["target"] = nullptr;
        e.onOwnObject = true;
        FieldCodec<Call>::read(withTarget, e.call, ctx);
    } else {
        FieldCodec<Call>::read(call, e.call, ctx);
    }
}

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
        // Has to be read before the tracks and events, which check their times against it.
        const Json& v = required(j, "length", ctx);
        PathGuard g(ctx, "length");
        c.length = readNumber(v, ctx);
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

// The number of values in one key, which is also the step from key to key in a track's values.
// apply samples into a buffer of 4 floats, so a wider property needs a larger buffer there.
int valueCount(AnimatedProperty p) {
    switch (p) {
        case AnimatedProperty::Position:
            return 2;
        case AnimatedProperty::Scale:
            return 2;
        case AnimatedProperty::Rotation:
            return 1;
        case AnimatedProperty::Color:
            return 4;
        case AnimatedProperty::Alpha:
            return 1;
    }
    return 1;
}

void AnimationTrack::sample(float t, float* out) const {
    const size_t w = static_cast<size_t>(valueCount(property));
    const size_t n = times.size();
    if (n == 0) return;
    // This finds the first key later than t. With times 0, 1, 1, 2 and t = 1 it is key 3, so the
    // second of the two keys at 1 is the one that counts.
    size_t hi =
        static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
    // Before the first key and from the last one on, the nearest key's values hold; nothing is
    // extrapolated. A track with a single key is therefore constant.
    if (hi == 0 || hi == n) {
        const float* key = &values[(hi == 0 ? 0 : n - 1) * w];
        std::copy(key, key + w, out);
        return;
    }
    size_t lo = hi - 1;
    // Here times[lo] <= t < times[hi], so the divisor is above 0 even when keys share a time.
    // Values 10 at 0 s and 30 at 2 s give f = 0.25 and the value 15 at t = 0.5.
    float f = (t - times[lo]) / (times[hi] - times[lo]);
    for (size_t v = 0; v < w; ++v) out[v] = lerp(values[lo * w + v], values[hi * w + v], f);
}

// ---- scene files

void FieldCodec<AnimationGraph>::read(const Json& j, AnimationGraph& g, LoadContext& ctx) {
    if (!j.is_object())
        ctx.fail("expected a controller {\"parameters\", \"clips\", \"states\", \"transitions\"}");
    onlyKeys(j, {"parameters", "clips", "states", "transitions"}, ctx);
    // Clears what the graph held before, since parameters and transitions are appended below.
    g = {};

    if (j.contains("parameters")) {
        PathGuard p(ctx, "parameters");
        if (!j["parameters"].is_object()) ctx.fail("expected {\"name\": number, ...}");
        for (auto& [name, value] : j["parameters"].items()) {
            PathGuard n(ctx, name);
            g.parameters.emplace_back(name, readNumber(value, ctx));
        }
    }

    std::vector<std::string> clipNames;
    if (j.contains("clips")) {
        PathGuard p(ctx, "clips");
        if (!j["clips"].is_array()) ctx.fail("expected an array of clips");
        g.clips.resize(j["clips"].size());
        for (size_t i = 0; i < g.clips.size(); ++i) {
            PathGuard c(ctx, std::to_string(i));
            readClip(j["clips"][i], g.clips[i], ctx);
            // States refer to clips by name and take the first match, so a second clip of the same
            // name could not be reached.
            if (std::find(clipNames.begin(), clipNames.end(), g.clips[i].name) != clipNames.end()) {
                PathGuard n(ctx, "name");
                ctx.fail("the clip name \"" + g.clips[i].name + "\" is used twice");
            }
            clipNames.push_back(g.clips[i].name);
        }
    }

    // State names first: a state's "next" and the transitions may name any of them.
    std::vector<std::string> stateNames;
    // A missing "states" is read as an empty list. Such a controller loads, and onCreate then has
    // no state to enter.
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
            if (name == "any")
                ctx.fail("\"any\" stands for every state in transitions; name the state otherwise");
            if (std::find(stateNames.begin(), stateNames.end(), name) != stateNames.end())
                ctx.fail("the state name \"" + name + "\" is used twice");
            stateNames.push_back(name);
        }
    }
    // Turns a state's name into its index. The result -1 means "any" and is accepted only for a
    // transition's "from"; "next" and "to" must name one real state.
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
                st.clip = static_cast<int>(it - clipNames.begin());
            }
            if (sj.contains("speed")) {
                PathGuard c(ctx, "speed");
                st.speed = readNumber(sj["speed"], ctx);
                if (st.speed < 0) ctx.fail("a state's speed cannot be negative");
            }
            if (sj.contains("phase")) {
                PathGuard c(ctx, "phase");
                st.phase = readName(sj["phase"], ctx);
            }
            // Comes after "clip", because both checks below use the clip index found there.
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
        // The order of the file is kept and matters: settleTriggers takes the first transition
        // that fits. For one state to react differently to a trigger, its transition must stand
        // before the "any" one with the same trigger.
        for (size_t i = 0; i < ts.size(); ++i) {
            PathGuard t(ctx, std::to_string(i));
            if (!ts[i].is_object())
                ctx.fail("expected a transition {\"from\", \"to\", \"trigger\"}");
            onlyKeys(ts[i], {"from", "to", "trigger"}, ctx);
            AnimationTransition tr;
            {
                const Json& v = required(ts[i], "from", ctx);
                PathGuard f(ctx, "from");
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

void FieldCodec<AnimationGraph>::copy(const AnimationGraph& from, AnimationGraph& to,
                                      const CopyMap& map) {
    // The plain assignment also gives both graphs the same number of clips and events, so the
    // loops can use one pair of indices for both.
    to = from;
    // Event calls aimed inside the copied tree follow the copy.
    for (size_t c = 0; c < from.clips.size(); ++c)
        for (size_t e = 0; e < from.clips[c].events.size(); ++e)
            FieldCodec<Call>::copy(from.clips[c].events[e].call, to.clips[c].events[e].call, map);
}

// ---- the controller

AnimationClip* AnimationController::currentClip() {
    // Code may replace the description at run time; until the next Play the old state is gone.
    if (state_ < 0 || state_ >= static_cast<int>(controller.states.size())) return nullptr;
    // A state without a clip has a negative index here. Callers take null as nothing to play:
    // length 0, no pose and no events.
    int c = controller.states[state_].clip;
    return c < 0 || c >= static_cast<int>(controller.clips.size()) ? nullptr : &controller.clips[c];
}

const AnimationClip* AnimationController::currentClip() const {
    return const_cast<AnimationController*>(this)->currentClip();
}

float AnimationController::CurrentClipLength() const {
    const AnimationClip* c = currentClip();
    return c ? c->length : 0.f;
}

const std::string& AnimationController::CurrentState() const {
    // The function returns a reference, so the empty name must outlive the call.
    static const std::string none;
    return state_ < 0 || state_ >= static_cast<int>(controller.states.size())
               ? none
               : controller.states[state_].name;
}

// Values set here are kept apart from the description's parameters, which stay unchanged as
// defaults. A name that the description does not list is accepted too.
void AnimationController::SetFloat(const std::string& name, float value) {
    for (auto& [n, v] : floats_)
        if (n == name) {
            v = value;
            return;
        }
    floats_.emplace_back(name, value);
}

// A value set at run time wins over the description's default, and an unknown name gives 0.
float AnimationController::GetFloat(const std::string& name) const {
    for (auto& [n, v] : floats_)
        if (n == name) return v;
    for (auto& [n, v] : controller.parameters)
        if (n == name) return v;
    return 0;
}

// Seconds by which the playhead is shifted into the clip, taken from the float that the state's
// "phase" names. onAnimate asks again each frame, so a changed float moves the pose of a running
// state.
double AnimationController::phaseOffset() const {
    const AnimationClip* c = currentClip();
    if (!c) return 0;
    const std::string& p = controller.states[state_].phase;
    if (p.empty()) return 0;
    double f = GetFloat(p);
    // Only the fraction counts. In a 2 s clip, 1.25 gives 0.5 s, and -0.25 gives 1.5 s because
    // floor rounds down to -1.
    return (f - std::floor(f)) * c->length;
}

void AnimationController::onCreate() {
    // A state entered earlier, by Play or by an "any" transition, is kept. Otherwise the first
    // state in the file is the starting one.
    if (state_ < 0 && !controller.states.empty()) enter(0);
    settleTriggers();
}

// Playing the current state starts it again from the beginning. Pending triggers are tried right
// after, so the controller can end up in another state than the one asked for. An unknown name
// throws and leaves the current state running.
void AnimationController::Play(std::string state) {
    for (size_t i = 0; i < controller.states.size(); ++i)
        if (controller.states[i].name == state) {
            enter(static_cast<int>(i));
            settleTriggers();
            return;
        }
    throw MissingPart(object().path() + ": AnimationController has no state \"" + state + "\"");
}

// A trigger set twice before it is used counts once. If no transition fits now, it stays pending
// and can fire in a later state.
void AnimationController::SetTrigger(std::string trigger) {
    if (std::find(triggers_.begin(), triggers_.end(), trigger) == triggers_.end())
        triggers_.push_back(std::move(trigger));
    settleTriggers();
}

void AnimationController::settleTriggers() {
    // Every change uses up one trigger, so this ends.
    while (!triggers_.empty()) {
        const AnimationTransition* fire = nullptr;
        // The order of the transitions decides, not the order in which triggers were set. With
        // "go" and "fast" pending in idle, idle to walk on "go" and then walk to run on "fast"
        // both happen within one call.
        for (auto& t : controller.transitions)
            if ((t.from < 0 || t.from == state_) &&
                std::find(triggers_.begin(), triggers_.end(), t.trigger) != triggers_.end()) {
                fire = &t;
                break;
            }
        if (!fire) return;
        std::erase(triggers_, fire->trigger);
        enter(fire->to);
    }
}

// Restarts the clock even when the state is already the current one. Targets are bound before
// apply, which writes through them, and the pose is set at once so that the object does not show
// the old one until the next frame.
void AnimationController::enter(int state) {
    state_ = state;
    time_ = 0;
    fresh_ = true;
    ended_ = false;
    // fireEvents compares this count and not state_, which would miss a state that was entered
    // again.
    ++entered_;
    bindTargets();
    apply(phaseOffset());
}

// Looks up the object and component of each track once per entry, so frames need no search of the
// tree. A child added or renamed later is picked up when a state is next entered. Entry i of
// bound_ belongs to track i of the clip.
void AnimationController::bindTargets() {
    bound_.clear();
    const AnimationClip* clip = currentClip();
    if (!clip) return;
    bound_.resize(clip->tracks.size());
    for (size_t i = 0; i < clip->tracks.size(); ++i) {
        const AnimationTrack& t = clip->tracks[i];
        Bound& b = bound_[i];
        SceneObject* o = &object();
        // Walks the path one name at a time: "A/B" looks for A under this object, then for B under
        // A, and stops at the first child not found. An empty target skips the loop and means the
        // controller's own object.
        for (size_t start = 0; o && start < t.target.size();) {
            size_t slash = t.target.find('/', start);
            if (slash == std::string::npos) slash = t.target.size();
            o = o->findChild(t.target.substr(start, slash - start));
            start = slash + 1;
        }
        std::string missing;
        if (!o) {
            missing = "no child \"" + t.target + "\"";
        } else if (t.property == AnimatedProperty::Color) {
            b.graphic = o->tryComponent<Graphic>();
            if (!b.graphic) missing = "no Image or Text on \"" + o->name() + "\"";
        } else if (t.property == AnimatedProperty::Alpha) {
            b.fade = o->tryComponent<GroupFade>();
            if (!b.fade) missing = "no GroupFade on \"" + o->name() + "\"";
        }
        b.object = o;
        if (!missing.empty()) {
            // The other tracks go on; this one waits for the next time its state is entered.
            b.missing = true;
            if (Runtime* rt = Runtime::currentOrNull())
                rt->reportMissing(object().path() + ": clip \"" + clip->name + "\" animates " +
                                  kPropertyNames[static_cast<int>(t.property)] + " but there is " +
                                  missing);
        }
    }
}

void AnimationController::apply(double playhead) {
    const AnimationClip* clip = currentClip();
    if (!clip) return;
    // A looping playhead wraps, so 5 s in a 2 s clip shows the pose at 1 s. Without a loop it
    // stops at the clip's end and holds the last pose.
    double at = clip->loop ? std::fmod(playhead, static_cast<double>(clip->length))
                           : std::clamp(playhead, 0.0, static_cast<double>(clip->length));
    float v[4];
    for (size_t i = 0; i < clip->tracks.size() && i < bound_.size(); ++i) {
        const Bound& b = bound_[i];
        SceneObject* o = b.object.get();
        // The object is asked for again each frame, as are the graphic and the fade below, because
        // it may have gone since the state was entered.
        if (b.missing || !o) continue;
        const AnimationTrack& t = clip->tracks[i];
        t.sample(static_cast<float>(at), v);
        switch (t.property) {
            case AnimatedProperty::Position:
                o->setAnchoredPosition({v[0], v[1]});
                break;
            case AnimatedProperty::Scale: {
                // A scale key holds only x and y, so z is taken from the object.
                Vec3 s = o->localScale();
                o->setLocalScale({v[0], v[1], s.z});
                break;
            }
            case AnimatedProperty::Rotation:
                o->setLocalRotation(v[0]);
                break;
            case AnimatedProperty::Color:
                if (Graphic* g = b.graphic.get()) g->color = {v[0], v[1], v[2], v[3]};
                break;
            case AnimatedProperty::Alpha:
                if (GroupFade* f = b.fade.get()) f->alpha = v[0];
                break;
        }
    }
}

// Fires the events with from <= time < to. One frame's end is the next one's start, so an event on
// the border fires once. Returns false if a call removed this controller or entered a state; the
// caller must then stop.
bool AnimationController::fireEvents(double from, double to, bool reachedEnd) {
    AnimationClip* clip = currentClip();
    if (!clip || clip->events.empty()) return true;
    Ref<AnimationController> self(this);
    const unsigned mark = entered_;
    auto fire = [&](AnimationEvent& e) {
        // Once filled in, the target stays in the event for later passes.
        if (e.onOwnObject && !e.call.target) e.call.target = &object();
        Runtime::current().guarded([&] { e.call.invoke(); });
        // The test of self comes first: entered_ cannot be read when the controller is gone.
        return self && entered_ == mark;
    };
    if (!clip->loop) {
        // On the last frame the upper bound is dropped, so an event exactly at the clip's length
        // fires even when to equals that length.
        for (auto& e : clip->events)
            if (e.time >= from && (e.time < to || reachedEnd) && !fire(e)) return false;
        return true;
    }
    const double length = clip->length;
    // An event at the clip's end belongs to the pass before the one the playhead is in; there is
    // no pass before the first.
    long long first = std::max(0LL, static_cast<long long>(std::floor(from / length)) - 1);
    long long last = static_cast<long long>(std::floor(to / length));
    first = std::max(first, last - kMaxPassesPerFrame);
    for (long long pass = first; pass <= last; ++pass)
        for (auto& e : clip->events) {
            // Times are counted from the first pass on. In a 2 s clip, an event at 2 s in pass 1
            // falls at 1 * 2 + 2 = 4, so a window that starts at 4 has to look at pass 1 as well
            // as pass 2.
            double at = static_cast<double>(pass) * length + e.time;
            if (at >= from && at < to && !fire(e)) return false;
        }
    return true;
}

// The pose is written before the events fire, so their calls see the objects as this frame shows
// them. A state whose clip has ended does nothing more here.
void AnimationController::onAnimate() {
    AnimationClip* clip = currentClip();
    if (!clip || ended_) return;
    const AnimationState& state = controller.states[state_];
    const double offset = phaseOffset();
    // The first frame of a state starts at its very beginning, so an event at 0 fires in it.
    const double from = time_ + offset + (fresh_ ? 0 : kSlack);
    // For a looping clip this keeps growing past the length; apply and fireEvents do the wrapping.
    // At speed 0 it stands still, and only an event at the very start can fire, in the first
    // frame.
    time_ += static_cast<double>(frameTime()) * state.speed;
    fresh_ = false;
    // With no phase and speed 1, frames of 0.1 s give the windows 0 to 0.100001 and 0.100001 to
    // 0.200001, which meet without gap or overlap.
    const double to = time_ + offset + kSlack;
    const bool reachedEnd = !clip->loop && to >= clip->length;
    // The end pose is taken at the exact length, since the slack can end the clip slightly before
    // time_ gets there.
    apply(reachedEnd ? clip->length : time_ + offset);
    // After false this object may be gone, or a new state may be running whose time and flags must
    // not be overwritten, so no member may be touched.
    if (!fireEvents(from, to, reachedEnd)) return;
    if (reachedEnd) {
        // Set before enter, which clears it for the new state. Without a "next" it stays set, and
        // the last pose holds until Play or a trigger enters a state.
        ended_ = true;
        if (state.next >= 0) {
            // The next state starts at time 0: if a 1 s clip is left at 1.03 s, the extra 0.03 s
            // is dropped. Triggers that were waiting for this state are then tried at once.
            enter(state.next);
            settleTriggers();
        }
    }
}

// ---- registration

void registerAnimationComponents() {
    // Scene files use these names, so a changed string no longer matches files already written.
    // The controller field is read and copied by the FieldCodec functions above.
    registerComponent<AnimationController>("AnimationController")
        .field("controller", &AnimationController::controller)
        .operation("Play", &AnimationController::Play)
        .operation("SetTrigger", &AnimationController::SetTrigger);
}

}  // namespace platform
