/*
 * Runs three level displays as frame-by-frame sequences that hold checked handles across waits.
 * PlayVerse sizes the lamp row, switches the signal around a demonstration and then starts the
 * drain; on a win it stops the drain and ranks by Ta over TimeAllowed.
 */
#include "level/level_displays.h"

#include <algorithm>

#include "engine/ui/animation.h"
#include "widgets/palette.h"

namespace Assets::Scripts::Utils {

using namespace platform;

// ---- Indicator

void Indicator::Initialize(int instrumentsCount) {
    _myTransform = &object();
    _myBg = _myTransform->childAt(0);
    _insts = instrumentsCount;
    // The slots start empty and Init fills each one once its lamp is grown; a negative count gives
    // no slots.
    _indicators.assign(static_cast<size_t>(std::max(0, instrumentsCount)), nullptr);
    startSequence(Init());
}

Sequence Indicator::Init() {
    // The lamp and the row may be destroyed while a lamp grows: hold them as checked handles.
    Ref<SceneObject> row = _myTransform;
    for (int i = 0; i < _insts; ++i) {
        if (!Dont) throw MissingPart(object().path() + ": the lamp row has no lamp template");
        Ref<SceneObject> lamp = &runtime().instantiate(*Dont, &*row, false);
        lamp->moveFirst();
        if (SceneObject* bg = _myBg.get()) bg->moveFirst();
        Ref<Image> image = &lamp->component<Image>();
        float p = 0;
        do {
            // Easing toward 1.1 rather than 1 lets p pass 1 and end the loop; at 60 frames a
            // second that takes 47 frames. The cap of 1 keeps a long frame from overshooting 1.1.
            p = p + (1.1f - p) * std::min(1.f, 3 * frameTime());
            lamp->setLocalScale({p, p, p});
            image->color = {1, 1, 1, p};
            row->setSize({20.f * i + 50.f * (i + p), 50});
            co_await nextFrame();
        } while (p < 1);
        _indicators[i] = image;
    }
}

void Indicator::Succed(int id) {
    if (id < 0 || id >= static_cast<int>(_indicators.size()))
        throw MissingPart(object().path() + ": no lamp " + std::to_string(id));
    // AddSucceeded calls this before recording the pad, so a throw here leaves the pad uncounted.
    if (!_indicators[id])
        throw MissingPart(object().path() + ": lamp " + std::to_string(id) + " has not grown yet");
    if (Sprites.size() < 2) throw MissingPart(object().path() + ": the lamp row needs two sprites");
    // The colour-safe lit lamp, where the row has one.
    _indicators[id]->sprite = Sprites[colourSafe(preferences()) && Sprites.size() > 2 ? 2 : 1];
    showVerdictMark(_indicators[id]->object(), true);
}

// ---- Signal

void Signal::onStart() {
    _myTransform = &object();
    _cGroup = &object().component<GroupFade>();
    _blibs = object().childAt(0);
}

void Signal::StartSignal() {
    _signaling = true;
    startSequence(PlaySignal());
}

void Signal::StopSignal() {
    // Only clears the flag: PlaySignal sees it after its current wait, leaves the spin loop and
    // fades out.
    _signaling = false;
}

Sequence Signal::PlaySignal() {
    float s = 0;
    while (_signaling) {
        s += frameTime();
        GroupFade& group = *_cGroup;
        if (group.alpha < 1) {
            group.alpha += 10 * frameTime();
            co_await nextFrame();
        }
        // With motion reduced the signal only fades in and out; it does not spin.
        if (SceneObject* spin = _blibs.get(); spin && !reducedMotion())
            spin->setLocalRotation(360 * s);
        co_await nextFrame();
    }
    while (_cGroup && _cGroup->alpha > 0) {
        _cGroup->alpha -= 10 * frameTime();
        co_await nextFrame();
    }
}

// ---- TimeRank

void TimeRank::Init() {
    _myTransform = &object();
    _blibs.clear();
    object().visit(
        [&](SceneObject& o) {
            for (Image* img : o.componentsOf<Image>()) _blibs.emplace_back(img);
        },
        false);
    startSequence(LoseStime());
}

Sequence TimeRank::LoseStime() {
    Ta = TimeAllowed;
    // A zero allowance skips the loop, so the division below never meets it.
    while (Ta > 0) {
        Ta -= frameTime();
        const float n = static_cast<float>(_blibs.size());
        const float f = Ta / TimeAllowed;
        // With 6 lamps and half the time left, n * f is 3, so lamps 4 and 5 are grey and lamp 3
        // follows just after.
        for (size_t k = 0; k < _blibs.size(); ++k)
            if (static_cast<float>(k) > n * f)
                if (Image* lamp = _blibs[k].get()) lamp->color = kGrey;
        co_await nextFrame();
    }
}

}  // namespace Assets::Scripts::Utils
