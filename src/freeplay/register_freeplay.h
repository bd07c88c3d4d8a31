#pragma once

namespace Assets::Scripts::MainMenu {

// Registers the free-play loader, builder and instrument, the picker and the message popup.
void registerFreePlayComponents();

}  // namespace Assets::Scripts::MainMenu
