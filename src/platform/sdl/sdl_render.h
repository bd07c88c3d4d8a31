#pragma once
// The drawing backend over SDL2's renderer: sprites rasterised from SVG (or loaded from PNG) near
// the size they are drawn at, texts set with SDL2_ttf, tinted and rotated quads, nested clipping.
// A frame is drawn into a kept target the size of the window, which each present copies to the
// window: a later frame may then draw again only the parts that changed. A screenshot reads the
// target before it is presented.
// SVG rasters can be kept on disk, so a later start rasterises nothing. A raster neither kept nor
// shipped at its size, whose art was shipped at another, is drawn from that one stretched while
// the exact one is made after the frame on other threads, then swapped in.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ui/render_backend.h"
#include "platform/sdl/raster_cache.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Color;
struct _TTF_Font;

namespace platform {

struct SdlRenderOptions {
    std::string regularFont;  // empty: the DejaVu Sans found at configure time
    std::string boldFont;     // empty: the DejaVu Sans Bold found at configure time
    std::size_t spriteCacheBytes = std::size_t{64} << 20;
    std::string rasterCacheDir;  // empty: SVG rasters are not kept between runs
    // Rasters shipped with the game (RasterCache::shipped), read when the cache lacks one, for
    // art under artDir; either empty: none.
    std::string shippedRasterDir;
    std::string artDir;
    std::size_t textCacheBytes = std::size_t{32} << 20;
};

class SdlRenderBackend : public RenderBackend {
public:
    // What the caches have done so far; tests read it to see that sizes are bucketed and reused.
    struct Stats {
        int spriteRasters = 0;  // sprite textures made (one per file and size bucket)
        int svgRasterised = 0;  // of those, rasterised from SVG here rather than read from disk
        int shippedRead = 0;    // of those, read from the rasters shipped with the game
        int standIns = 0;       // rasters drawn stretched in place of one not made yet
        int madeAfter = 0;      // rasters made after a frame on other threads and swapped in
        int textRenders = 0;    // text-line textures made
        int fontsOpened = 0;    // once per weight
        std::size_t spriteBytes = 0;  // texture memory held by the sprite cache
        std::size_t textBytes = 0;    // texture memory held by the text cache
    };

    // The renderer stays owned by the caller and must outlive this backend.
    explicit SdlRenderBackend(SDL_Renderer* renderer, SdlRenderOptions options = {});
    ~SdlRenderBackend() override;
    SdlRenderBackend(const SdlRenderBackend&) = delete;
    SdlRenderBackend& operator=(const SdlRenderBackend&) = delete;

    Vec2 measure(const std::string& text, float fontSize, bool bold) override;
    Vec2 pixelSize() const override;
    void beginFrame(Color clear) override;
    void drawSprite(const std::string& sprite, const Quad& quad, Color tint) override;
    void drawFill(const Quad& quad, Color color) override;
    void drawText(const TextRun& run, const Quad& box, Color tint) override;
    // Rect is in the same pixels as the quads: (x, y) is its smallest corner, the top left.
    void pushClip(Rect pixels) override;
    void popClip() override;
    void present() override;
    // Rasterises the SVG sprites that neither memory nor the disk cache holds, on several threads
    // at once, so a first start does not make its first frame's art one piece after another.
    void prepareSprites(const std::vector<SpriteDraw>& sprites) override;
    void swapInFinishedRasters() override;
    void finishPendingRasters() override;
    // Saves the frame being drawn; call it before present, which hands the frame to the window.
    bool saveScreenshot(const std::string& pngPath, std::string* error) override;
    bool keepsFrame() const override;
    void beginKeptFrame() override;
    void redrawRegion(Rect pixels, Color clear) override;
    void noteSprite(const std::string& sprite, const Quad& quad, Color tint) override;
    bool keepsLook(const std::string& sprite, const Quad& quad) const override;
    long lookChanges() const override { return lookChanges_; }
    Rect opaqueInside(const std::string& sprite, const Quad& quad) override;

    const Stats& stats() const { return stats_; }

    // Before any window is open: rasterises the SVG sprites a first frame is expected to draw
    // into the disk cache `into`, on several threads, so that the window's first frame reads
    // them instead of making them one by one; what `into` or `shipped` holds already is skipped.
    // Returns how many were made. Safe on any thread; a guess that misses costs only the work.
    // The build makes the shipped rasters with it too.
    static int rasteriseAhead(const std::vector<SpriteDraw>& sprites, const RasterCache& into,
                              const RasterCache* shipped = nullptr);

    // The pixel length a sprite drawn `length` pixels long is rasterised at: exact up to 32, then
    // rounded up to steps of 1/32 of the next power of two, so a scale animation re-rasterises
    // only every few per cent of growth.
    static int rasterBucket(float length);
    // The coarser steps for a sprite seen at more than one size (a growing lamp): a quarter of
    // the next power of two, so an animation makes a few rasters per octave, each reused.
    static int animatedBucket(float length);

private:
    class TextureCache;
    struct CachedTexture;
    // One open font per weight, set to each size as it is asked for: the font's hinting data is
    // worked out once per open font, which made every new size cost a millisecond.
    struct FontFace {
        _TTF_Font* font = nullptr;
        int pixelSize = 0;
    };
    struct FontMetrics {
        int pixelSize = 0;
        bool bold = false;
        int height = 0, lineSkip = 0;
    };

    const CachedTexture* spriteTexture(const std::string& path, int width, int height);
    // The raster of path at width x height read from store into the sprite cache under key.
    const CachedTexture* readRaster(const RasterCache& store, const std::string& path, int width,
                                    int height, const std::string& key);
    // A shipped raster of the art at another size, drawn until the one under key_ is made after
    // the frame; null where there is none (or no stand-in may be drawn now).
    const CachedTexture* standIn(const std::string& path, int width, int height);
    // Brings into the sprite cache the rasters the helper threads finished.
    void adoptMadeAfter();
    // Sets the helper thread to make the rasters asked for, unless it is still busy.
    void startMadeAfter();
    // The raster size an SVG drawn at quad is made at, counting this draw's size as seen.
    void spriteRaster(const std::string& sprite, float w, float h, int* bw, int* bh);
    // Points the renderer at the kept target, made anew at the window's size; false when the
    // renderer cannot draw into one (the frame then goes straight to the window).
    bool useFrameTarget();
    // Starts a frame, whole or kept: into the kept target where it works, no clip, no region.
    void openFrame();
    struct FirstSize;
    // The raster size an SVG drawn w x h pixels gets, given the size it was first drawn at (null
    // the first time); *animated says it is now seen at a second size.
    static void svgRasterSize(float w, float h, const FirstSize* seen, int* bw, int* bh,
                              bool* animated);
    const CachedTexture* textTexture(int pixelSize, bool bold);
    _TTF_Font* font(int pixelSize, bool bold);
    // Kept per size, so drawing a text already made does not set the font's size.
    const FontMetrics* metrics(int pixelSize, bool bold);
    SDL_Texture* makeTexture(SDL_Surface* content, const std::string* svgPath = nullptr,
                             int width = 0, int height = 0);
    SDL_Texture* upload(const void* texels, int w, int h, int pitchBytes);
    void drawTextured(const CachedTexture& texture, const Vec2 corner[4], Color tint);
    void applyClip();
    SDL_Color vertexColor(Color c) const;
    void logOnce(const std::string& what, const std::string& message);

    SDL_Renderer* renderer_;
    SdlRenderOptions options_;
    std::unique_ptr<TextureCache> sprites_;
    std::unique_ptr<TextureCache> texts_;
    FontFace faces_[2];                // regular, bold
    std::deque<FontMetrics> metrics_;  // deque: a pointer to one stays good as more are added
    std::set<std::string> logged_;     // paths and fonts already reported as broken
    int blendMode_ = 0;                // SDL_BlendMode for textures
    int maxTexture_ = 8192;            // longest texture side the renderer takes
    bool premultiplied_ = false;       // textures hold premultiplied alpha
    bool ttfStarted_ = false;
    RasterCache disk_;
    RasterCache shipped_;
    SDL_Texture* white_ = nullptr;  // fills sample its middle
    void (*glFlush_)() = nullptr;   // the GL driver's flush, where the renderer draws with GL
    // Raster sizes an SVG was first asked at; one asked at another size draws in coarser steps.
    struct FirstSize {
        int w = 0, h = 0;
        bool animated = false;
    };
    std::string prepareKey_;  // scratch for prepareSprites
    // The stand-ins drawn, by the key of the raster they stand in for: the size of the shipped
    // raster drawn in its place. An entry goes when the exact raster is swapped in.
    struct StandIn {
        int w = 0, h = 0;
    };
    std::unordered_map<std::string, StandIn> standIns_;
    struct MadeAfter;  // the rasters to make after a frame, and the thread making them
    std::unique_ptr<MadeAfter> after_;
    bool exactOnly_ = false;  // until the next present, what a frame lacks is made before it
    std::unordered_map<std::string, FirstSize> firstSize_;
    bool inFrame_ = false;
    bool hasFrame_ = false;
    SDL_Texture* frame_ = nullptr;  // the kept target
    int frameW_ = 0, frameH_ = 0;
    bool frameKept_ = false;   // frame_ holds the frame last presented
    bool intoFrame_ = false;   // the frame being drawn goes into frame_
    bool targetsWork_ = true;  // the renderer draws into textures
    bool hasRegion_ = false;   // draws are held inside region_
    long lookChanges_ = 0;     // sprites moved to their coarser steps
    // Each SVG's fully opaque box, as fractions of its art, by path; empty
    // (u1 <= u0) where none was found.
    struct OpaqueBox {
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    };
    std::unordered_map<std::string, OpaqueBox> opaque_;
    Rect region_{};
    std::vector<Rect> clips_;
    bool clipEmpty_ = false;
    std::string line_;  // scratch: one text line, null-terminated for SDL2_ttf
    // Sizes already measured, by pixel size, weight and text: a fitted text is measured at several
    // sizes every frame it is laid out, and each measure shapes the text and reads glyphs anew.
    std::unordered_map<std::string, Vec2> measured_;
    std::string measureKey_;  // scratch for the key of measured_
    std::string key_;   // scratch: cache key, reused so a cache hit allocates nothing
    Stats stats_;
};

}  // namespace platform
