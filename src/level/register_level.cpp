/*
 * Registers component types in one call: the engine's, then the progress ones, then the level's
 * own.
 */
#include "level/register_level.h"

#include "level/instrument_snap.h"
#include "level/level_builder.h"
#include "level/level_displays.h"
#include "level/play_note.h"
#include "level/play_verse.h"
#include "level/scroll_cue.h"
#include "progress/global_save_load.h"

namespace Assets::Scripts::InGameMechanics {

void registerLevelComponents() {
    platform::registerEngineComponents();
    Utils::registerProgressComponents();
    // A new level component must join this list too; including its header does not register it.
    platform::registerTypes<PlayNote, PlayVerse, LevelBuilder, Utils::InstrumentSnap,
                            Utils::Indicator, Utils::Signal, Utils::TimeRank,
                            Utils::ScrollCue>();
}

}  // namespace Assets::Scripts::InGameMechanics
