/*
 * Ties the game's modules together for whoever starts it: which scene files exist, which component
 * types they may use, and when play must stand still.
 */
#include "app/game.h"

#include "ads/register_ads.h"
#include "app/keyboard.h"
#include "freeplay/register_freeplay.h"
#include "level/register_level.h"
#include "menu/register_menu.h"
#include "player/pause_panel.h"
#include "player/register_player.h"
#include "widgets/register_widgets.h"

namespace echoband {

std::vector<platform::SceneEntry> gameScenes() {
    return {{"Menu", "scenes/menu.json"},
            {"Level", "scenes/level.json"},
            {"NoGame", "scenes/nogame.json"}};
}

void registerGameComponents() {
    Assets::Scripts::InGameMechanics::registerLevelComponents();
    Assets::Scripts::MainMenu::registerMenuComponents();
    Assets::Scripts::MainMenu::registerFreePlayComponents();
    Assets::Scripts::Utils::registerWidgetComponents();
    ads::registerAdsComponents();
    registerPlayerComponents();
    // Registered directly, since it belongs to the app folder and not to a module above.
    platform::registerTypes<KeyFocus>();
}

// Either cause is enough: closing an ad over an open pause panel leaves the game held.
bool gameHeld() {
    // An interstitial over a level must not cost the player the demonstration or the allowance.
    return PausePanel::anyOpen() || ads::AdNetwork::anyFullScreenAdShown();
}

}  // namespace echoband
