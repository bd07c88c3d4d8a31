/*
 * Hands the menu's four component types to the platform in one call; new ones join this list.
 */
#include "menu/register_menu.h"

#include "menu/locked_level.h"
#include "menu/main_menu_controller.h"
#include "menu/menu_dialogs.h"

namespace Assets::Scripts::MainMenu {

void registerMenuComponents() {
    platform::registerTypes<MainMenuController, MenuDialogs, LockedLevel, LockedNote>();
}

}  // namespace Assets::Scripts::MainMenu
