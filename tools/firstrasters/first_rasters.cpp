// Makes the rasters of the first screen's art at the window sizes given, in every language, into
// a folder the game ships (RasterCache::shipped), from the same art and by the same code a first
// start would rasterise it with; a start that finds them reads them as a later start reads its
// cache, and a start at another size draws them stretched until it has made its own.
// Usage: first_rasters OUT_DIR SCENE[,SCENE...] WxH[,WxH...]
#include <SDL.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/first_frame_art.h"
#include "app/game.h"
#include "engine/core/build_paths.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_file.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/messages.h"
#include "platform/sdl/raster_cache.h"
#include "platform/sdl/sdl_render.h"
#include "player/language.h"
#include "progress/global_save_load.h"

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

    // Texts are measured with the game's own fonts, as the window measures them: a button sized
    // to its text takes the size it will have on screen.
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* software = canvas ? SDL_CreateSoftwareRenderer(canvas) : nullptr;
    if (!software) return fail(std::string("no software renderer: ") + SDL_GetError());
    std::optional<SdlRenderBackend> measuring(std::in_place, software);
    TextMeasurer& texts = *measuring;

    echoband::registerGameComponents();
    const RasterCache store = RasterCache::shipped(out.string(), buildAssetDir());
    int made = 0;
    std::string error;
    // The first frame itself, as a start draws it: the scene loaded and laid out, its components
    // started and one frame run, then drawn into a list. A copy that has not started (what a
    // start guesses while its window opens) places some art at other sizes; those go in too.
    for (const Language& language : languages())
        for (const std::string& name : split(argv[2]))
            for (Vec2 px : sizes) {
                RuntimeOptions ro;
                ro.scenes = echoband::gameScenes();
                ro.dataDir = data;
                ro.seed = 1;
                ro.deferClips = true;
                Runtime rt(std::move(ro));
                echoband::startLanguage(rt, buildLocaleDir(), language.code);
                int index = -1;
                for (size_t i = 0; i < rt.sceneList().size(); ++i)
                    if (rt.sceneList()[i].name == name) index = static_cast<int>(i);
                if (index < 0) {
                    error = "no scene " + name;
                    continue;
                }
                auto nothing = makeNullRenderBackend(px);
                rt.setTextMeasurer(&texts);
                rt.setScreenSize(px);
                // Starting anywhere but the menu first creates the progress store, as a start does.
                if (index != 0)
                    rt.createObject("Store").addComponent<Assets::Scripts::Utils::GlobalSaveLoad>();
                try {
                    std::vector<std::unique_ptr<SceneObject>> built =
                        SceneBuilder(rt.assets()).buildScene(rt.sceneList()[index].file);
                    rt.loadBuiltSceneNow(index, std::move(built));
                } catch (const std::exception& e) {
                    error = name + ": " + e.what();
                    continue;
                }
                rt.layout();
                rt.step(1.f / 60);
                DrawList list(*nothing);
                rt.render(list);
                std::vector<SpriteDraw> sprites;
                list.recordedSprites(sprites);
                made += SdlRenderBackend::rasteriseAhead(sprites, store);
                rt.setTextMeasurer(nullptr);
                // And what a start guesses, so that its guess finds nothing left to make.
                try {
                    echoband::withFirstFrameSprites(rt.assets(), rt.sceneList()[index].file, px,
                                                    [&](const std::vector<SpriteDraw>& guessed) {
                                                        made += SdlRenderBackend::rasteriseAhead(
                                                            guessed, store);
                                                    });
                } catch (const std::exception& e) {
                    error = name + ": " + e.what();
                }
            }
    measuring.reset();
    SDL_DestroyRenderer(software);
    SDL_FreeSurface(canvas);
    fs::remove_all(data, ec);
    if (!error.empty()) return fail(error);
    if (made == 0) return fail("no raster made (is SDL2_image's SVG loader installed?)");
    // The list a start reads to find a raster of the same art at another size, to draw until it
    // has made the one its window needs.
    if (!store.writeIndex(&error)) return fail(error);
    std::printf("first_rasters: %d rasters in %s\n", made, out.string().c_str());
    return 0;
}
