#pragma once
// A level scene of the test data: eight plain pads T0..T7 (widths 300 + 20 i, four note buttons at
// x = 200, -100, 100, 0 in child order), the strip with its two rows, the displays, the controls.
#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "level/instrument_snap.h"
#include "level/level_builder.h"
#include "level/level_displays.h"
#include "level/play_note.h"
#include "level/play_verse.h"
#include "engine/core/log.h"
#include "support/stage_lookups.h"
#include "progress/global_save_load.h"
#include "support/sound_journal.h"

namespace test {

using namespace platform;
using namespace Assets::Scripts::InGameMechanics;
using namespace Assets::Scripts::Utils;

class LevelFixture {
public:
    LevelFixture();
    // A fresh stage (new data directory unless dataDir is given) on the level scene at level L.
    void start(int level, Vec2 screen = {1920, 1080}, const std::string& dataDir = "");
    // Reloads the level scene at level L in the same stage, as the level's navigation does.
    void restart(int level);

    Stage& stage() { return *stage_; }
    InstrumentSnap& strip() { return requireOneOf<InstrumentSnap>(); }
    PlayVerse& verse() { return requireOneOf<PlayVerse>(); }
    TimeRank& timeRank() { return requireOneOf<TimeRank>(); }
    Indicator& lamps() { return requireOneOf<Indicator>(); }
    std::vector<PlayNote*> pads() { return findAllOf<PlayNote>(); }
    // Names of the pads in search order and the name of their row.
    std::vector<std::string> padNames();
    std::string rowName();
    // Runs until the first demonstration is over (the drain has started).
    void runDemonstration();
    // Plays pad i's phrase through its note buttons, as a player would (pointer-down dispatch).
    void playPhrase(PlayNote& pad);
    void press(PlayNote& pad, int note);
    // Every clip the level's sound asked to play since the last start().
    SoundJournal& journal() { return *journal_; }

private:
    std::unique_ptr<Stage> stage_;
    std::shared_ptr<SoundJournal> journal_ = std::make_shared<SoundJournal>();
};

}  // namespace test
