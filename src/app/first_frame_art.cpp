/*
 * Builds a scene, lays it out and draws it into a list over a null backend, then lends the
 * recorded sprites to a callback.
 */
#include "app/first_frame_art.h"

#include "engine/core/runtime.h"
#include "engine/core/scene_file.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/layout.h"

namespace echoband {

using namespace platform;

void withFirstFrameSprites(AssetStore& assets, const std::string& sceneFile, Vec2 pixels,
                           const std::function<void(const std::vector<SpriteDraw>&)>& use) {
    SceneBuilder builder(assets);
    auto objects = builder.buildScene(sceneFile);
    // Comes before drawing, so the sprites are recorded as laid out for this window size.
    layoutAll(objects, pixels);
    auto nothing = makeNullRenderBackend(pixels);
    DrawList list(*nothing);
    drawObjects(objects, pixels, list);
    std::vector<SpriteDraw> sprites;
    list.recordedSprites(sprites);
    use(sprites);
}

}  // namespace echoband
