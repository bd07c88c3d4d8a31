#pragma once

namespace Assets::Scripts::InGameMechanics {
// Registers the engine's and the level scene's component types for scene files.
void registerLevelComponents();
}  // namespace Assets::Scripts::InGameMechanics
