#include "app/autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "level/instrument_snap.h"
#include "level/level_builder.h"
#include "level/play_verse.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"

namespace echoband {

using namespace platform;
using namespace Assets::Scripts::InGameMechanics;
using Assets::Scripts::Utils::InstrumentSnap;
using Assets::Scripts::Utils::TimeRank;

namespace {
constexpr double kNoteGap = 0.35;     // seconds between the bot's presses: a human pace
constexpr double kVerdictWait = 0.6;  // after a phrase, longer than the verdict's delay
constexpr double kAdLook = 1.0;  // how long the bot looks at a full-screen ad before closing it

Vec2 centreInCanvas(Runtime& rt, const SceneObject& o) {
    Rect r = o.localRect();
    return worldToCanvas(rt, o.localToWorld({r.x + r.w / 2, r.y + r.h / 2}));
}

Button* activeButtonNamed(Runtime& rt, const std::string& name) {
    for (Button* b : rt.findAllOf<Button>())
        if (b->object().name() == name) return b;
    return nullptr;
}

// The close control of a shown stand-in interstitial, which holds every touch until tapped.
SceneObject* shownAdClose(Runtime& rt) {
    for (Button* b : rt.findAllOf<Button>()) {
        SceneObject& o = b->object();
        if (o.path() == "StandInAds/Interstitial/Close" && b->isInteractable()) return &o;
    }
    return nullptr;
}
}  // namespace

void Autoplay::tap(double at, Vec2 canvas) {
    queue_.push_back({at, RawPointer::Kind::Down, canvas});
    queue_.push_back({at + 0.08, RawPointer::Kind::Up, canvas});
}

void Autoplay::plan(Runtime& rt, RawInput& input) {
    if (rt.time() == gameTimeSeen_) heldFor_ += 1.0 / 60;
    gameTimeSeen_ = rt.time();
    now_ = rt.time() + heldFor_;
    if (rt.sceneLoads() != sceneSerial_) {
        sceneSerial_ = rt.sceneLoads();
        scene_ = rt.activeSceneIndex();
        if (scene_ == 1) {
            char line[96];
            // The scene's first frame is the next one.
            std::snprintf(line, sizeof line, "autoplay: level %d starts at %.3f s",
                          PlayVerse::StoredLevel(rt.preferences()), now_ + 1.0 / 60);
            log(line);
        }
        queue_.clear();
        busyUntil_ = now_ + 0.5;
        wonLogged_ = false;
    }
    if (SceneObject* close = shownAdClose(rt)) {
        // Nothing under the ad can be reached: look at it a moment, then close it (again after a
        // while, should a tap be lost to a scene load).
        if (idle(rt)) {
            queue_.clear();
            tap(now_ + kAdLook, centreInCanvas(rt, *close));
            busyUntil_ = now_ + kAdLook + 0.5;
            char line[80];
            std::snprintf(line, sizeof line, "autoplay: closes the interstitial at %.3f s",
                          now_ + kAdLook);
            log(line);
        }
    } else if (idle(rt)) {
        if (scene_ == 0) {
            if (Button* play = activeButtonNamed(rt, "PlayButton"))
                tap(now_ + 0.3, centreInCanvas(rt, play->object()));
            busyUntil_ = now_ + 2;
        } else if (scene_ == 1) {
            rt.guarded([&] { planLevel(rt); });
        }
    }
    // Hand over what is due by the end of this frame, in window pixels.
    const double frameEnd = now_ + 1.0 / 60 + 1e-6;
    while (!queue_.empty() && queue_.front().time <= frameEnd) {
        Vec2 w = canvasToWorld(rt, queue_.front().canvas);
        input.pointer.push_back({queue_.front().kind, {w.x, rt.screenSize().y - w.y}});
        queue_.pop_front();
    }
}

void Autoplay::planLevel(Runtime& rt) {
    PlayVerse* verse = rt.findOneOf<PlayVerse>();
    TimeRank* timeRank = rt.findOneOf<TimeRank>();
    InstrumentSnap* strip = rt.findOneOf<InstrumentSnap>();
    if (!verse || !timeRank || !strip) return;
    SceneObject* end = verse->End.get();
    if (end && end->activeSelf()) {
        if (!wonLogged_) {
            wonLogged_ = true;
            char line[160];
            std::snprintf(line, sizeof line,
                          "autoplay: won level %d rank %d time left %.2f s of %.0f s",
                          PlayVerse::StoredLevel(rt.preferences()), verse->_rank, std::max(0.f, timeRank->Ta),
                          timeRank->TimeAllowed);
            log(line);
            busyUntil_ = now_ + 2.5;  // let the win sound and the panel play
            return;
        }
        if (SceneObject* next =
                end->findChild("Buttons") ? end->child("Buttons").findChild("Next") : nullptr)
            tap(now_, centreInCanvas(rt, *next));
        busyUntil_ = now_ + 2;
        return;
    }
    // Wait for the demonstration to end: the drain is running and the pads take touches again.
    if (timeRank->runningDrains() == 0 || strip->_focusing) return;
    for (auto& padRef : verse->Instruments) {
        PlayNote* pad = padRef.get();
        if (!pad || !pad->object().component<GroupFade>().catchesInput) return;
    }
    for (size_t i = 0; i < verse->Instruments.size(); ++i) {
        if (std::find(verse->Succeeded.begin(), verse->Succeeded.end(), static_cast<int>(i)) !=
            verse->Succeeded.end())
            continue;
        PlayNote& pad = *verse->Instruments[i];
        SceneObject& stripObj = strip->object();
        Vec2 stripCentre = centreInCanvas(rt, stripObj);
        Vec2 padCentre = centreInCanvas(rt, pad.object());
        double t = now_ + 0.2;
        if (strip->_scroll && std::fabs(padCentre.x - stripCentre.x) > 40) {
            // Drag the row by the strip's free band above the pads, so no note is touched.
            Rect sr = stripObj.localRect();
            Vec2 top = worldToCanvas(rt, stripObj.localToWorld({0, sr.y + sr.h - 25}));
            Vec2 from{stripCentre.x, top.y};
            float dx = stripCentre.x - padCentre.x;
            queue_.push_back({t, RawPointer::Kind::Down, from});
            for (int s = 1; s <= 12; ++s)
                queue_.push_back(
                    {t + s / 60.0, RawPointer::Kind::Move, {from.x + dx * s / 12.f, from.y}});
            queue_.push_back({t + 13 / 60.0, RawPointer::Kind::Up, {from.x + dx, from.y}});
            busyUntil_ = t + 1.0;  // the snapping settles; the next plan taps the notes
            return;
        }
        std::string phrase;
        for (int note : *pad.Presses) phrase += " " + std::to_string(note);
        log("autoplay: level " + std::to_string(PlayVerse::StoredLevel(rt.preferences())) + " pad " +
            std::to_string(i) + " phrase" + phrase);
        for (int note : *pad.Presses) {
            tap(t, centreInCanvas(rt, pad.Buttons.at(static_cast<size_t>(note))->object()));
            t += kNoteGap;
        }
        busyUntil_ = t + kVerdictWait;
        return;
    }
}

}  // namespace echoband
