#pragma once
// Registers the menu's components for scene files.

namespace Assets::Scripts::MainMenu {

void registerMenuComponents();

}  // namespace Assets::Scripts::MainMenu
