#include "menu/register_menu.h"

#include "menu/main_menu_controller.h"
#include "menu/menu_dialogs.h"

namespace Assets::Scripts::MainMenu {

void registerMenuComponents() {
    registerMainMenuController();
    registerMenuDialogs();
}

}  // namespace Assets::Scripts::MainMenu
