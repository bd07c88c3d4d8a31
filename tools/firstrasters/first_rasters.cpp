// Makes the rasters of the first screen's art at the window sizes given, in every language, into
// a folder the game ships (RasterCache::shipped), from the same art and by the same code a first
// start would rasterise it with; a start that finds them reads them as a later start reads its
// cache. Usage: first_rasters OUT_DIR SCENE[,SCENE...] WxH[,WxH...]
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/first_frame_art.h"
#include "app/game.h"
#include "engine/core/build_paths.h"
#include "engine/core/runtime.h"
#include "engine/ui/messages.h"
#include "platform/sdl/raster_cache.h"
#include "platform/sdl/sdl_render.h"
#include "player/language.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> out;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) out.push_back(item);
    return out;
}

int fail(const std::string& why) {
    std::fprintf(stderr, "first_rasters: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return fail("usage: first_rasters OUT_DIR SCENE[,SCENE...] WxH[,WxH...]");
    const fs::path out = argv[1];
    std::vector<Vec2> sizes;
    for (const std::string& s : split(argv[3])) {
        int w = 0, h = 0;
        if (std::sscanf(s.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0)
            return fail("not a size: " + s);
        sizes.push_back({static_cast<float>(w), static_cast<float>(h)});
    }
    // A folder of this build's rasters only: art that changed leaves no stale entry to ship.
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directories(out, ec);
    if (ec) return fail("cannot make " + out.string() + ": " + ec.message());
    // Preferences the runtime reads go to a folder of its own, never the builder's.
    std::string data = (fs::temp_directory_path() / "echoband-first-rasters-XXXXXX").string();
    if (!::mkdtemp(data.data())) return fail("cannot make a temporary folder");

    echoband::registerGameComponents();
    const RasterCache store = RasterCache::shipped(out.string(), buildAssetDir());
    int made = 0;
    std::string error;
    for (const Language& language : languages()) {
        RuntimeOptions ro;
        ro.scenes = echoband::gameScenes();
        ro.dataDir = data;
        ro.seed = 1;
        ro.deferClips = true;
        Runtime rt(std::move(ro));
        echoband::startLanguage(rt, buildLocaleDir(), language.code);
        for (const std::string& name : split(argv[2])) {
            const SceneEntry* scene = nullptr;
            for (const SceneEntry& e : rt.sceneList())
                if (e.name == name) scene = &e;
            if (!scene) {
                error = "no scene " + name;
                break;
            }
            for (Vec2 px : sizes) {
                try {
                    echoband::withFirstFrameSprites(
                        rt.assets(), scene->file, px, [&](const std::vector<SpriteDraw>& sprites) {
                            made += SdlRenderBackend::rasteriseAhead(sprites, store);
                        });
                } catch (const std::exception& e) {
                    error = name + ": " + e.what();
                }
            }
        }
    }
    fs::remove_all(data, ec);
    if (!error.empty()) return fail(error);
    if (made == 0) return fail("no raster made (is SDL2_image's SVG loader installed?)");
    std::printf("first_rasters: %d rasters in %s\n", made, out.string().c_str());
    return 0;
}
