/*
 * Passes component types from three namespaces to the platform in a single registerTypes call; a
 * new free-play component has to join that list, since nothing else in this function registers
 * one.
 */
#include "freeplay/register_freeplay.h"

#include "freeplay/canvas_helper.h"
#include "freeplay/getter_non_game.h"
#include "freeplay/instruments_getter.h"
#include "freeplay/non_game_level_builder.h"
#include "freeplay/play_note_non_game.h"
#include "freeplay/scroll_limits.h"

namespace Assets::Scripts::MainMenu {

void registerFreePlayComponents() {
    platform::registerTypes<InGameMechanics::PlayNoteNonGame, InGameMechanics::NonGameLevelBuilder,
                            GetterNonGame, InstrumentsGetter, CanvasHelper, PopupClose,
                            Utils::ScrollLimits>();
}

}  // namespace Assets::Scripts::MainMenu
