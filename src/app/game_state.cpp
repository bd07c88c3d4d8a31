#include "app/game_state.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/ui_dump.h"
#include "level/instrument_snap.h"
#include "level/level_displays.h"
#include "level/play_verse.h"
#include "engine/core/stage.h"
#include "engine/ui/animation.h"
#include "engine/ui/messages.h"
#include "engine/ui/ui.h"

namespace echoband {

using namespace platform;
using namespace Assets::Scripts::InGameMechanics;
using Assets::Scripts::Utils::InstrumentSnap;
using Assets::Scripts::Utils::TimeRank;
using Json = nlohmann::ordered_json;

namespace {

Vec2 centreInCanvas(Runtime& rt, const SceneObject& o) {
    Rect r = o.localRect();
    return worldToCanvas(rt, o.localToWorld({r.x + r.w / 2, r.y + r.h / 2}));
}

// "demonstration" while the verse plays (or before), "play" while the pads take the player's
// notes, "won" once the end panel is up.
Json levelState(Runtime& rt) {
    Json out;
    PlayVerse* verse = rt.findOneOf<PlayVerse>();
    TimeRank* timeRank = rt.findOneOf<TimeRank>();
    InstrumentSnap* strip = rt.findOneOf<InstrumentSnap>();
    if (!verse || !timeRank || !strip) return out;
    out["level"] = PlayVerse::StoredLevel(rt.preferences());
    SceneObject* end = verse->End.get();
    bool won = end && end->activeSelf();
    bool inputOpen = timeRank->runningDrains() > 0 && !strip->_focusing;
    for (auto& padRef : verse->Instruments) {
        PlayNote* pad = padRef.get();
        if (!pad || !pad->object().component<GroupFade>().catchesInput) inputOpen = false;
    }
    out["phase"] = won ? "won" : inputOpen ? "play" : "demonstration";
    out["rank"] = verse->_rank;
    out["succeeded"] = verse->Succeeded;
    // The notes still to repeat, pad by pad, as canvas points of their buttons.
    Json pads = Json::array();
    for (size_t i = 0; i < verse->Instruments.size(); ++i) {
        PlayNote* pad = verse->Instruments[i].get();
        if (!pad) continue;
        bool done = std::find(verse->Succeeded.begin(), verse->Succeeded.end(),
                              static_cast<int>(i)) != verse->Succeeded.end();
        Json taps = Json::array();
        for (int note : *pad->Presses) {
            if (note < 0 || static_cast<size_t>(note) >= pad->Buttons.size()) continue;
            Button* b = pad->Buttons[static_cast<size_t>(note)].get();
            if (!b) continue;
            Vec2 c = centreInCanvas(rt, b->object());
            taps.push_back(Json::array({c.x, c.y}));
        }
        // "matched": how many of the phrase's notes the player's presses have matched so far.
        pads.push_back({{"pad", i},
                        {"done", done},
                        {"matched", pad->ProgresserIterator},
                        {"notes", *pad->Presses},
                        {"taps", std::move(taps)}});
    }
    out["pads"] = std::move(pads);
    return out;
}

}  // namespace

std::string gameStateJson(Runtime& rt, long frame) {
    Json s;
    s["frame"] = frame;
    s["time"] = rt.time();
    s["scene"] = rt.activeSceneIndex();
    s["sceneLoads"] = rt.sceneLoads();
    s["language"] = currentLanguage();
    s["clipsPending"] = rt.assets().pendingClips();  // clips still to be read (after the first frame)
    Vec2 screen = rt.screenSize();
    s["screen"] = Json::array({screen.x, screen.y});
    // Window pixels (origin top left) from canvas units (origin lower left): x' = a x + b.
    Vec2 o = canvasToWorld(rt, {0, 0});
    Vec2 u = canvasToWorld(rt, {1000, 1000});
    s["canvasToPixels"] = {{"ax", (u.x - o.x) / 1000},
                           {"bx", o.x},
                           {"ay", -(u.y - o.y) / 1000},
                           {"by", screen.y - o.y}};
    s["reducedMotion"] = reducedMotion();  // the preference, or the system's wish without one
    s["ui"] = Json::parse(uiDumpJson(rt));
    rt.guarded([&] { s["level"] = levelState(rt); });
    return s.dump();
}

}  // namespace echoband
