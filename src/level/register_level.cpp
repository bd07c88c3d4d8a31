#include "level/register_level.h"

#include "level/instrument_snap.h"
#include "level/level_builder.h"
#include "level/level_displays.h"
#include "level/play_note.h"
#include "level/play_verse.h"
#include "progress/global_save_load.h"

namespace Assets::Scripts::InGameMechanics {

void registerLevelComponents() {
    platform::registerEngineComponents();
    Utils::registerProgressComponents();
    Utils::registerLevelDisplays();
    Utils::registerInstrumentSnap();
    registerPlayNote();
    registerPlayVerse();
    registerLevelBuilder();
}

}  // namespace Assets::Scripts::InGameMechanics
