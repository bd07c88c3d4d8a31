#pragma once
// The level's three displays: the lamp row, the spinning signal and the time rank. Each is the
// one of its kind in the level scene; the verse driver calls them.
#include <vector>

#include "engine/ui/ui.h"

namespace Assets::Scripts::Utils {

using platform::Component;
using platform::Ref;
using platform::SceneObject;
using platform::Sequence;
using platform::Sprite;

// The lamp row: one lamp per instrument, grown in one after the other; a lamp lights when its
// instrument has been repeated correctly.
class Indicator : public Component {
public:
    Ref<SceneObject> Dont;        // the lamp template; its own sprite is the unlit look
    std::vector<Sprite> Sprites;  // entry 1 is the lit lamp

    std::vector<Ref<platform::Image>> _indicators;
    SceneObject* _myTransform = nullptr;
    Ref<SceneObject> _myBg;
    int _insts = 0;

    void Initialize(int instrumentsCount);
    Sequence Init();
    // Lights lamp id; a lamp that has not finished growing is a missing part.
    void Succed(int id);

    static void describe(auto& d) {
        d.name("Indicator");
        ECHO_FIELD(d, Dont);
        ECHO_FIELD(d, Sprites);
        ECHO_STATE(d, _indicators);
        ECHO_STATE(d, _myTransform);
        ECHO_STATE(d, _myBg);
        ECHO_STATE(d, _insts);
    }
};

// The signal: fades in and spins while the verse is demonstrated, fades out after.
class Signal : public Component {
public:
    SceneObject* _myTransform = nullptr;
    Ref<platform::GroupFade> _cGroup;
    Ref<SceneObject> _blibs;  // the spinning first child
    bool _signaling = false;

    void onStart() override;
    void StartSignal();
    void StopSignal();

    static void describe(auto& d) {
        d.name("Signal");
        ECHO_OPERATION(d, StartSignal);
        ECHO_OPERATION(d, StopSignal);
        ECHO_STATE(d, _myTransform);
        ECHO_STATE(d, _cGroup);
        ECHO_STATE(d, _blibs);
        ECHO_STATE(d, _signaling);
    }

private:
    Sequence PlaySignal();
};

// The time rank: the level's time allowance, drained after each demonstration; its lamps grey as
// the share left falls.
class TimeRank : public Component {
public:
    float TimeAllowed = 0;
    float Ta = 0;
    SceneObject* _myTransform = nullptr;
    std::vector<Ref<platform::Image>> _blibs;

    void Init();
    // How many drains are running now.
    int runningDrains() const { return runtime().runningSequences(*this); }

    static void describe(auto& d) {
        d.name("TimeRank");
        ECHO_FIELD(d, TimeAllowed);
        ECHO_STATE(d, Ta);
        ECHO_STATE(d, _myTransform);
        ECHO_STATE(d, _blibs);
    }

private:
    Sequence LoseStime();
};

}  // namespace Assets::Scripts::Utils
