// Drawing one frame of level 200 at 1280 x 720 through the game's renderer, beside a bare SDL2
// program that draws the same sprites, fills and texts from textures it made beforehand: the
// floor for that frame on this machine's GL driver. Both finish the GPU's work every frame.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>
#include <variant>

#include "app/game.h"
#include "engine/core/build_paths.h"
#include "engine/core/stage.h"
#include "platform/sdl/sdl_render.h"
#include "platform/sdl/sdl_window.h"
#include "progress/global_save_load.h"

namespace {

using namespace platform;

// One drawing call of a frame, as the scene walk made it.
struct SpriteCall {
    // Held by value, so the recorded list stays usable after the walk that made it has returned.
    std::string path;
    Quad quad;
    Color tint;
};
struct FillCall {
    Quad quad;
    Color color;
};
struct TextCall {
    TextRun run;
    Quad box;
    Color tint;
};
// Pushes and pops share one type so that they keep their place among the drawing calls. On a pop
// the rectangle is left empty and is not read.
struct ClipCall {
    bool push;
    Rect rect;
};
using DrawCall = std::variant<SpriteCall, FillCall, TextCall, ClipCall>;

// Writes the frame down instead of drawing it; measures texts with the real renderer.
class RecordingBackend final : public RenderBackend {
public:
    // Keeps a reference, so the real renderer has to outlive the recorder.
    explicit RecordingBackend(RenderBackend& real) : real_(real) {}
    // Text sizes have to be the real ones: anything placed by measured text would otherwise be
    // recorded at other positions than the game draws it.
    Vec2 measure(const std::string& t, float size, bool bold) override {
        return real_.measure(t, size, bold);
    }
    Vec2 pixelSize() const override { return real_.pixelSize(); }
    // Starting a frame drops the previous one, so the list holds one frame at most.
    void beginFrame(Color) override { calls.clear(); }
    void drawSprite(const std::string& s, const Quad& q, Color t) override {
        calls.push_back(SpriteCall{s, q, t});
    }
    void drawFill(const Quad& q, Color c) override { calls.push_back(FillCall{q, c}); }
    void drawText(const TextRun& r, const Quad& b, Color t) override {
        calls.push_back(TextCall{r, b, t});
    }
    void pushClip(Rect r) override { calls.push_back(ClipCall{true, r}); }
    void popClip() override { calls.push_back(ClipCall{false, {}}); }
    void present() override {}
    bool saveScreenshot(const std::string&, std::string*) override { return false; }
    std::vector<DrawCall> calls;

private:
    RenderBackend& real_;
};

// Length of the edge between two corners. Unlike the difference in x alone it also holds for a
// rotated quad: (10, 10) to (13, 14) gives 5.
float side(Vec2 a, Vec2 b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

struct Fixture {
    Fixture() {
        // The last argument 0 keeps a driver already set in the environment, so the benchmark can
        // be run on another one. It has to come before the window opens, when SDL reads it.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowOptions wo;
        wo.headless = true;
        std::string error;
        window = SdlWindow::open(wo, &error);
        // Looked up after the window is open, because SDL finds GL functions through the loaded GL
        // library. Without one the pointer is null and endFrame does not wait.
        finish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
        echoband::registerGameComponents();
        StageOptions o;
        o.scenes = echoband::gameScenes();
        o.screen = {1280, 720};
        stage = std::make_unique<Stage>(o);
        Runtime& rt = stage->runtime();
        rt.setTextMeasurer(&window->renderer());
        // The level number and the progress store are put in place before the scene loads, so both
        // are there when the level starts.
        rt.preferences().setInt("LevelNumber", 200);
        rt.createObject("Store").addComponent<Assets::Scripts::Utils::GlobalSaveLoad>();
        stage->loadScene(1);
        stage->runFor(2.5f);  // the demonstration: strip, signal and lamps all on screen
        // The stage is not stepped after this, so both benchmarks replay one frozen frame. The
        // list is moved out because the recorder ends with the constructor.
        RecordingBackend recorder(window->renderer());
        rt.render(recorder);
        calls = std::move(recorder.calls);
    }
    // Drawing calls may return while the GPU still has work queued. Waiting here charges that work
    // to the frame that caused it.
    void endFrame() {
        if (finish) finish();
    }
    // Declared before the stage so that it is destroyed after it: the stage's runtime holds a
    // pointer to this window's renderer for measuring text.
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<Stage> stage;
    std::vector<DrawCall> calls;
    void (*finish)() = nullptr;
};

// Built on first use and then shared, so both benchmarks have the same window, renderer and calls.
// They fetch it before their timed loops, which keeps the set-up out of the figures.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Replays the recorded calls in order. Stepping the game and walking the scene are not in the
// time, which leaves the renderer's own cost.
void GameRendererLevel200(benchmark::State& state) {
    Fixture& f = fixture();
    RenderBackend& r = f.window->renderer();
    auto frame = [&] {
        r.beginFrame(Color{0.08f, 0.09f, 0.12f, 1});
        for (const DrawCall& c : f.calls) {
            if (auto* s = std::get_if<SpriteCall>(&c))
                r.drawSprite(s->path, s->quad, s->tint);
            else if (auto* fi = std::get_if<FillCall>(&c))
                r.drawFill(fi->quad, fi->color);
            else if (auto* t = std::get_if<TextCall>(&c))
                r.drawText(t->run, t->box, t->tint);
            else if (auto* k = std::get_if<ClipCall>(&c))
                k->push ? r.pushClip(k->rect) : r.popClip();
        }
        r.present();
        f.endFrame();
    };
    // The first frame rasterises and the driver compiles its programs: not what is measured.
    frame();
    for (auto _ : state) frame();
    // Clip pushes and pops count too. Both benchmarks report the same number, as they replay the
    // same list.
    state.counters["calls"] = static_cast<double>(f.calls.size());
}
// Wall-clock time, because waiting for the GPU uses little CPU time on this thread and would
// hardly show otherwise.
BENCHMARK(GameRendererLevel200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame with nothing between the calls and SDL2: textures made once, up front.
void BareSdlSameSprites(benchmark::State& state) {
    Fixture& f = fixture();
    SDL_Renderer* sdl = f.window->sdlRendererHandle();
    TTF_Init();
    TTF_Font* font = TTF_OpenFont(platform::buildFont(), 32);
    std::map<std::tuple<std::string, int, int>, SDL_Texture*> sprites;
    std::map<std::string, SDL_Texture*> texts;
    for (const DrawCall& c : f.calls) {
        if (auto* s = std::get_if<SpriteCall>(&c)) {
            // Sizes are cut to whole pixels and kept at 1 or more: 48.9 becomes 48 and 0.4 becomes
            // 1. The frame below has to repeat this sum exactly, or its lookup misses the texture
            // made here.
            int w = std::max(1, static_cast<int>(side(s->quad.corner[0], s->quad.corner[1])));
            int h = std::max(1, static_cast<int>(side(s->quad.corner[0], s->quad.corner[3])));
            // The size is part of the key, so one SVG shown at two sizes is rasterised twice and
            // neither is scaled from the other.
            auto key = std::make_tuple(s->path, w, h);
            if (sprites.count(key)) continue;
            SDL_RWops* file = SDL_RWFromFile(s->path.c_str(), "rb");
            SDL_Surface* img = file ? IMG_LoadSizedSVG_RW(file, w, h) : nullptr;
            // The sized SVG loader does not close the stream it reads, so it is closed here.
            if (file) SDL_RWclose(file);
            // A failed load is stored as null, which also stops a retry for the next call with the
            // same key. Its quad is then drawn as a plain fill.
            sprites[key] = img ? SDL_CreateTextureFromSurface(sdl, img) : nullptr;
            SDL_FreeSurface(img);
        } else if (auto* t = std::get_if<TextCall>(&c)) {
            if (texts.count(t->run.text) || !font) continue;
            // Rendered in white, since the vertex colour multiplies the texture: the tint then
            // comes out as given.
            SDL_Surface* img =
                TTF_RenderUTF8_Blended(font, t->run.text.c_str(), {255, 255, 255, 255});
            texts[t->run.text] = img ? SDL_CreateTextureFromSurface(sdl, img) : nullptr;
            SDL_FreeSurface(img);
        }
    }
    // Colours go from 0..1 to bytes by truncation, so 0.5 becomes 127. Corners run around the quad
    // from the texture's top left, which the texture coordinates follow.
    auto quad = [&](SDL_Texture* tex, const Quad& q, Color c) {
        SDL_Color col{static_cast<Uint8>(c.r * 255), static_cast<Uint8>(c.g * 255),
                      static_cast<Uint8>(c.b * 255), static_cast<Uint8>(c.a * 255)};
        SDL_Vertex v[4] = {{{q.corner[0].x, q.corner[0].y}, col, {0, 0}},
                           {{q.corner[1].x, q.corner[1].y}, col, {1, 0}},
                           {{q.corner[2].x, q.corner[2].y}, col, {1, 1}},
                           {{q.corner[3].x, q.corner[3].y}, col, {0, 1}}};
        // Two triangles that share the diagonal from corner 0 to corner 2.
        static const int kIndex[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(sdl, tex, v, 4, kIndex, 6);
    };
    // SDL keeps a single clip rectangle, so the enclosing ones are remembered here. A pop puts the
    // previous one back, or turns clipping off when none is left.
    std::vector<SDL_Rect> clips;
    auto frame = [&] {
        // The other benchmark's background in bytes: 0.08, 0.09 and 0.12 times 255, rounded.
        SDL_SetRenderDrawColor(sdl, 20, 23, 31, 255);
        SDL_RenderClear(sdl);
        for (const DrawCall& c : f.calls) {
            if (auto* s = std::get_if<SpriteCall>(&c)) {
                int w = std::max(1, static_cast<int>(side(s->quad.corner[0], s->quad.corner[1])));
                int h = std::max(1, static_cast<int>(side(s->quad.corner[0], s->quad.corner[3])));
                quad(sprites[std::make_tuple(s->path, w, h)], s->quad, s->tint);
            } else if (auto* fi = std::get_if<FillCall>(&c)) {
                quad(nullptr, fi->quad, fi->color);
            } else if (auto* t = std::get_if<TextCall>(&c)) {
                quad(texts[t->run.text], t->box, t->tint);
            } else if (auto* k = std::get_if<ClipCall>(&c)) {
                if (k->push)
                    clips.push_back({static_cast<int>(k->rect.x), static_cast<int>(k->rect.y),
                                     static_cast<int>(k->rect.w), static_cast<int>(k->rect.h)});
                else if (!clips.empty())
                    clips.pop_back();
                SDL_RenderSetClipRect(sdl, clips.empty() ? nullptr : &clips.back());
            }
        }
        SDL_RenderPresent(sdl);
        f.endFrame();
    };
    frame();
    for (auto _ : state) frame();
    // The renderer belongs to the shared fixture and lives on, so the textures made here are
    // released here.
    for (auto& [k, t] : sprites)
        if (t) SDL_DestroyTexture(t);
    for (auto& [k, t] : texts)
        if (t) SDL_DestroyTexture(t);
    if (font) TTF_CloseFont(font);
    state.counters["calls"] = static_cast<double>(f.calls.size());
}
BENCHMARK(BareSdlSameSprites)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
