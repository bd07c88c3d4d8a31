#pragma once
// The art a scene's first frame is expected to draw, worked out without a window: a copy of the
// scene built from its file, laid out at the window's size and drawn into a list. The start uses
// it to rasterise that art while the window opens; the build, to ship it with the game.
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/render_backend.h"

namespace platform {
class AssetStore;
}

namespace echoband {

// Calls use with the sprites of sceneFile's first frame at pixels; they live only during the
// call. Throws what building the scene throws.
void withFirstFrameSprites(
    platform::AssetStore& assets, const std::string& sceneFile, platform::Vec2 pixels,
    const std::function<void(const std::vector<platform::SpriteDraw>&)>& use);

}  // namespace echoband
