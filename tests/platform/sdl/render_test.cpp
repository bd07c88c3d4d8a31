// The SDL drawing backend under the offscreen video driver: frames are saved as PNG screenshots
// and read back, so every check is on pixels as the player would see them.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/storage/files.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/render_backend.h"
#include "platform/sdl/sdl_render.h"
#include "platform/sdl/sdl_window.h"
#include "support/headless_window.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr Color kClear{0, 0, 0.25f, 1};  // dark blue: unlike every colour drawn on it

using Rgba = std::array<int, 4>;

Quad box(float x0, float y0, float x1, float y1) {
    return Quad{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

// The w x h box centred on c, turned by `degrees` (clockwise on screen, since y grows down).
Quad turned(Vec2 c, float w, float h, float degrees) {
    float a = degrees * 3.14159265f / 180.f, cs = std::cos(a), sn = std::sin(a);
    auto at = [&](float x, float y) { return Vec2{c.x + x * cs - y * sn, c.y + x * sn + y * cs}; };
    return Quad{{at(-w / 2, -h / 2), at(w / 2, -h / 2), at(w / 2, h / 2), at(-w / 2, h / 2)}};
}

struct Shot {
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface{nullptr, SDL_FreeSurface};
    Rgba at(int x, int y) const {
        const auto* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // Smallest box holding every pixel brighter than `level` in all channels (x0, y0, x1, y1),
    // or all -1 when there is none.
    std::array<int, 4> litBounds(int level = 128) const {
        std::array<int, 4> b{-1, -1, -1, -1};
        for (int y = 0; y < surface->h; ++y) {
            for (int x = 0; x < surface->w; ++x) {
                Rgba c = at(x, y);
                if (c[0] <= level || c[1] <= level || c[2] <= level) continue;
                if (b[0] < 0) b = {x, y, x, y};
                b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
            }
        }
        return b;
    }
};

void expectNear(Rgba actual, Rgba expected, int tolerance, const char* where) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance)
            << where << ": channel " << i << " of (" << actual[0] << ", " << actual[1] << ", "
            << actual[2] << ", " << actual[3] << ")";
    }
}

const Rgba kClearRgba{0, 0, 64, 255};

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = platform::makeTempDir("echoband-render-");
        ASSERT_FALSE(dir_.empty()) << "cannot create a temporary directory";
        std::string error;
        window_ = test::openHeadlessWindow(&error);
        ASSERT_TRUE(window_) << error;
    }
    void TearDown() override {
        window_.reset();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    RenderBackend& r() { return window_->renderer(); }

    std::string writeFile(const std::string& name, const std::string& text) {
        fs::path p = dir_ / name;
        std::ofstream(p) << text;
        return p.string();
    }
    // A white disc filling its square: opaque at the centre, clear in the corners.
    std::string discSvg() {
        return writeFile(
            "disc.svg",
            "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100' "
            "viewBox='0 0 100 100'><circle cx='50' cy='50' r='50' fill='#fff'/></svg>");
    }
    std::string squareSvg() {
        return writeFile("square.svg",
                         "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                         "<rect width='10' height='10' fill='#fff'/></svg>");
    }

    Shot shoot(RenderBackend& backend) {
        std::string path = (dir_ / "shot.png").string(), error;
        EXPECT_TRUE(backend.saveScreenshot(path, &error)) << error;
        Shot shot;
        if (SDL_Surface* loaded = IMG_Load(path.c_str())) {
            shot.surface.reset(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0));
            SDL_FreeSurface(loaded);
        }
        EXPECT_TRUE(shot.surface) << IMG_GetError();
        return shot;
    }
    Shot shoot() { return shoot(r()); }

    fs::path dir_;
    std::unique_ptr<SdlWindow> window_;
};

TEST_F(RenderTest, HeadlessWindowHasTheAskedPixelSize) {
    EXPECT_EQ(r().pixelSize(), (Vec2{320, 180}));
    r().beginFrame(kClear);
    EXPECT_EQ(r().pixelSize(), (Vec2{320, 180}));
}

TEST_F(RenderTest, FillsSpritesRotationFadeAndClipsLandOnTheRightPixels) {
    std::string disc = discSvg(), square = squareSvg();
    r().beginFrame(kClear);
    r().drawFill(box(10, 10, 60, 50), Color{1, 0, 0, 1});
    r().drawSprite(disc, box(80, 10, 140, 70), Color{0, 1, 0, 1});
    r().drawSprite(square, box(150, 10, 190, 50), Color{1, 1, 1, 0.5f});
    // 60 x 20 turned a quarter: 20 wide and 60 tall about (230, 40).
    r().drawFill(turned({230, 40}, 60, 20, 90), Color{1, 1, 0, 1});
    r().pushClip(Rect{10, 100, 50, 50});
    r().drawFill(box(0, 90, 100, 170), Color{0, 1, 1, 1});
    r().pushClip(Rect{30, 100, 100, 20});  // meets the outer clip in 30..60 x 100..120
    r().drawFill(box(0, 90, 100, 170), Color{1, 1, 1, 1});
    r().popClip();
    r().popClip();
    r().drawFill(box(70, 100, 80, 110), Color{1, 0, 1, 1});  // after the pops nothing clips
    Shot shot = shoot();
    ASSERT_TRUE(shot.surface);

    struct Probe {
        const char* what;
        int x, y;
        Rgba expected;
    };
    const Probe probes[] = {
        {"fill inside", 35, 30, {255, 0, 0, 255}},
        {"fill's top-left pixel", 10, 10, {255, 0, 0, 255}},
        {"left of the fill", 9, 30, kClearRgba},
        {"below the fill", 35, 50, kClearRgba},
        {"clear", 5, 5, kClearRgba},
        {"disc centre tinted", 110, 40, {0, 255, 0, 255}},
        {"disc's corner is transparent", 82, 12, kClearRgba},
        {"half-faded square", 170, 30, {128, 128, 160, 255}},
        {"turned quad, top", 230, 15, {255, 255, 0, 255}},
        {"turned quad, bottom", 230, 65, {255, 255, 0, 255}},
        {"turned quad's old width", 252, 40, kClearRgba},
        {"outer clip", 20, 130, {0, 255, 255, 255}},
        {"clipped away right", 80, 130, kClearRgba},
        {"clipped away below", 20, 155, kClearRgba},
        {"inner clip", 45, 110, {255, 255, 255, 255}},
        {"outer clip beside the inner", 20, 110, {0, 255, 255, 255}},
        {"inner clip cut by the outer", 62, 110, kClearRgba},
        {"drawn after the pops", 75, 105, {255, 0, 255, 255}},
    };
    for (const Probe& p : probes) expectNear(shot.at(p.x, p.y), p.expected, 3, p.what);
}

TEST_F(RenderTest, EdgesOfRotatedQuadsAreSmoothNotStepped) {
    r().beginFrame(kClear);
    r().drawFill(turned({160, 90}, 100, 100, 30), Color{1, 1, 1, 1});
    Shot shot = shoot();
    ASSERT_TRUE(shot.surface);
    // Along a row crossing a slanted edge, the coverage ramps through in-between values.
    int between = 0;
    for (int x = 90; x < 160; ++x) {
        int red = shot.at(x, 90)[0];
        if (red > 20 && red < 235) ++between;
    }
    EXPECT_GE(between, 1);
    EXPECT_LE(between, 3);
}

TEST_F(RenderTest, ScreenshotReadsTheFrameBeforePresentAndRefusesAfterIt) {
    r().beginFrame(kClear);
    r().drawFill(box(0, 0, 160, 180), Color{1, 0, 0, 1});
    Shot shot = shoot();
    ASSERT_TRUE(shot.surface);
    EXPECT_EQ(shot.surface->w, 320);
    EXPECT_EQ(shot.surface->h, 180);
    expectNear(shot.at(80, 90), {255, 0, 0, 255}, 0, "left half");
    expectNear(shot.at(240, 90), kClearRgba, 0, "right half");
    // Once presented, the frame is the window's, and the next one has not begun.
    r().present();
    std::string error;
    EXPECT_FALSE(r().saveScreenshot((dir_ / "late.png").string(), &error));
    EXPECT_NE(error.find("save before present"), std::string::npos) << error;
}

// A small scene of the game's kinds of motion, as frame k draws it: a backdrop, an instrument
// with lights along its edges whose brightness runs round (or all lit, with `rim` off), a title
// that bobs (or stays), a text and a clipped strip.
struct MotionScene {
    std::string backdrop, light, card;
    bool rim = true, bob = true;
    void draw(RenderBackend& r, int k) const {
        r.beginFrame(kClear);
        r.drawSprite(backdrop, box(0, 0, 320, 180), Color{0.4f, 0.4f, 0.8f, 1});
        r.drawFill(box(100, 60, 220, 140), Color{0.6f, 0.1f, 0.2f, 1});
        for (int i = 0; i < 12; ++i) {
            const float x = 104 + 10.f * static_cast<float>(i);
            const float v =
                rim ? 0.5f + 0.5f * std::max(0.f, std::sin(0.7f * static_cast<float>(i) +
                                                           0.3f * static_cast<float>(k)))
                    : 1.f;
            r.drawSprite(light, box(x, 136, x + 6, 142), Color{0, v, 0, v});
            r.drawSprite(
                light,
                box(96, 60 + 6.f * static_cast<float>(i), 102, 66 + 6.f * static_cast<float>(i)),
                Color{0, v, 0, v});
        }
        const float dy = bob ? 3.f * std::sin(0.25f * static_cast<float>(k)) : 0.f;
        r.drawSprite(light, box(130, 8 + dy, 190, 38 + dy), Color{1, 0.9f, 0.5f, 1});
        TextRun title;
        title.text = "Echo";
        title.fontSize = 18;
        title.bold = true;
        r.drawText(title, box(120, 10 + dy, 200, 36 + dy), Color{0.1f, 0.1f, 0.3f, 1});
        r.pushClip(Rect{10, 150, 80, 20});
        r.drawFill(box(0, 140, 120, 175), Color{1, 1, 1, 0.5f});
        r.popClip();
        // A rounded card over the title hides its bobbing, though not its corners' backdrop.
        if (!card.empty()) r.drawSprite(card, box(100, -12, 220, 60), Color{0.9f, 0.8f, 0.6f, 1});
    }
};

// Frames 0..last drawn through a draw list, in part where it may; the last is kept for a shot.
void drawFrames(DrawList& list, RenderBackend& target, const MotionScene& scene, int last) {
    for (int k = 0; k <= last; ++k) {
        scene.draw(list, k);
        if (list.drawIfChanged(k == 0) && k < last) target.present();
    }
}

TEST_F(RenderTest, FramesDrawnInPartLookAsIfDrawnWhole) {
    MotionScene scene;
    scene.backdrop =
        writeFile("backdrop.svg",
                  "<svg xmlns='http://www.w3.org/2000/svg' width='320' height='180'>"
                  "<defs><linearGradient id='g'><stop offset='0' stop-color='#234'/>"
                  "<stop offset='1' stop-color='#a6c'/></linearGradient></defs>"
                  "<rect width='320' height='180' fill='url(#g)'/><circle cx='60' cy='40' r='30' "
                  "fill='#fff' fill-opacity='0.4'/></svg>");
    scene.light = discSvg();
    const std::string card =
        writeFile("card.svg",
                  "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50'>"
                  "<rect width='100' height='50' rx='12' fill='#fff'/></svg>");
    struct Case {
        const char* what;
        bool rim, bob, card;
        int last;
    };
    const Case cases[] = {
        {"the rim's lights run", true, false, false, 17},
        {"the title bobs", false, true, false, 9},
        {"both", true, true, false, 23},
        {"the title bobs under a card, the rim runs", true, true, true, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene.rim = c.rim;
        scene.bob = c.bob;
        scene.card = c.card ? card : "";
        DrawList inPart(r());
        drawFrames(inPart, r(), scene, c.last);
        // Every frame changed; each after the first was drawn again only where it did, but for
        // the second of the first case (the first saw the light's art at a second size, which
        // moved it to other rasters).
        EXPECT_EQ(inPart.framesDrawn(), c.last + 1);
        EXPECT_GE(inPart.framesDrawnInPart(), c.last - 1);
        float redrawn = 0;
        for (const Rect& region : inPart.lastRegions()) redrawn += region.w * region.h;
        EXPECT_GT(redrawn, 0);
        EXPECT_LT(redrawn, 0.4f * 320 * 180);
        Shot part = shoot();
        ASSERT_TRUE(part.surface);
        r().present();

        DrawList whole(r());
        whole.setRedrawInPart(false);
        drawFrames(whole, r(), scene, c.last);
        EXPECT_EQ(whole.framesDrawnInPart(), 0);
        Shot full = shoot();
        ASSERT_TRUE(full.surface);
        r().present();
        int differing = 0;
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x) differing += part.at(x, y) != full.at(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(RenderTest, AChangeUnderOpaqueDrawingIsNotDrawnAtAll) {
    MotionScene scene;
    scene.backdrop = squareSvg();
    scene.light = discSvg();
    scene.card = writeFile("card.svg",
                           "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50'>"
                           "<rect width='100' height='50' rx='12' fill='#fff'/></svg>");
    scene.rim = false;
    DrawList list(r());
    drawFrames(list, r(), scene, 12);
    // The first frame, and the second (the light's art was first seen at two sizes); the
    // title's bobbing after them is hidden under the card.
    EXPECT_EQ(list.framesDrawn(), 2);
    // A card that lets a little through hides nothing.
    scene.card = writeFile("glass.svg",
                           "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50'>"
                           "<rect width='100' height='50' rx='12' fill='#fff' "
                           "fill-opacity='0.95'/></svg>");
    DrawList holed(r());
    drawFrames(holed, r(), scene, 12);
    EXPECT_GE(holed.framesDrawn(), 12);
}

TEST_F(RenderTest, ALostWindowAndASpriteMovedToOtherRastersAreDrawnWhole) {
    MotionScene scene;
    scene.backdrop = squareSvg();
    scene.light = discSvg();
    DrawList list(r());
    drawFrames(list, r(), scene, 3);
    r().present();
    EXPECT_EQ(list.framesDrawnInPart(), 2);
    list.invalidate();
    scene.draw(list, 4);
    ASSERT_TRUE(list.drawIfChanged(false));
    r().present();
    EXPECT_EQ(list.framesDrawnInPart(), 2);
    EXPECT_TRUE(list.lastRegions().empty());
    scene.draw(list, 5);
    ASSERT_TRUE(list.drawIfChanged(false));
    r().present();
    EXPECT_EQ(list.framesDrawnInPart(), 3);

    // The backdrop's art seen at a second size moves all its draws to coarser rasters, so the
    // whole frame changes look, not only where the small one is: it and the next draw whole.
    for (int k = 6; k <= 8; ++k) {
        scene.draw(list, k);
        list.drawSprite(scene.backdrop, box(0, 0, 9, 9), Color{1, 1, 1, 1});
        ASSERT_TRUE(list.drawIfChanged(false));
        r().present();
    }
    EXPECT_EQ(list.framesDrawnInPart(), 4);
}

TEST_F(RenderTest, ScreenshotFailuresSayWhy) {
    std::string error;
    EXPECT_FALSE(r().saveScreenshot((dir_ / "early.png").string(), &error));
    EXPECT_NE(error.find("no frame"), std::string::npos) << error;

    r().beginFrame(kClear);
    error.clear();
    EXPECT_FALSE(r().saveScreenshot((dir_ / "no" / "such" / "dir.png").string(), &error));
    EXPECT_NE(error.find("dir.png"), std::string::npos) << error;
}

TEST_F(RenderTest, BrokenSpritesLogOnceAndShowMagenta) {
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"missing svg", (dir_ / "missing.svg").string()},
        {"missing png", (dir_ / "missing.png").string()},
        {"garbage svg", writeFile("garbage.svg", "this is not an image")},
        {"garbage png", writeFile("garbage.png", "\x89PNG but not really")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines;
        LogSink old = setLogSink([&](std::string_view line) { lines.emplace_back(line); });
        Shot shot;
        for (int frame = 0; frame < 3; ++frame) {
            r().beginFrame(kClear);
            r().drawSprite(c.path, box(100, 50, 140 + 10.f * frame, 90), kWhite);
            if (frame == 2) shot = shoot();
            r().present();
        }
        setLogSink(std::move(old));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.path), std::string::npos) << lines[0];
        ASSERT_TRUE(shot.surface);
        expectNear(shot.at(120, 70), {255, 0, 255, 255}, 3, "placeholder");
    }
}

TEST_F(RenderTest, SvgIsRasterisedPerSizeBucketNotPerFrame) {
    std::string disc = discSvg();
    auto& sdl = window_->sdlRenderer();
    r().beginFrame(kClear);
    for (int frame = 0; frame <= 20; ++frame) {
        float size = 100.f + 0.2f * static_cast<float>(frame);  // a slow grow, 100 to 104
        r().drawSprite(disc, turned({160, 90}, size, size, 3.f * frame), kWhite);
    }
    EXPECT_LE(sdl.stats().spriteRasters, 2);
    int before = sdl.stats().spriteRasters;
    r().drawSprite(disc, box(0, 0, 30, 30), kWhite);
    r().drawSprite(disc, box(0, 0, 30, 30), kWhite);
    EXPECT_EQ(sdl.stats().spriteRasters, before + 1);
}

TEST_F(RenderTest, RastersKeptOnDiskSpareTheNextStartRasterisingAndLookTheSame) {
    std::string disc = discSvg();
    SdlRenderOptions options;
    options.rasterCacheDir = (dir_ / "cache").string();
    auto drawDisc = [&](SdlRenderBackend& backend) {
        backend.beginFrame(kClear);
        backend.drawSprite(disc, box(40, 40, 100, 100), kWhite);
        return shoot(backend);
    };
    SdlRenderBackend first(window_->sdlRendererHandle(), options);
    Shot a = drawDisc(first);
    EXPECT_EQ(first.stats().svgRasterised, 1);
    first.present();

    SdlRenderBackend second(window_->sdlRendererHandle(), options);
    Shot b = drawDisc(second);
    EXPECT_EQ(second.stats().svgRasterised, 0);
    EXPECT_EQ(second.stats().spriteRasters, 1);
    for (int y = 40; y < 100; y += 5)
        for (int x = 40; x < 100; x += 5) ASSERT_EQ(a.at(x, y), b.at(x, y)) << x << "," << y;
    second.present();

    // An edited file is rasterised afresh, never taken from an old entry.
    writeFile("disc.svg",
              "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100' "
              "viewBox='0 0 100 100'><circle cx='50' cy='50' r='50' fill='#ff0000'/></svg>");
    SdlRenderBackend third(window_->sdlRendererHandle(), options);
    Shot c = drawDisc(third);
    EXPECT_EQ(third.stats().svgRasterised, 1);
    expectNear(c.at(70, 70), {255, 0, 0, 255}, 2, "edited disc");
    third.present();
}

// The frame's sprites made together (on several threads, before the frame) or ahead into the
// disk cache (before any window) draw exactly as those made one by one as they are drawn.
TEST_F(RenderTest, RastersMadeTogetherOrAheadDrawAsThoseMadeOneByOne) {
    const std::string disc = discSvg(), square = squareSvg();
    const std::vector<std::pair<std::string, Quad>> frame = {
        {disc, box(10, 10, 100, 100)},
        {square, turned({200, 90}, 60, 40, 20)},
        {disc, box(150, 20, 40, 40)},  // a second size: the disc now draws in coarser steps
    };
    auto draw = [&](SdlRenderBackend& backend, bool prepare) {
        std::vector<SpriteDraw> sprites;
        for (auto& [path, quad] : frame) sprites.push_back({&path, quad});
        if (prepare) backend.prepareSprites(sprites);
        const int before = backend.stats().svgRasterised;
        backend.beginFrame(kClear);
        for (auto& [path, quad] : frame) backend.drawSprite(path, quad, kWhite);
        Shot shot = shoot(backend);
        backend.present();
        return std::make_pair(std::move(shot), backend.stats().svgRasterised - before);
    };
    auto same = [](const Shot& a, const Shot& b) {
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x)
                if (a.at(x, y) != b.at(x, y)) return false;
        return true;
    };
    SdlRenderBackend oneByOne(window_->sdlRendererHandle());
    auto [plain, madeWhileDrawing] = draw(oneByOne, false);
    EXPECT_EQ(madeWhileDrawing, 3);

    SdlRenderBackend together(window_->sdlRendererHandle());
    auto [prepared, madeLate] = draw(together, true);
    EXPECT_EQ(together.stats().svgRasterised, 3);
    EXPECT_EQ(madeLate, 0) << "every raster was ready before the frame";
    EXPECT_TRUE(same(plain, prepared));

    SdlRenderOptions cached;
    cached.rasterCacheDir = (dir_ / "ahead").string();
    std::vector<SpriteDraw> sprites;
    for (auto& [path, quad] : frame) sprites.push_back({&path, quad});
    EXPECT_EQ(SdlRenderBackend::rasteriseAhead(sprites, RasterCache(cached.rasterCacheDir)), 3);
    EXPECT_EQ(SdlRenderBackend::rasteriseAhead(sprites, RasterCache(cached.rasterCacheDir)), 0)
        << "what the cache holds is not made again";
    SdlRenderBackend warm(window_->sdlRendererHandle(), cached);
    auto [fromDisk, madeAtStart] = draw(warm, true);
    EXPECT_EQ(madeAtStart, 0);
    EXPECT_EQ(warm.stats().svgRasterised, 0);
    EXPECT_TRUE(same(plain, fromDisk));
}

// Shipped rasters are found by the art's path under its root and its contents, not its file time:
// an installed copy of the art (a new time, another folder) finds them, an edited file or art
// outside the root does not. A damaged one is refused and left in place: the folder is the
// installed game's. The backend reads them when its cache lacks one, drawing what it would draw.
TEST_F(RenderTest, ShippedRastersAreFoundByTheArtsContentsAndDrawAsMadeHere) {
    const fs::path built = dir_ / "built", installed = dir_ / "installed";
    fs::create_directories(built / "art");
    const std::string disc = (built / "art" / "disc.svg").string();
    fs::copy_file(discSvg(), disc);
    const std::vector<std::uint32_t> texels(8 * 8, 0xff0000ffu);
    const RasterCache made = RasterCache::shipped((dir_ / "shipped").string(), built.string());
    made.store(disc, 6, 6, 1, texels.data(), 8, 8, 8 * 4);
    auto found = [&](const std::string& art, const std::string& root) {
        return RasterCache::shipped((dir_ / "shipped").string(), root)
            .load(
                art, 6, 6, 1, [](int w, int h) { return w == 8 && h == 8; },
                [](const std::uint32_t*, int, int) { return true; });
    };
    EXPECT_TRUE(found(disc, built.string()));
    fs::copy(built, installed, fs::copy_options::recursive);
    const std::string copy = (installed / "art" / "disc.svg").string();
    fs::last_write_time(copy, fs::last_write_time(copy) + std::chrono::hours(24 * 30));
    EXPECT_TRUE(found(copy, installed.string())) << "an installed copy of the same art";
    EXPECT_TRUE(
        found((installed / "art" / ".." / "art" / "disc.svg").string(), installed.string()));
    EXPECT_FALSE(found(copy, built.string())) << "art outside the root";
    EXPECT_FALSE(found(disc, "")) << "no root, no shipped rasters";
    EXPECT_FALSE(
        RasterCache::shipped((dir_ / "shipped").string(), built.string()).holds(disc, 7, 6, 1))
        << "another size";
    std::ofstream(copy, std::ios::app) << "<!-- edited -->\n";
    EXPECT_FALSE(found(copy, installed.string())) << "edited art";

    fs::path entry;
    for (auto& e : fs::directory_iterator(dir_ / "shipped")) entry = e.path();
    std::string bytes;
    {
        std::ifstream in(entry, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    bytes[bytes.size() - 20] ^= 0x10;
    std::ofstream(entry, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_FALSE(found(disc, built.string())) << "a flipped texel";
    EXPECT_TRUE(fs::exists(entry)) << "the installed game's file stays";

    // Made by the same code a first start uses, at the size the frame draws, then drawn.
    fs::remove_all(dir_ / "shipped");
    const Quad at = box(10, 10, 100, 100);
    const std::vector<SpriteDraw> sprites = {{&disc, at}};
    ASSERT_EQ(SdlRenderBackend::rasteriseAhead(
                  sprites, RasterCache::shipped((dir_ / "shipped").string(), built.string())),
              1);
    auto draw = [&](SdlRenderBackend& backend) {
        backend.beginFrame(kClear);
        backend.drawSprite(disc, at, kWhite);
        Shot shot = shoot(backend);
        backend.present();
        return shot;
    };
    SdlRenderBackend here(window_->sdlRendererHandle());
    const Shot plain = draw(here);
    EXPECT_EQ(here.stats().svgRasterised, 1);
    SdlRenderOptions withShipped;
    withShipped.rasterCacheDir = (dir_ / "cache").string();
    withShipped.shippedRasterDir = (dir_ / "shipped").string();
    withShipped.artDir = built.string();
    SdlRenderBackend first(window_->sdlRendererHandle(), withShipped);
    const Shot shipped = draw(first);
    EXPECT_EQ(first.stats().svgRasterised, 0);
    EXPECT_EQ(first.stats().shippedRead, 1);
    bool same = true;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) same = same && plain.at(x, y) == shipped.at(x, y);
    EXPECT_TRUE(same);
}

// A shipped folder built as the game's build makes it: the disc's art rasterised at 40 x 40 by
// the code a first start uses, and the index written beside.
struct ShippedDisc {
    fs::path built, shipped;
    std::string disc;
};
ShippedDisc shipDiscAt40(const fs::path& dir, const std::string& discArt) {
    ShippedDisc s{dir / "built", dir / "shipped", (dir / "built" / "art" / "disc.svg").string()};
    fs::create_directories(s.built / "art");
    fs::copy_file(discArt, s.disc, fs::copy_options::overwrite_existing);
    const RasterCache store = RasterCache::shipped(s.shipped.string(), s.built.string());
    const std::vector<SpriteDraw> sprites = {{&s.disc, box(0, 0, 40, 40)}};
    EXPECT_EQ(SdlRenderBackend::rasteriseAhead(sprites, store), 1);
    std::string error;
    EXPECT_TRUE(store.writeIndex(&error)) << error;
    return s;
}

// The index lists each art's shipped sizes; the raster nearest a size asked is the smallest at
// least as large on both sides, else the largest, and only while the art is as it was shipped.
TEST_F(RenderTest, TheShippedIndexFindsTheNearestRasterOfTheSameArt) {
    const fs::path built = dir_ / "built";
    fs::create_directories(built / "art" / "icons");
    const std::string disc = (built / "art" / "icons" / "disc.svg").string();
    fs::copy_file(discSvg(), disc);
    const std::vector<std::uint32_t> texels(8 * 8, 0xff0000ffu);
    const std::string folder = (dir_ / "shipped").string();
    const RasterCache made = RasterCache::shipped(folder, built.string());
    for (auto [w, h, variant] :
         std::vector<std::array<int, 3>>{{40, 40, 1}, {100, 100, 1}, {200, 100, 1}, {300, 300, 0}})
        made.store(disc, w, h, variant, texels.data(), 8, 8, 8 * 4);
    std::string error;
    ASSERT_TRUE(made.writeIndex(&error)) << error;
    {
        std::ifstream in(dir_ / "shipped" / RasterCache::kIndexName);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text,
                  "echoband shipped rasters 1\n100x100 1 art/icons/disc.svg\n"
                  "200x100 1 art/icons/disc.svg\n300x300 0 art/icons/disc.svg\n"
                  "40x40 1 art/icons/disc.svg\n");
    }
    struct Case {
        int w, h;
        bool found;
        int nw, nh;
    };
    const RasterCache shipped = RasterCache::shipped(folder, built.string());
    for (const Case& c : {
             Case{92, 92, true, 100, 100},    // the smallest that covers it
             Case{30, 30, true, 40, 40},      // and when it is the smallest shipped
             Case{150, 60, true, 200, 100},   // covers it on both sides
             Case{150, 150, true, 200, 100},  // nothing covers it: the largest
             Case{100, 100, true, 200, 100},  // never the size asked itself
         }) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        int w = 0, h = 0;
        EXPECT_EQ(shipped.nearest(disc, c.w, c.h, 1, &w, &h), c.found);
        EXPECT_EQ(w, c.nw);
        EXPECT_EQ(h, c.nh);
    }
    int w = 0, h = 0;
    EXPECT_TRUE(shipped.nearest(disc, 500, 500, 0, &w, &h)) << "the variant's own sizes";
    EXPECT_EQ(w, 300);
    EXPECT_FALSE(shipped.nearest(discSvg(), 92, 92, 1, &w, &h)) << "art outside the root";
    std::ofstream(disc, std::ios::app) << "<!-- edited -->\n";
    EXPECT_FALSE(RasterCache::shipped(folder, built.string()).nearest(disc, 92, 92, 1, &w, &h))
        << "edited art";
}

// A first start at a size nothing was shipped for draws the shipped raster of the same art at
// another size stretched over the quad, rasterising nothing of it before the frame. The exact
// raster is made after the frame is presented, on other threads, stored, and swapped in: the
// unchanged frame is then drawn once more, whole, as a cold start at that size draws it, and the
// still screen rests. Art shipped at no size is made before the frame, as ever.
TEST_F(RenderTest, AShippedRasterOfAnotherSizeStandsInUntilTheExactOneIsMade) {
    const ShippedDisc ship = shipDiscAt40(dir_, discSvg());
    const std::string& disc = ship.disc;
    const std::string square = squareSvg();
    auto record = [&](DrawList& list) {
        list.beginFrame(kClear);
        list.drawSprite(disc, box(10, 10, 102, 102), kWhite);  // rasters of 92 x 92
        list.drawSprite(square, turned({230, 90}, 60, 40, 20), kWhite);
    };
    auto same = [](const Shot& a, const Shot& b) {
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x)
                if (a.at(x, y) != b.at(x, y)) return false;
        return true;
    };
    SdlRenderBackend coldHere(window_->sdlRendererHandle());
    DrawList coldList(coldHere);
    record(coldList);
    ASSERT_TRUE(coldList.drawIfChanged(true));
    const Shot cold = shoot(coldHere);
    coldHere.present();

    auto optionsWith = [&](const std::string& cache) {
        SdlRenderOptions o;
        o.rasterCacheDir = (dir_ / cache).string();
        o.shippedRasterDir = ship.shipped.string();
        o.artDir = ship.built.string();
        return o;
    };
    SdlRenderBackend first(window_->sdlRendererHandle(), optionsWith("cache"));
    DrawList list(first);
    record(list);
    ASSERT_TRUE(list.drawIfChanged(true));
    EXPECT_EQ(first.stats().svgRasterised, 1) << "only the square, which was shipped at no size";
    EXPECT_EQ(first.stats().standIns, 1);
    EXPECT_EQ(first.stats().shippedRead, 1);
    const Shot standing = shoot(first);
    EXPECT_FALSE(same(standing, cold)) << "a raster of 40 texels stretched over 92 pixels";
    EXPECT_EQ(standing.litBounds(), cold.litBounds()) << "the art lands where the exact one does";
    expectNear(standing.at(56, 56), cold.at(56, 56), 0, "the disc's middle");
    first.present();

    first.finishPendingRasters();  // waits for the threads the present set to work
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "cache"), fs::directory_iterator()), 2)
        << "the square's raster and the disc's exact one are stored";
    record(list);
    ASSERT_TRUE(list.drawIfChanged(false)) << "the unchanged frame is drawn with the exact raster";
    EXPECT_TRUE(list.lastRegions().empty()) << "drawn whole";
    EXPECT_EQ(first.stats().madeAfter, 1);
    EXPECT_EQ(first.stats().svgRasterised, 2);
    EXPECT_TRUE(same(shoot(first), cold));
    first.present();
    record(list);
    EXPECT_FALSE(list.drawIfChanged(false)) << "then the still screen draws nothing";

    // A second start reads both from the disk cache and stands in for nothing.
    SdlRenderBackend second(window_->sdlRendererHandle(), optionsWith("cache"));
    DrawList secondList(second);
    record(secondList);
    ASSERT_TRUE(secondList.drawIfChanged(true));
    EXPECT_EQ(second.stats().svgRasterised, 0);
    EXPECT_EQ(second.stats().standIns, 0);
    EXPECT_EQ(second.stats().shippedRead, 0);
    EXPECT_TRUE(same(shoot(second), cold));
    second.present();

    // Left to itself, the frame loop swaps the raster in on the first frame after the threads
    // end: until then every unchanged frame is left undrawn.
    SdlRenderBackend third(window_->sdlRendererHandle(), optionsWith("cache3"));
    DrawList thirdList(third);
    record(thirdList);
    ASSERT_TRUE(thirdList.drawIfChanged(true));
    third.present();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool drawn = false;
    while (!drawn && std::chrono::steady_clock::now() < deadline) {
        record(thirdList);
        drawn = thirdList.drawIfChanged(false);
        EXPECT_EQ(third.stats().madeAfter, drawn ? 1 : 0);
        if (!drawn) std::this_thread::yield();
    }
    ASSERT_TRUE(drawn);
    EXPECT_TRUE(same(shoot(third), cold));
    third.present();
}

// A frame saved as a screenshot shows the final art: asked first, the backend makes what it
// lacks before the frame, whatever was shipped at other sizes, until the next present.
TEST_F(RenderTest, AFrameForAScreenshotDrawsNoStandIn) {
    const ShippedDisc ship = shipDiscAt40(dir_, discSvg());
    SdlRenderOptions o;
    o.rasterCacheDir = (dir_ / "cache").string();
    o.shippedRasterDir = ship.shipped.string();
    o.artDir = ship.built.string();
    SdlRenderBackend backend(window_->sdlRendererHandle(), o);
    for (int frame = 0; frame < 2; ++frame) {
        if (frame == 0) backend.finishPendingRasters();
        backend.beginFrame(kClear);
        backend.drawSprite(ship.disc, box(10, 10, 102 + 40.f * frame, 102), kWhite);
        backend.present();
    }
    EXPECT_EQ(backend.stats().svgRasterised, 1) << "the first frame's raster, made before it";
    EXPECT_EQ(backend.stats().standIns, 1) << "the second frame's, after the present";
    backend.finishPendingRasters();
    EXPECT_EQ(backend.stats().madeAfter, 1);
}

// Without a usable index (none, a damaged one, one that no longer matches the art) nothing stands
// in: the frame's art is made before it is drawn, as before stand-ins, and said once.
TEST_F(RenderTest, AMissingOrDamagedShippedIndexMeansNoStandIns) {
    const ShippedDisc ship = shipDiscAt40(dir_, discSvg());
    const fs::path index = ship.shipped / RasterCache::kIndexName;
    std::string good;
    {
        std::ifstream in(index);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        const char* what;
        std::function<void()> damage;
        bool said;  // a line in the log
    };
    const Case cases[] = {
        {"no index", [&] { fs::remove(index); }, false},
        {"not its header", [&] { std::ofstream(index) << "rasters\n"
                                                      << good.substr(27); }, true},
        {"a line cut short", [&] { std::ofstream(index, std::ios::app) << "92x92 1\n"; }, true},
        {"a side of no number", [&] { std::ofstream(index, std::ios::app) << "9ax9 1 a.svg\n"; },
         true},
        {"a folder in its place",
         [&] {
             fs::remove(index);
             fs::create_directory(index);
         },
         true},
        {"the art edited", [&] { std::ofstream(ship.disc, std::ios::app) << "<!-- -->\n"; }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        std::vector<std::string> lines;
        LogSink old = setLogSink([&](std::string_view line) { lines.emplace_back(line); });
        SdlRenderOptions o;
        o.rasterCacheDir = (dir_ / ("cache" + std::to_string(++n))).string();
        o.shippedRasterDir = ship.shipped.string();
        o.artDir = ship.built.string();
        {
            SdlRenderBackend backend(window_->sdlRendererHandle(), o);
            for (int frame = 0; frame < 2; ++frame) {
                backend.beginFrame(kClear);
                backend.drawSprite(ship.disc, box(10, 10, 102, 102), kWhite);
                backend.present();
            }
            EXPECT_EQ(backend.stats().standIns, 0);
            EXPECT_EQ(backend.stats().svgRasterised, 1);
        }
        setLogSink(std::move(old));
        EXPECT_EQ(lines.size(), c.said ? 1u : 0u);
        if (!lines.empty()) {
            EXPECT_NE(lines[0].find("index"), std::string::npos) << lines[0];
        }
        std::error_code ec;
        fs::remove_all(index, ec);
        std::ofstream(index) << good;
    }
}

// The cache folder is kept under its budget: the entries used longest ago go first (old sizes,
// art since changed), so the folder cannot grow without end across many starts and sizes.
TEST(RasterCacheFolder, StaysWithinItsBudgetDroppingTheLeastRecentlyUsed) {
    const fs::path dir = platform::makeTempDir("echoband-raster-budget-");
    ASSERT_FALSE(dir.empty());
    const fs::path art = dir / "art.svg";
    std::ofstream(art) << "<svg/>";
    const fs::path rasters = dir / "rasters";
    const std::vector<std::uint32_t> texels(32 * 32, 0xff00ff00u);
    // Rasters of 31 to 37 texels a side, each stored as 32 x 32 (never more than asked for).
    constexpr int kSide = 30;
    auto entryFiles = [&] {
        std::vector<fs::path> files;
        for (auto& e : fs::directory_iterator(rasters)) files.push_back(e.path());
        return files;
    };
    auto load = [&](const RasterCache& cache, int size) {
        return cache.load(
            art.string(), size + kSide, size + kSide, 0, [](int, int) { return true; },
            [](const std::uint32_t*, int, int) { return true; });
    };
    {
        const RasterCache unbounded(rasters.string(), std::uintmax_t{1} << 30);
        for (int size = 1; size <= 6; ++size)
            unbounded.store(art.string(), size + kSide, size + kSide, 0, texels.data(), 32, 32,
                            32 * 4);
    }
    ASSERT_EQ(entryFiles().size(), 6u);
    const std::uintmax_t entryBytes = fs::file_size(entryFiles().front());
    // Sizes 1 to 6 were last used 60 to 10 days ago; size 2 is read now, which marks it used.
    const auto now = fs::file_time_type::clock::now();
    for (const fs::path& f : entryFiles()) {
        std::ifstream in(f, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        for (int size = 1; size <= 6; ++size)
            if (bytes.find("|" + std::to_string(size + kSide) + "x" +
                           std::to_string(size + kSide) + "|") !=
                std::string::npos)
                fs::last_write_time(f, now - std::chrono::hours(24 * (70 - 10 * size)));
    }
    EXPECT_TRUE(load(RasterCache(rasters.string()), 2));
    // A temporary left by a copy that stopped while writing goes too; a fresh one is kept.
    const fs::path stale = rasters / "0123456789abcdef.raster.AAAAAA";
    const fs::path fresh = rasters / "fedcba9876543210.raster.BBBBBB";
    std::ofstream(stale) << "x";
    fs::last_write_time(stale, now - std::chrono::hours(2));
    std::ofstream(fresh) << "x";
    // Names the cache does not write are another program's, however old.
    std::ofstream(rasters / "holiday.raster.bak") << "x";
    fs::last_write_time(rasters / "holiday.raster.bak", now - std::chrono::hours(2));

    // A budget of four entries: storing a seventh prunes down to three before writing it.
    const RasterCache bounded(rasters.string(), 4 * entryBytes);
    bounded.store(art.string(), 7 + kSide, 7 + kSide, 0, texels.data(), 32, 32, 32 * 4);
    for (auto [size, kept] : std::vector<std::pair<int, bool>>{
             {1, false}, {2, true}, {3, false}, {4, false}, {5, true}, {6, true}, {7, true}})
        EXPECT_EQ(load(bounded, size), kept) << "size " << size;
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(rasters / "holiday.raster.bak"));
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

// A damaged entry is refused before anything is allocated for it when its size does not match the
// file, and by its checksum otherwise; it is removed, so the raster is made and stored afresh.
TEST(RasterCacheFolder, DamagedEntriesAreRefusedRemovedAndRebuilt) {
    const fs::path dir = platform::makeTempDir("echoband-raster-damage-");
    ASSERT_FALSE(dir.empty());
    const fs::path art = dir / "art.svg";
    std::ofstream(art) << "<svg/>";
    const RasterCache cache((dir / "rasters").string());
    std::vector<std::uint32_t> texels(8 * 4);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0xff000000u + static_cast<std::uint32_t>(i);
    auto entry = [&] {
        for (auto& e : fs::directory_iterator(dir / "rasters")) return e.path();
        return fs::path();
    };
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        bool sizeChecked;  // refused before the texture is made
    };
    const size_t head = 16;  // magic, key length; then width and height
    auto side = [&](std::string& b, size_t at, std::int32_t v) { std::memcpy(&b[at], &v, 4); };
    for (const Case& c : {
             Case{"16384 x 16384", [&](std::string& b) { side(b, head - 4, 16384); side(b, head, 16384); }, true},
             Case{"1 x 1", [&](std::string& b) { side(b, head - 4, 1); side(b, head, 1); }, true},
             Case{"16384 x 1", [&](std::string& b) { side(b, head - 4, 16384); side(b, head, 1); }, true},
             Case{"sides swapped", [&](std::string& b) { side(b, head - 4, 4); side(b, head, 8); }, false},
             Case{"a flipped texel", [&](std::string& b) { b[b.size() - 20] ^= 0x10; }, false},
             Case{"cut short", [&](std::string& b) { b.resize(b.size() - 3); }, true},
         }) {
        SCOPED_TRACE(c.what);
        cache.store(art.string(), 6, 6, 0, texels.data(), 8, 4, 8 * 4);
        const fs::path file = entry();
        std::string bytes;
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        c.damage(bytes);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        bool begun = false;
        EXPECT_FALSE(cache.load(
            art.string(), 6, 6, 0, [&](int, int) { return begun = true; },
            [](const std::uint32_t*, int, int) { return true; }));
        EXPECT_EQ(begun, !c.sizeChecked);
        EXPECT_FALSE(fs::exists(file));
    }
    // An entry larger than the raster asked for (with its border) is refused unread.
    cache.store(art.string(), 2, 2, 0, texels.data(), 8, 4, 8 * 4);
    bool begun = false;
    EXPECT_FALSE(cache.load(
        art.string(), 2, 2, 0, [&](int, int) { return begun = true; },
        [](const std::uint32_t*, int, int) { return true; }));
    EXPECT_FALSE(begun);
    for (auto& e : fs::directory_iterator(dir / "rasters")) fs::remove(e.path());
    // Stored again, it loads whole.
    cache.store(art.string(), 6, 6, 0, texels.data(), 8, 4, 8 * 4);
    std::vector<std::uint32_t> back;
    EXPECT_TRUE(cache.load(
        art.string(), 6, 6, 0, [](int w, int h) { return w == 8 && h == 4; },
        [&](const std::uint32_t* t, int, int n) { back.insert(back.end(), t, t + 8 * n); return true; }));
    EXPECT_EQ(back, texels);
#ifndef __EMSCRIPTEN__
    // A pipe in an entry's place is no entry, and does not block the load.
    const fs::path file = entry();
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_FALSE(cache.load(
        art.string(), 6, 6, 0, [](int, int) { return true; },
        [](const std::uint32_t*, int, int) { return true; }));
#endif
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

TEST_F(RenderTest, ASpriteThatGrowsIsRasterisedAFewTimesPerOctaveNotPerStep) {
    std::string disc = discSvg();
    auto& sdl = window_->sdlRenderer();
    r().beginFrame(kClear);
    for (int size = 10; size <= 200; ++size)  // a lamp growing one pixel a frame
        r().drawSprite(disc, box(0, 0, static_cast<float>(size), static_cast<float>(size)), kWhite);
    EXPECT_LE(sdl.stats().spriteRasters, 12);
    // Shrinking back reuses what the growth made.
    int made = sdl.stats().spriteRasters;
    for (int size = 200; size >= 10; --size)
        r().drawSprite(disc, box(0, 0, static_cast<float>(size), static_cast<float>(size)), kWhite);
    EXPECT_EQ(sdl.stats().spriteRasters, made);
}

TEST(RasterBucket, IsExactWhenSmallAndWithinOneSixteenthAbove) {
    struct Case {
        float length;
        int bucket;
    };
    const Case cases[] = {
        {0, 1},          {-5, 1},    {NAN, 1},     {0.3f, 1},    {10, 10},   {32, 32},
        {32.5f, 34},     {33, 34},   {64, 64},     {65, 68},     {100, 100}, {100.0001f, 100},
        {99.9999f, 100}, {101, 104}, {1000, 1024}, {1025, 1088},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SdlRenderBackend::rasterBucket(c.length), c.bucket) << c.length;
    }
    for (int n = 1; n <= 5000; ++n) {
        int b = SdlRenderBackend::rasterBucket(static_cast<float>(n));
        ASSERT_GE(b, n);
        ASSERT_LE(b - n, n / 16) << n;
    }
}

TEST_F(RenderTest, MeasureGrowsWithLengthSizeLinesAndBoldness) {
    Vec2 short20 = r().measure("Level", 20, false);
    Vec2 long20 = r().measure("Level 12", 20, false);
    Vec2 short40 = r().measure("Level", 40, false);
    Vec2 twoLines = r().measure("Level\n12", 20, false);
    Vec2 bold = r().measure("Level", 20, true);
    EXPECT_GT(short20.x, 0);
    EXPECT_GT(long20.x, short20.x);
    EXPECT_EQ(long20.y, short20.y);
    EXPECT_NEAR(short40.x, 2 * short20.x, 3);
    EXPECT_GT(short40.y, 1.8f * short20.y);
    EXPECT_EQ(twoLines.x, short20.x);  // the widest line
    EXPECT_GT(twoLines.y, 1.8f * short20.y);
    EXPECT_GT(bold.x, short20.x);
    EXPECT_EQ(r().measure("", 20, false).x, 0);
    EXPECT_EQ(r().measure("Level", 0, false), (Vec2{0, 0}));
}

// The nine alignments place the ink at the box's sides and middles, with the size measure() gave.
TEST_F(RenderTest, TextIsPlacedByAlignmentAndMatchesItsMeasure) {
    const Quad area = box(20, 20, 300, 160);
    const float size = 30;
    Vec2 m = r().measure("Hello", size, false);
    for (int a = 0; a < 9; ++a) {
        SCOPED_TRACE("alignment " + std::to_string(a));
        TextRun run{"Hello", size, false, static_cast<TextAlign>(a)};
        r().beginFrame(kClear);
        r().drawText(run, area, kWhite);
        Shot shot = shoot();
        ASSERT_TRUE(shot.surface);
        auto ink = shot.litBounds();
        ASSERT_GE(ink[0], 0);
        int column = a % 3, row = a / 3;
        float inkW = static_cast<float>(ink[2] - ink[0] + 1);
        EXPECT_NEAR(inkW, m.x, 6);  // side bearings are the only difference
        float inkMidX = (ink[0] + ink[2] + 1) * 0.5f;
        float expectX = column == 0 ? 20 + m.x / 2 : column == 1 ? 160 : 300 - m.x / 2;
        EXPECT_NEAR(inkMidX, expectX, 4);
        // Capitals and 'l' stand between the baseline and the cap height, inside the line box.
        float lineTop = row == 0 ? 20 : row == 1 ? 90 - m.y / 2 : 160 - m.y;
        EXPECT_GE(ink[1], lineTop);
        EXPECT_LE(ink[3], lineTop + m.y);
        EXPECT_GT(ink[3] - ink[1], size * 0.6f);
    }
}

TEST_F(RenderTest, TextTurnsWithItsBoxAndTakesTheTint) {
    r().beginFrame(kClear);
    TextRun run{"WWWWWW", 20, true, TextAlign::MiddleCenter};
    r().drawText(run, turned({160, 90}, 170, 30, 90), Color{1, 1, 1, 1});
    Shot shot = shoot();
    ASSERT_TRUE(shot.surface);
    auto ink = shot.litBounds();
    ASSERT_GE(ink[0], 0);
    EXPECT_GT(ink[3] - ink[1], 3 * (ink[2] - ink[0]));  // standing up: taller than wide
    EXPECT_NEAR((ink[1] + ink[3]) * 0.5f, 90, 4);

    r().beginFrame(kClear);
    r().drawText(TextRun{"WWW", 40, true, TextAlign::MiddleCenter}, box(0, 0, 320, 180),
                 Color{1, 0, 0, 1});
    Shot red = shoot();
    ASSERT_TRUE(red.surface);
    EXPECT_EQ(red.litBounds()[0], -1);  // no white ink anywhere
    bool anyRed = false;
    for (int x = 100; x < 220 && !anyRed; ++x)
        anyRed = red.at(x, 90)[0] > 200 && red.at(x, 90)[1] < 30;
    EXPECT_TRUE(anyRed);
}

// Each weight's font is opened once and set to each size as asked: a text and its measure at
// one size must not take anything from the sizes used in between.
TEST_F(RenderTest, TextsAtManySizesShareAFontPerWeightAndDrawAsIfAlone) {
    auto drawHello = [&](SdlRenderBackend& backend) {
        backend.beginFrame(kClear);
        backend.drawText(TextRun{"Hello\nworld", 30, false, TextAlign::MiddleCenter},
                         box(0, 0, 320, 180), kWhite);
        Shot shot = shoot(backend);
        std::vector<Uint8> pixels;
        if (shot.surface) {
            auto* p = static_cast<const Uint8*>(shot.surface->pixels);
            pixels.assign(p, p + shot.surface->pitch * shot.surface->h);
        }
        return pixels;
    };
    SdlRenderBackend alone(window_->sdlRendererHandle());
    const Vec2 aloneMeasure = alone.measure("Hello\nworld", 30, false);
    const std::vector<Uint8> aloneShot = drawHello(alone);
    alone.present();

    SdlRenderBackend mixed(window_->sdlRendererHandle());
    mixed.beginFrame(kClear);
    for (int size : {12, 50, 17, 30, 44})
        for (bool bold : {false, true})
            mixed.drawText(TextRun{"Level " + std::to_string(size), static_cast<float>(size), bold},
                           box(0, 0, 320, 180), kWhite);
    mixed.measure("Other", 45, false);
    EXPECT_EQ(mixed.measure("Hello\nworld", 30, false), aloneMeasure);
    mixed.measure("Other", 21, false);
    const std::vector<Uint8> mixedShot = drawHello(mixed);
    ASSERT_FALSE(aloneShot.empty());
    EXPECT_TRUE(mixedShot == aloneShot);
    EXPECT_EQ(mixed.stats().fontsOpened, 2);
    mixed.present();
}

TEST_F(RenderTest, CachesStayWithinTheirBudget) {
    SdlRenderOptions options;
    options.textCacheBytes = 64 * 1024;
    SdlRenderBackend small(window_->sdlRendererHandle(), options);
    small.beginFrame(kClear);
    for (int i = 0; i < 60; ++i) {
        small.drawText(TextRun{"line " + std::to_string(i), 24}, box(0, 0, 320, 180), kWhite);
        ASSERT_LE(small.stats().textBytes, options.textCacheBytes);
    }
    EXPECT_EQ(small.stats().textRenders, 60);
    small.drawText(TextRun{"line 59", 24}, box(0, 0, 320, 180), kWhite);  // recent: kept
    EXPECT_EQ(small.stats().textRenders, 60);
    small.drawText(TextRun{"line 0", 24}, box(0, 0, 320, 180), kWhite);  // oldest: evicted
    EXPECT_EQ(small.stats().textRenders, 61);
    small.present();
}

TEST_F(RenderTest, MissingFontFallsBackToApproximateSizesWithoutDrawing) {
    SdlRenderOptions options;
    options.regularFont = (dir_ / "no-such-font.ttf").string();
    std::vector<std::string> lines;
    LogSink old = setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    SdlRenderBackend noFont(window_->sdlRendererHandle(), options);
    Vec2 m = noFont.measure("abcd", 20, false);
    noFont.beginFrame(kClear);
    noFont.drawText(TextRun{"abcd", 20}, box(0, 0, 320, 180), kWhite);
    Shot shot = shoot(noFont);
    setLogSink(std::move(old));
    EXPECT_EQ(m, ApproximateTextMeasurer().measure("abcd", 20, false));
    EXPECT_EQ(lines.size(), 1u);
    ASSERT_TRUE(shot.surface);
    EXPECT_EQ(shot.litBounds()[0], -1);
}

TEST(NullRenderBackend, ReportsItsSizeMeasuresRoughlyAndHasNoScreenshot) {
    auto null = makeNullRenderBackend({640, 360});
    EXPECT_EQ(null->pixelSize(), (Vec2{640, 360}));
    null->beginFrame(kClear);
    null->drawFill(box(0, 0, 10, 10), kWhite);
    null->present();
    std::string error;
    EXPECT_FALSE(null->saveScreenshot("/tmp/never.png", &error));
    EXPECT_NE(error.find("null renderer"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists("/tmp/never.png"));
}

TEST(ApproximateTextMeasurer, CountsGlyphsAndLines) {
    struct Case {
        const char* text;
        float size;
        Vec2 expected;
    };
    const Case cases[] = {
        {"", 10, {0, 12}},
        {"abcd", 10, {22, 12}},
        {"ab\nabcd\n", 10, {22, 36}},
        {"\xc3\xa9t\xc3\xa9", 20, {33, 24}},  // three letters, five bytes
        {"abc", -4, {0, 0}},
    };
    ApproximateTextMeasurer m;
    for (const Case& c : cases) {
        Vec2 got = m.measure(c.text, c.size, false);
        EXPECT_NEAR(got.x, c.expected.x, 1e-3) << c.text;
        EXPECT_NEAR(got.y, c.expected.y, 1e-3) << c.text;
    }
}

}  // namespace
}  // namespace platform
