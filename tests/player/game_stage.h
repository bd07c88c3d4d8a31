#pragma once
// The game's own scenes on a headless stage, driven through the app's pause switch as the frame
// loop drives them, with helpers to tap controls and to play the verse back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/game.h"
#include "level/level_displays.h"
#include "level/play_note.h"
#include "level/play_verse.h"
#include "engine/core/app_pause.h"
#include "engine/ui/input.h"
#include "support/stage_lookups.h"
#include "engine/ui/ui.h"
#include "progress/global_save_load.h"
#include "support/sound_journal.h"

namespace test {

using namespace platform;
using Assets::Scripts::InGameMechanics::PlayNote;
using Assets::Scripts::InGameMechanics::PlayVerse;
using Assets::Scripts::Utils::TimeRank;

class GameStage {
public:
    // The level scene at level L in a fresh stage (a new data directory unless dataDir is given).
    explicit GameStage(int level, const std::string& dataDir = "", uint32_t seed = 1,
                       Vec2 screen = {1920, 1080}) {
        echoband::registerGameComponents();
        StageOptions o;
        o.scenes = echoband::gameScenes();
        o.dataDir = dataDir;
        o.seed = seed;
        o.screen = screen;
        stage_ = std::make_unique<Stage>(o);
        journal_ = installSoundJournal(rt());
        rt().preferences().setInt("LevelNumber", level);
        // As the program does when it starts in the level: the store the menu would have made.
        rt().createObject("Store").addComponent<Assets::Scripts::Utils::GlobalSaveLoad>();
        stage_->loadScene(1);
    }

    Runtime& rt() { return stage_->runtime(); }
    Stage& stage() { return *stage_; }
    AppPause& pause() { return pause_; }
    // What the game asked to play, with the game time.
    SoundJournal& journal() { return *journal_; }
    PlayVerse& verse() { return requireOneOf<PlayVerse>(); }
    TimeRank& timeRank() { return requireOneOf<TimeRank>(); }

    // One frame of the app's loop, with input already in window pixels.
    void frame(const RawInput& in = {}) { pause_.frame(rt(), stage_->frameTime(), in); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void runFor(float seconds) { frames(static_cast<int>(seconds / stage_->frameTime() + 0.5f)); }
    bool runUntil(const std::function<bool()>& pred, float maxSeconds) {
        for (float t = 0; t < maxSeconds; t += stage_->frameTime()) {
            frame();
            if (pred()) return true;
        }
        return false;
    }

    // A tap (down and up in one frame) at the centre of the object named name.
    void tap(const std::string& name) {
        SceneObject* o = findByName(name);
        ASSERT_NE(o, nullptr) << name;
        Vec2 w = canvasToWorld(rt(), stage_->centreOf(*o));
        Vec2 px{w.x, rt().screenSize().y - w.y};
        RawInput in;
        in.pointer.push_back({RawPointer::Kind::Down, px});
        in.pointer.push_back({RawPointer::Kind::Up, px});
        frame(in);
    }

    void runDemonstration() {
        ASSERT_TRUE(runUntil([&] { return timeRank().runningDrains() > 0; }, 120));
    }
    // Plays every pad's phrase back as the player would, a note every 12 frames.
    void playBack() {
        for (auto& pad : verse().Instruments) {
            PlayNote& p = *pad;
            for (int n : *p.Presses) {
                PointerInput::sendPointerDown(p.Buttons.at(static_cast<size_t>(n))->object());
                frames(12);
            }
        }
    }
    bool won() {
        SceneObject* end = findByName("End");
        return end && end->activeInHierarchy();
    }

private:
    std::unique_ptr<Stage> stage_;
    AppPause pause_;
    std::shared_ptr<SoundJournal> journal_;
};

// "844x390": a screen size as a test's message names it.
inline std::string sizeName(Vec2 screen) {
    return std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y));
}

}  // namespace test
