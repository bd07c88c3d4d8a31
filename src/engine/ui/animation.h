#pragma once
// Animation controllers: clips that key position, offset, scale, rotation, colour and group-fade
// opacity of a scene object and its children over time; states by name that play a clip;
// transitions fired by triggers; float parameters, one of which a state may take as the phase of
// its clip; and animation events that call an operation by name at a time in a clip.
//
// In a scene file the whole controller is one field, so that it is read and checked as a whole:
//   {"type": "AnimationController", "controller": {
//      "parameters": {"Cycler": 0},
//      "clips": [{"name": "Pulse", "length": 1, "loop": true,
//                 "tracks": [{"target": "Label", "property": "scale",
//                             "keys": [[0, 1, 1], [0.5, 1.2, 1.2], [1, 1, 1]]}],
//                 "events": [{"time": 0.5, "call": {"call": "AudioPlayer.Play"}}]},
//                {"name": "TurnOut", "length": 0.4,
//                 "tracks": [{"property": "alpha", "keys": [[0, 1], [0.4, 0]]}]}],
//      "states": [{"name": "Idle", "clip": "Pulse", "phase": "Cycler"},
//                 {"name": "Out", "clip": "TurnOut", "next": "Idle"}],
//      "transitions": [{"from": "Idle", "to": "Out", "trigger": "GetOut"}]}}
// The first state is the one the controller starts in. A track's target is a child path from the
// controller's object ("" is the object itself); its keys are [time, value...] with as many values
// as the property has (position x y, scale x y, rotation degrees, color r g b a, alpha a, offset
// x y: a displacement added to the object's placement), and the
// value between two keys is their linear blend. A state's phase parameter, wrapped into 0 to 1, is
// added to the clip's normalised time: a looping clip wraps, another one holds its end. An event's
// call is a call as buttons have it; with no "target" it calls the controller's own object. An
// event fires in the frame whose step carries the playhead onto or past its time, once per pass.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"

namespace platform {

// The player's wish for less movement on screen: tracks with a still value hold it, and
// components that move things on their own (a spin, a running wave) keep still or fade instead.
void setReducedMotion(bool on);
bool reducedMotion();

class GroupFade;
class Graphic;

// What a track writes on its target: the anchored position, the scale, the rotation, the colour
// of its Image or Text, the opacity of its GroupFade, or the offset from its placement (which
// leaves the placement itself to the layout, so it composes with a portrait placement).
enum class AnimatedProperty { Position, Scale, Rotation, Color, Alpha, Offset };

// Values per key of a property (position 2, scale 2, rotation 1, color 4, alpha 1, offset 2).
int valueCount(AnimatedProperty p);

struct AnimationTrack {
    std::string target;  // child path from the controller's object; "" is the object itself
    AnimatedProperty property = AnimatedProperty::Position;
    std::vector<float> times;   // ascending, within the clip
    std::vector<float> values;  // valueCount(property) per key
    // What the track holds instead while motion is reduced (a slide kept at its place, a bob
    // kept still); empty: it plays as keyed either way. Timing and events are the same.
    std::vector<float> still;
    // Writes the value at time t (seconds) into out[0 .. valueCount).
    void sample(float t, float* out) const;
};

struct AnimationEvent {
    float time = 0;
    Call call;
    bool onOwnObject = false;  // the call had no target: it calls the controller's object
};

struct AnimationClip {
    std::string name;
    float length = 1;  // seconds
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;  // ordered by time
};

struct AnimationState {
    std::string name;
    int clip = -1;  // index into clips; -1 plays nothing
    float speed = 1;
    std::string phase;  // float parameter added to the clip's normalised time; "" for none
    int next = -1;      // the state that follows when a clip that does not loop ends; -1 stays
};

struct AnimationTransition {
    int from = -1;  // state index; -1 for any state
    int to = 0;
    std::string trigger;
};

// The whole description of a controller, as the scene file gives it.
struct AnimationGraph {
    std::vector<std::pair<std::string, float>> parameters;  // initial float values
    std::vector<AnimationClip> clips;
    std::vector<AnimationState> states;
    std::vector<AnimationTransition> transitions;
};

template <>
struct FieldCodec<AnimationGraph> {
    static void read(const Json& j, AnimationGraph& v, LoadContext& ctx);
    static void copy(const AnimationGraph& from, AnimationGraph& to, const CopyMap& map);
};

class AnimationController : public Component {
public:
    AnimationGraph controller;

    // ---- lifecycle
    // Enters the first state unless something already played one.
    void onCreate() override;
    // Advances the state playing by the frame time, applies the clip and fires its events.
    void onAnimate() override;

    // ---- operations
    // Starts the named state from its beginning; throws MissingPart for an unknown state.
    void Play(std::string state);
    // Sets a trigger; a transition from the current state that it names fires at once and uses
    // it up, otherwise it stays set until a state that has such a transition is entered.
    void SetTrigger(std::string trigger);
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;  // 0 for a parameter never set
    // The length in seconds of the clip the current state plays; 0 when it plays none.
    float CurrentClipLength() const;
    // The current state's name; "" before any state was entered.
    const std::string& CurrentState() const;

    static void describe(auto& d) {
        d.name("AnimationController");
        ECHO_FIELD(d, controller);
        ECHO_OPERATION(d, Play);
        ECHO_OPERATION(d, SetTrigger);
        ECHO_STATE(d, state_);
        ECHO_STATE(d, time_);
        ECHO_STATE(d, fresh_);
        ECHO_STATE(d, ended_);
        ECHO_STATE(d, entered_);
        ECHO_STATE(d, triggers_);
        ECHO_STATE(d, floats_);
        ECHO_STATE(d, bound_);
    }

private:
    struct Bound {
        Ref<SceneObject> object;
        Ref<Graphic> graphic;  // what a colour track writes to
        Ref<GroupFade> fade;   // what an alpha track writes to
        bool missing = false;
    };
    void enter(int state);
    void settleTriggers();
    AnimationClip* currentClip();
    const AnimationClip* currentClip() const;
    double phaseOffset() const;  // seconds
    void bindTargets();
    void apply(double playhead);
    // Fires the events of the current clip whose place on the playhead lies in [from, to); false
    // when one of them changed the state or destroyed the controller.
    bool fireEvents(double from, double to, bool reachedEnd);

    int state_ = -1;
    double time_ = 0;       // seconds in the current state, times its speed
    bool fresh_ = true;     // no frame has advanced the current state yet
    bool ended_ = false;    // a clip that does not loop has reached its end
    unsigned entered_ = 0;  // counts state entries, so events can tell that they changed the state
    std::vector<std::string> triggers_;
    std::vector<std::pair<std::string, float>> floats_;
    std::vector<Bound> bound_;  // per track of the current clip
};

}  // namespace platform
