/*
 * Hands the player's interface components to the engine's type registry in one call, among them
 * VolumeControl, which shares a header with SoundSwitch.
 */
#include "player/register_player.h"

#include "engine/core/type_registry.h"
#include "player/key_hint.h"
#include "player/language.h"
#include "player/level_notes.h"
#include "player/pause_panel.h"
#include "player/portrait_rect.h"
#include "player/preference_switch.h"
#include "player/row_fit.h"
#include "player/sound_switch.h"

namespace echoband {

void registerPlayerComponents() {
    platform::registerTypes<PausePanel, SoundSwitch, VolumeControl, PortraitRect, RankTitle,
                            FirstHint, RowFit, LanguageSwitch, KeyHint, PreferenceSwitch>();
}

}  // namespace echoband
