#pragma once
// The game's scene list and component types, shared by the program, the tests and the benchmarks.
#include <vector>

#include "engine/core/runtime.h"

namespace echoband {

// Build index 0 is the menu, 1 the level; "NoGame" is free play.
std::vector<platform::SceneEntry> gameScenes();
// Registers every component type the game's scene files name.
void registerGameComponents();
// Whether the game holds still (its clock and sound wait, input still flows): a pause panel is
// open, or a full-screen ad covers the game.
bool gameHeld();

}  // namespace echoband
