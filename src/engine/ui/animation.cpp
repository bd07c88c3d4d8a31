/*
 * Plays a controller's clips on scene objects: a state names a clip, and the clip's tracks and
 * events are driven by one playhead. Every change of state, whether by Play, a trigger or a clip's
 * end, goes through enter, which restarts the time, looks up the tracks' targets and writes the
 * first pose. After that onAnimate moves the time on each frame, writes the pose, fires the events
 * passed and only then follows the state's next. Event callbacks may change the state or remove
 * the controller in the middle of this, so fireEvents tells its caller whether it may go on.
 */
#include "engine/ui/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"
#include "engine/ui/ui.h"

namespace platform {

namespace {
// Shared by all controllers and read at each apply, so a running clip follows a change on its next
// frame. A clip that has ended is not posed again until a state is entered.
bool motionReduced = false;
}  // namespace

void setReducedMotion(bool on) {
    motionReduced = on;
}

bool reducedMotion() {
    return motionReduced;
}

namespace {

// Frame times summed in floating point fall a hair short of a clip's end; sequences that wait for
// a clip's length use the same allowance, so both agree on the frame the clip ends in.
constexpr double kSlack = 1e-6;
// A frame that spans more passes of a very short looping clip fires the events of the last ones.
constexpr long long kMaxPassesPerFrame = 64;

// Indexed by the numeric value of AnimatedProperty in bindTargets, so the order here must match
// the enum.
const char* const kPropertyNames[] = {"position", "scale", "rotation", "color", "alpha", "offset"};

}  // namespace

// Floats per key, which is also the stride through a track's values. No count may exceed 4, the
// size of the buffer in apply.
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
        case AnimatedProperty::Offset:
            return 2;
    }
    return 1;
}

void AnimationTrack::sample(float t, float* out) const {
    const size_t w = static_cast<size_t>(valueCount(property));
    const size_t n = times.size();
    if (n == 0) return;
    // Finds the first key later than t, so times must ascend. With times 0, 1, 3 and t = 2, hi is
    // 2, lo is 1 and f is 0.5. Before the first key or from the last one on, that key's values are
    // held. Keys at equal times never divide by zero, since times[hi] > t >= times[lo].
    size_t hi =
        static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
    if (hi == 0 || hi == n) {
        const float* key = &values[(hi == 0 ? 0 : n - 1) * w];
        std::copy(key, key + w, out);
        return;
    }
    size_t lo = hi - 1;
    float f = (t - times[lo]) / (times[hi] - times[lo]);
    for (size_t v = 0; v < w; ++v) out[v] = lerp(values[lo * w + v], values[hi * w + v], f);
}

// ---- the controller

AnimationClip* AnimationController::currentClip() {
    // Code may replace the description at run time; until the next Play the old state is gone.
    if (state_ < 0 || state_ >= static_cast<int>(controller.states.size())) return nullptr;
    // A state without a valid clip stays where it is: onAnimate returns early and its next is not
    // followed, so it takes Play or a trigger to leave it.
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
    static const std::string none;
    return state_ < 0 || state_ >= static_cast<int>(controller.states.size())
               ? none
               : controller.states[state_].name;
}

void AnimationController::SetFloat(const std::string& name, float value) {
    for (auto& [n, v] : floats_)
        if (n == name) {
            v = value;
            return;
        }
    floats_.emplace_back(name, value);
}

// A value given to SetFloat hides the controller's own default of that name; a name found in
// neither place reads as 0.
float AnimationController::GetFloat(const std::string& name) const {
    for (auto& [n, v] : floats_)
        if (n == name) return v;
    for (auto& [n, v] : controller.parameters)
        if (n == name) return v;
    return 0;
}

double AnimationController::phaseOffset() const {
    const AnimationClip* c = currentClip();
    if (!c) return 0;
    const std::string& p = controller.states[state_].phase;
    if (p.empty()) return 0;
    double f = GetFloat(p);
    // Keeps only the fraction, so any value lands within the clip: for a length of 2, 1.25 gives
    // 0.5 and -0.25 gives 1.5.
    return (f - std::floor(f)) * c->length;
}

void AnimationController::onCreate() {
    // A state already chosen by Play is kept.
    if (state_ < 0 && !controller.states.empty()) enter(0);
    settleTriggers();
}

void AnimationController::Play(std::string state) {
    for (size_t i = 0; i < controller.states.size(); ++i)
        if (controller.states[i].name == state) {
            enter(static_cast<int>(i));
            settleTriggers();
            return;
        }
    throw MissingPart(object().path() + ": AnimationController has no state \"" + state + "\"");
}

void AnimationController::SetTrigger(std::string trigger) {
    // Setting a trigger again while it still waits has no further effect. One that fits no
    // transition yet stays in the list until a state is entered that it can leave.
    if (std::find(triggers_.begin(), triggers_.end(), trigger) == triggers_.end())
        triggers_.push_back(std::move(trigger));
    settleTriggers();
}

void AnimationController::settleTriggers() {
    // Every change uses up one trigger, so this ends.
    while (!triggers_.empty()) {
        const AnimationTransition* fire = nullptr;
        // The first match in the controller's order wins, whatever order the triggers were set in.
        // A negative from matches every state.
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

void AnimationController::enter(int state) {
    state_ = state;
    time_ = 0;
    fresh_ = true;
    ended_ = false;
    // Counts entries, not states, so fireEvents also notices a callback that re-enters the same
    // state.
    ++entered_;
    // Must come after state_ is set, which picks the clip, and before apply, which reads bound_.
    bindTargets();
    apply(phaseOffset());
}

void AnimationController::bindTargets() {
    bound_.clear();
    const AnimationClip* clip = currentClip();
    if (!clip) return;
    bound_.resize(clip->tracks.size());
    for (size_t i = 0; i < clip->tracks.size(); ++i) {
        const AnimationTrack& t = clip->tracks[i];
        Bound& b = bound_[i];
        SceneObject* o = &object();
        // Walks the path one name at a time: "panel/icon" looks up "panel", then "icon" beneath
        // it. An empty target is the controller's own object.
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
            if (Runtime* rt = object().runtimeOrNull())
                rt->reportMissing(object().path() + ": clip \"" + clip->name + "\" animates " +
                                  kPropertyNames[static_cast<int>(t.property)] + " but there is " +
                                  missing);
        }
    }
}

void AnimationController::apply(double playhead) {
    const AnimationClip* clip = currentClip();
    if (!clip) return;
    double at = clip->loop ? std::fmod(playhead, static_cast<double>(clip->length))
                           : std::clamp(playhead, 0.0, static_cast<double>(clip->length));
    float v[4];
    // Both sizes are checked because the controller's description may have been replaced since
    // bound_ was filled.
    for (size_t i = 0; i < clip->tracks.size() && i < bound_.size(); ++i) {
        const Bound& b = bound_[i];
        SceneObject* o = b.object.get();
        if (b.missing || !o) continue;
        const AnimationTrack& t = clip->tracks[i];
        // The still values replace the sampled pose only; time and events run on as usual.
        if (reducedMotion() && !t.still.empty())
            std::copy(t.still.begin(), t.still.end(), v);
        else
            t.sample(static_cast<float>(at), v);
        switch (t.property) {
            case AnimatedProperty::Position:
                o->setAnchoredPosition({v[0], v[1]});
                break;
            case AnimatedProperty::Scale: {
                // Tracks carry x and y alone, so the object's own z is kept.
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
            case AnimatedProperty::Offset:
                o->setOffset({v[0], v[1]});
                break;
        }
    }
}

// Fires the events from from up to but not including to. False means that a callback removed this
// controller or entered a state, and the caller must then return without touching any member.
bool AnimationController::fireEvents(double from, double to, bool reachedEnd) {
    AnimationClip* clip = currentClip();
    if (!clip || clip->events.empty()) return true;
    Ref<AnimationController> self(this);
    const unsigned mark = entered_;
    auto fire = [&](AnimationEvent& e) {
        if (e.onOwnObject && !e.call.target) e.call.target = &object();
        runtime().guarded([&] { e.call.invoke(); });
        // self is tested first, since entered_ cannot be read once the controller is gone.
        return self && entered_ == mark;
    };
    if (!clip->loop) {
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
            double at = static_cast<double>(pass) * length + e.time;
            if (at >= from && at < to && !fire(e)) return false;
        }
    return true;
}

void AnimationController::onAnimate() {
    AnimationClip* clip = currentClip();
    if (!clip || ended_) return;
    const AnimationState& state = controller.states[state_];
    const double offset = phaseOffset();
    // The first frame of a state starts at its very beginning, so an event at 0 fires in it.
    const double from = time_ + offset + (fresh_ ? 0 : kSlack);
    time_ += static_cast<double>(frameTime()) * state.speed;
    fresh_ = false;
    const double to = time_ + offset + kSlack;
    const bool reachedEnd = !clip->loop && to >= clip->length;
    // The pose leaves the slack out, and at the end it uses the exact length, so the last key is
    // shown in full.
    apply(reachedEnd ? clip->length : time_ + offset);
    if (!fireEvents(from, to, reachedEnd)) return;
    if (reachedEnd) {
        // Without a next state this stays set and the last pose holds; enter clears it.
        ended_ = true;
        if (state.next >= 0) {
            enter(state.next);
            // A trigger still waiting may fit a transition out of the state just entered.
            settleTriggers();
        }
    }
}

}  // namespace platform
