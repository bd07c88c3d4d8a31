#include "platform/sdl/sdl_render.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <list>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "engine/core/build_paths.h"
#include "engine/core/log.h"
#include "platform/sdl/image_library.h"

namespace platform {

namespace {

// Every texture carries one transparent texel around its content, so that linear filtering fades
// a rotated or fractional edge over one pixel instead of cutting it hard.
constexpr int kPad = 1;
static_assert(kPad <= RasterCache::kBorder, "the raster cache refuses entries with a wider border");
// Bytes R, G, B, A in memory: what GL takes as RGBA bytes, so an upload is a copy, not a swizzle.
// Alpha is the top byte of a texel either way, which the premultiplying relies on.
constexpr Uint32 kTexelFormat = SDL_PIXELFORMAT_ABGR8888;
constexpr int kMaxFontPixels = 1024;

float length(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}
float clamp01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f;
}
Uint8 toByte(float v) {
    return static_cast<Uint8>(std::lround(clamp01(v) * 255.f));
}
SDL_FPoint toPoint(Vec2 p) {
    return {p.x, p.y};
}
Vec2 roundVec(Vec2 p) {
    return {std::round(p.x), std::round(p.y)};
}

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = s[s.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

void appendInt(std::string& out, int v) {
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    out.append(buf, end);
}

#ifndef __EMSCRIPTEN__
// Rasterises each job's SVG at its size, padded (premultiplied if asked) for upload, and stores it
// in disk; safe on any thread.
template <class Job>
void makeRasters(std::vector<Job>& jobs, const RasterCache& disk, std::mutex& storing,
                 bool premultiply);
#endif

// Font sizes are whole pixels; measuring and drawing round the same way so they agree.
int fontPixels(float fontSize) {
    if (!std::isfinite(fontSize) || fontSize < 0.5f) return 0;
    return std::min(kMaxFontPixels, static_cast<int>(std::lround(fontSize)));
}

}  // namespace

struct SdlRenderBackend::CachedTexture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;  // content texels, without the transparent border
};

// The exact rasters of stand-ins drawn, made after the frame on threads of their own: asked for
// by the frames since the last present, then handed to the helper thread, whose results the main
// thread turns into textures (it owns the renderer) once it is done.
struct SdlRenderBackend::MadeAfter {
    struct Job {
        std::string path;
        int w = 0, h = 0;
        SDL_Surface* surface = nullptr;  // the raster padded for upload; null until made, or failed
    };
    std::vector<Job> asked;
    std::vector<Job> making;  // the helper's while it runs; the main thread's once it is done
    std::thread helper;
    std::atomic<bool> done{false};
    std::mutex storing;  // the disk cache is written from both threads, one entry at a time

    ~MadeAfter() {
        // Its rasters go to the disk cache, so a second start finds them even after a short run.
        if (helper.joinable()) helper.join();
        for (Job& j : making)
            if (j.surface) SDL_FreeSurface(j.surface);
    }
};

// Textures by key, least recently used first out once the byte budget is exceeded.
class SdlRenderBackend::TextureCache {
public:
    explicit TextureCache(std::size_t budget) : budget_(budget) {}
    ~TextureCache() {
        for (Node& n : lru_) SDL_DestroyTexture(n.texture.texture);
    }
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The pointer stays valid until the next insert.
    const CachedTexture* find(const std::string& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        lru_.splice(lru_.begin(), lru_, it->second);
        return &it->second->texture;
    }

    const CachedTexture* insert(const std::string& key, CachedTexture texture) {
        std::size_t bytes = static_cast<std::size_t>(texture.width + 2 * kPad) *
                            static_cast<std::size_t>(texture.height + 2 * kPad) * 4;
        lru_.push_front(Node{key, texture, bytes});
        index_[key] = lru_.begin();
        bytes_ += bytes;
        // The newest entry stays even when it alone exceeds the budget: it is about to be drawn.
        while (bytes_ > budget_ && lru_.size() > 1) {
            Node& old = lru_.back();
            SDL_DestroyTexture(old.texture.texture);
            bytes_ -= old.bytes;
            index_.erase(old.key);
            lru_.pop_back();
        }
        return &lru_.front().texture;
    }

    std::size_t bytes() const { return bytes_; }

private:
    struct Node {
        std::string key;
        CachedTexture texture;
        std::size_t bytes;
    };
    std::list<Node> lru_;  // most recently used first
    std::unordered_map<std::string, std::list<Node>::iterator> index_;
    std::size_t budget_;
    std::size_t bytes_ = 0;
};

SdlRenderBackend::SdlRenderBackend(SDL_Renderer* renderer, SdlRenderOptions options)
    : renderer_(renderer),
      options_(std::move(options)),
      sprites_(std::make_unique<TextureCache>(options_.spriteCacheBytes)),
      texts_(std::make_unique<TextureCache>(options_.textCacheBytes)),
      disk_(options_.rasterCacheDir),
      shipped_(RasterCache::shipped(options_.shippedRasterDir, options_.artDir)) {
#ifndef __EMSCRIPTEN__
    // The page's build has no threads (and ships no rasters): it makes every raster before it.
    if (shipped_.enabled()) after_ = std::make_unique<MadeAfter>();
#endif
    if (options_.regularFont.empty()) options_.regularFont = buildFont();
    if (options_.boldFont.empty()) options_.boldFont = buildFontBold();
    ttfStarted_ = TTF_Init() == 0;
    if (!ttfStarted_)
        log(std::string("text is not drawn: SDL2_ttf failed to start: ") + TTF_GetError());

    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        maxTexture_ = std::min(info.max_texture_width > 0 ? info.max_texture_width : 8192,
                               info.max_texture_height > 0 ? info.max_texture_height : 8192);
    }

    // Premultiplied alpha filters and blends edges without dark fringes; renderers that lack
    // custom blend modes (the software one) get plain alpha blending instead.
    SDL_BlendMode premultiplied = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    blendMode_ = SDL_BLENDMODE_BLEND;
    if (SDL_Texture* probe = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_STATIC, 1, 1)) {
        if (SDL_SetTextureBlendMode(probe, premultiplied) == 0 &&
            SDL_SetRenderDrawBlendMode(renderer_, premultiplied) == 0) {
            blendMode_ = premultiplied;
            premultiplied_ = true;
        }
        SDL_DestroyTexture(probe);
    }
    if (!premultiplied_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo gl{};
    if (SDL_GetRendererInfo(renderer_, &gl) == 0 && gl.name &&
        std::string_view(gl.name).find("opengl") == 0)
        glFlush_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFlush"));
    targetsWork_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    const Uint32 white[9] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
    white_ = upload(white, 3, 3, 3 * 4);
}

SdlRenderBackend::~SdlRenderBackend() {
    after_.reset();  // its thread writes into disk_
    sprites_.reset();
    texts_.reset();
    for (FontFace& face : faces_)
        if (face.font) TTF_CloseFont(face.font);
    if (white_) SDL_DestroyTexture(white_);
    if (frame_) SDL_DestroyTexture(frame_);
    if (ttfStarted_) TTF_Quit();
}

int SdlRenderBackend::rasterBucket(float length) {
    if (!(length > 0)) return 1;
    // A hair over a whole number (rounding in the rotation) must not jump to the next bucket.
    int n = static_cast<int>(std::ceil(std::min(length, 65536.f) - 1e-3f));
    if (n <= 32) return std::max(n, 1);
    int pow2 = 64;
    while (pow2 < n) pow2 <<= 1;
    int step = pow2 / 32;
    return (n + step - 1) / step * step;
}

int SdlRenderBackend::animatedBucket(float length) {
    int n = rasterBucket(length);
    if (n <= 8) return n;
    int pow2 = 16;
    while (pow2 < n) pow2 <<= 1;
    int step = pow2 / 4;
    return (n + step - 1) / step * step;
}

void SdlRenderBackend::logOnce(const std::string& what, const std::string& message) {
    if (logged_.insert(what).second) log(message);
}

SDL_Color SdlRenderBackend::vertexColor(Color c) const {
    float a = clamp01(c.a);
    float k = premultiplied_ ? a : 1.f;
    return {toByte(c.r * k), toByte(c.g * k), toByte(c.b * k), toByte(a)};
}

// ---- frame -------------------------------------------------------------------------------------

Vec2 SdlRenderBackend::pixelSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

bool SdlRenderBackend::useFrameTarget() {
    if (!targetsWork_) return false;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    if (!frame_ || w != frameW_ || h != frameH_) {
        if (frame_) SDL_DestroyTexture(frame_);
        frameKept_ = false;
        frame_ = SDL_CreateTexture(renderer_, kTexelFormat, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!frame_) {
            // Drawing straight into the window still works; only partial frames are lost.
            targetsWork_ = false;
            log(std::string("every frame is drawn whole: no target to keep it in: ") +
                SDL_GetError());
            return false;
        }
        frameW_ = w;
        frameH_ = h;
        // Copied pixel for pixel, over whatever the window held.
        SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
    }
    if (SDL_SetRenderTarget(renderer_, frame_) != 0) {
        targetsWork_ = false;
        frameKept_ = false;
        log(std::string("every frame is drawn whole: cannot draw into a kept target: ") +
            SDL_GetError());
        SDL_SetRenderTarget(renderer_, nullptr);
        return false;
    }
    return true;
}

void SdlRenderBackend::openFrame() {
    intoFrame_ = useFrameTarget();
    frameKept_ = false;
    inFrame_ = true;
    hasFrame_ = true;
    hasRegion_ = false;
    clips_.clear();
    applyClip();
}

void SdlRenderBackend::beginFrame(Color clear) {
    openFrame();
    SDL_SetRenderDrawColor(renderer_, toByte(clear.r), toByte(clear.g), toByte(clear.b),
                           toByte(clear.a));
    SDL_RenderClear(renderer_);
}

bool SdlRenderBackend::keepsFrame() const {
    if (!frameKept_ || !frame_ || inFrame_) return false;
    int w = 0, h = 0;
    return SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 && w == frameW_ && h == frameH_;
}

void SdlRenderBackend::beginKeptFrame() {
    // Called only where keepsFrame holds; the target keeps its pixels until a region clears some.
    openFrame();
}

void SdlRenderBackend::redrawRegion(Rect pixels, Color clear) {
    const long x0 = std::lround(pixels.x), y0 = std::lround(pixels.y);
    const long x1 = std::lround(pixels.x + pixels.w), y1 = std::lround(pixels.y + pixels.h);
    region_ = {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
               static_cast<float>(y1 - y0)};
    hasRegion_ = true;
    clips_.clear();
    applyClip();
    if (clipEmpty_) return;
    // A clear ignores the clip rectangle, so the region is filled instead, unblended: the same
    // bytes a clear writes.
    SDL_Rect rect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                  static_cast<int>(y1 - y0)};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, toByte(clear.r), toByte(clear.g), toByte(clear.b),
                           toByte(clear.a));
    SDL_RenderFillRect(renderer_, &rect);
    SDL_SetRenderDrawBlendMode(renderer_, static_cast<SDL_BlendMode>(blendMode_));
}

void SdlRenderBackend::present() {
    if (inFrame_) {
        clips_.clear();
        hasRegion_ = false;
        applyClip();
        inFrame_ = false;
    }
    if (intoFrame_) {
        intoFrame_ = false;
        SDL_SetRenderTarget(renderer_, nullptr);
        frameKept_ = SDL_RenderCopy(renderer_, frame_, nullptr, nullptr) == 0;
    }
    SDL_RenderPresent(renderer_);
    // An offscreen window's swap does not flush, so without this a GL driver keeps every frame's
    // commands and buffers queued and memory grows frame by frame.
    if (glFlush_) glFlush_();
    exactOnly_ = false;
    // The exact rasters of this frame's stand-ins are made now that it is on screen.
    startMadeAfter();
}

void SdlRenderBackend::startMadeAfter() {
#ifndef __EMSCRIPTEN__
    if (!after_ || after_->asked.empty() || after_->helper.joinable()) return;
    after_->making = std::move(after_->asked);
    after_->asked.clear();
    after_->done.store(false);
    MadeAfter* work = after_.get();
    const RasterCache* disk = &disk_;
    const bool premultiply = premultiplied_;
    after_->helper = std::thread([work, disk, premultiply] {
        // Loaded here, so a first start's first present does not wait for the library to map;
        // without it nothing is made and the stand-ins stay.
        if (loadImageLibrary(nullptr)) makeRasters(work->making, *disk, work->storing, premultiply);
        work->done.store(true, std::memory_order_release);
    });
#endif
}

bool SdlRenderBackend::saveScreenshot(const std::string& pngPath, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "cannot save screenshot " + pngPath + ": " + why;
        return false;
    };
    if (!hasFrame_) return fail("no frame has been drawn yet");
    // After present the window's back buffer holds nothing defined.
    if (!inFrame_) return fail("the frame was presented already; save before present");
    if (std::string why; !loadImageLibrary(&why)) return fail(why);
    Vec2 size = pixelSize();
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(
        0, static_cast<int>(size.x), static_cast<int>(size.y), 24, SDL_PIXELFORMAT_RGB24);
    bool read = shot && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24,
                                             shot->pixels, shot->pitch) == 0;
    std::string readError = read ? "" : SDL_GetError();
    if (!read) {
        SDL_FreeSurface(shot);
        return fail("reading the pixels failed: " + readError);
    }
    // Encoded in memory and written with every error checked: the library's own file writer
    // ignores a failed write, so a full disk left a 0-byte picture and no word.
    std::vector<std::uint8_t> png;
    SDL_RWops* sink = SDL_AllocRW();
    bool saved = false;
    if (sink) {
        sink->type = SDL_RWOPS_UNKNOWN;
        sink->hidden.unknown.data1 = &png;
        sink->size = [](SDL_RWops* rw) -> Sint64 {
            return static_cast<Sint64>(
                static_cast<std::vector<std::uint8_t>*>(rw->hidden.unknown.data1)->size());
        };
        sink->seek = [](SDL_RWops* rw, Sint64, int) -> Sint64 { return rw->size(rw); };
        sink->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
        sink->write = [](SDL_RWops* rw, const void* p, size_t size, size_t n) -> size_t {
            auto* out = static_cast<std::vector<std::uint8_t>*>(rw->hidden.unknown.data1);
            const auto* bytes = static_cast<const std::uint8_t*>(p);
            out->insert(out->end(), bytes, bytes + size * n);
            return n;
        };
        sink->close = [](SDL_RWops* rw) -> int {
            SDL_FreeRW(rw);
            return 0;
        };
        saved = IMG_SavePNG_RW(shot, sink, 1) == 0;
    }
    SDL_FreeSurface(shot);
    if (!saved) return fail(sink ? IMG_GetError() : SDL_GetError());
    int fd = ::open(pngPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return fail(std::strerror(errno));
    size_t done = 0;
    while (done < png.size()) {
        ssize_t n = ::write(fd, png.data() + done, png.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int saved = n < 0 ? errno : EIO;
            ::close(fd);
            return fail(std::strerror(saved));
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) return fail(std::strerror(errno));
    return true;
}

// ---- clipping ----------------------------------------------------------------------------------

void SdlRenderBackend::pushClip(Rect pixels) {
    if (!std::isfinite(pixels.x) || !std::isfinite(pixels.y) || !std::isfinite(pixels.w) ||
        !std::isfinite(pixels.h)) {
        pixels = {0, 0, 0, 0};
    }
    pixels.w = std::max(pixels.w, 0.f);
    pixels.h = std::max(pixels.h, 0.f);
    clips_.push_back(clips_.empty() ? pixels : pixels.intersect(clips_.back()));
    applyClip();
}

void SdlRenderBackend::popClip() {
    if (clips_.empty()) return;
    clips_.pop_back();
    applyClip();
}

void SdlRenderBackend::applyClip() {
    clipEmpty_ = false;
    if (clips_.empty() && !hasRegion_) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const Rect& r = clips_.empty() ? region_ : clips_.back();
    // Edges round to the nearest pixel boundary so that abutting clips neither overlap nor gap.
    long x0 = std::lround(r.x), y0 = std::lround(r.y);
    long x1 = std::lround(r.x + r.w), y1 = std::lround(r.y + r.h);
    if (hasRegion_) {
        // The region's edges are whole pixels: a clip within it rounds as it would alone.
        x0 = std::max(x0, std::lround(region_.x));
        y0 = std::max(y0, std::lround(region_.y));
        x1 = std::min(x1, std::lround(region_.x + region_.w));
        y1 = std::min(y1, std::lround(region_.y + region_.h));
    }
    if (x1 <= x0 || y1 <= y0) {
        // SDL treats an empty clip rectangle as no clipping at all, so nothing is drawn instead.
        clipEmpty_ = true;
        return;
    }
    SDL_Rect rect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                  static_cast<int>(y1 - y0)};
    SDL_RenderSetClipRect(renderer_, &rect);
}

// ---- quads -------------------------------------------------------------------------------------

SDL_Texture* SdlRenderBackend::upload(const void* texels, int w, int h, int pitchBytes) {
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, kTexelFormat, SDL_TEXTUREACCESS_STATIC, w, h);
    if (texture) {
        SDL_UpdateTexture(texture, nullptr, texels, pitchBytes);
        SDL_SetTextureBlendMode(texture, static_cast<SDL_BlendMode>(blendMode_));
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    }
    return texture;
}

namespace {

// A copy of content with the transparent border around it, premultiplied if asked.
SDL_Surface* padded(SDL_Surface* content, bool premultiply) {
    int w = content->w, h = content->h;
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormat(0, w + 2 * kPad, h + 2 * kPad, 32, kTexelFormat);
    if (!out) return nullptr;
    SDL_FillRect(out, nullptr, 0);
    SDL_SetSurfaceBlendMode(content, SDL_BLENDMODE_NONE);
    SDL_Rect at{kPad, kPad, w, h};
    SDL_BlitSurface(content, nullptr, out, &at);
    if (premultiply) {
        for (int y = 0; y < out->h; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) +
                                                  static_cast<std::ptrdiff_t>(y) * out->pitch);
            for (int x = 0; x < out->w; ++x) {
                Uint32 p = row[x];
                Uint32 a = p >> 24;
                auto mul = [a](Uint32 c) { return (c * a + 127) / 255; };
                row[x] = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) |
                         mul(p & 0xFF);
            }
        }
    }
    return out;
}

#ifndef __EMSCRIPTEN__
// Rasterises an SVG at w x h; safe on any thread.
SDL_Surface* rasteriseSvg(const std::string& path, int w, int h) {
    SDL_Surface* surface = nullptr;
    if (SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb")) {
        if (IMG_isSVG(file)) surface = IMG_LoadSizedSVG_RW(file, w, h);
        SDL_RWclose(file);
    }
    return surface;
}

// Runs work(i) for i in [0, n) on this thread and up to seven more.
template <class F>
void inParallel(std::size_t n, F work) {
    std::atomic<std::size_t> next{0};
    auto drain = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < n;) work(i);
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t helpers = n == 0 ? 0 : std::min<std::size_t>({n, cores, 8}) - 1;
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < helpers; ++i) threads.emplace_back(drain);
    drain();
    for (std::thread& t : threads) t.join();
}

template <class Job>
void makeRasters(std::vector<Job>& jobs, const RasterCache& disk, std::mutex& storing,
                 bool premultiply) {
    inParallel(jobs.size(), [&](std::size_t i) {
        Job& j = jobs[i];
        SDL_Surface* surface = rasteriseSvg(j.path, j.w, j.h);
        if (!surface) return;
        j.surface = padded(surface, premultiply);
        SDL_FreeSurface(surface);
        if (!j.surface) return;
        std::lock_guard<std::mutex> one(storing);
        disk.store(j.path, j.w, j.h, premultiply ? 1 : 0,
                   static_cast<const std::uint32_t*>(j.surface->pixels), j.surface->w, j.surface->h,
                   j.surface->pitch);
    });
}
#endif

}  // namespace

SDL_Texture* SdlRenderBackend::makeTexture(SDL_Surface* content, const std::string* svgPath,
                                           int width, int height) {
    SDL_Surface* out = padded(content, premultiplied_);
    if (!out) return nullptr;
    std::unique_lock<std::mutex> one;
    if (svgPath && after_) one = std::unique_lock<std::mutex>(after_->storing);
    if (svgPath)
        disk_.store(*svgPath, width, height, premultiplied_ ? 1 : 0,
                    static_cast<const std::uint32_t*>(out->pixels), out->w, out->h, out->pitch);
    SDL_Texture* texture = upload(out->pixels, out->w, out->h, out->pitch);
    SDL_FreeSurface(out);
    return texture;
}

void SdlRenderBackend::drawTextured(const CachedTexture& texture, const Vec2 corner[4],
                                    Color tint) {
    // The quad grows by one texel on each side to take in the transparent border.
    Vec2 u =
        (corner[1] - corner[0]) * (static_cast<float>(kPad) / static_cast<float>(texture.width));
    Vec2 v =
        (corner[3] - corner[0]) * (static_cast<float>(kPad) / static_cast<float>(texture.height));
    SDL_Color c = vertexColor(tint);
    SDL_Vertex vertex[4] = {
        {toPoint(corner[0] - u - v), c, {0, 0}},
        {toPoint(corner[1] + u - v), c, {1, 0}},
        {toPoint(corner[2] + u + v), c, {1, 1}},
        {toPoint(corner[3] - u + v), c, {0, 1}},
    };
    static const int kIndex[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, texture.texture, vertex, 4, kIndex, 6);
}

const SdlRenderBackend::CachedTexture* SdlRenderBackend::spriteTexture(const std::string& path,
                                                                       int width, int height) {
    key_.assign(path);
    key_ += '|';
    appendInt(key_, width);
    key_ += 'x';
    appendInt(key_, height);
    if (const CachedTexture* hit = sprites_->find(key_)) return hit;
    if (logged_.count(path)) return nullptr;

    if (width > 0 && standIns_.count(key_))
        if (const CachedTexture* shown = standIn(path, width, height)) return shown;
    if (width > 0)
        for (const RasterCache* store : {&disk_, &shipped_})
            if (const CachedTexture* read = readRaster(*store, path, width, height, key_))
                return read;
    if (width > 0)
        if (const CachedTexture* shown = standIn(path, width, height)) return shown;

    SDL_Surface* surface = nullptr;
    if (std::string why; !loadImageLibrary(&why)) {
        logOnce(path, "sprite not drawn, shown as a magenta box: " + path + ": " + why);
        return nullptr;
    }
    if (width > 0) {
        SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
        if (file) {
            // The SVG loader is only handed what looks like SVG: a clearer message, and SDL_image
            // 2.6 leaks what it parsed from a file with no picture in it.
            if (IMG_isSVG(file)) {
                surface = IMG_LoadSizedSVG_RW(file, width, height);
                if (surface) ++stats_.svgRasterised;
            } else {
                IMG_SetError("not an SVG image");
            }
            SDL_RWclose(file);
        }
    } else {
        surface = IMG_Load(path.c_str());
    }
    if (!surface) {
        logOnce(path, "sprite not drawn, shown as a magenta box: " + path + ": " + IMG_GetError());
        return nullptr;
    }
    SDL_Texture* texture =
        width > 0 ? makeTexture(surface, &path, width, height) : makeTexture(surface);
    CachedTexture entry{texture, surface->w, surface->h};
    SDL_FreeSurface(surface);
    if (!texture || entry.width <= 0 || entry.height <= 0) {
        if (texture) SDL_DestroyTexture(texture);
        logOnce(path, "sprite not drawn, shown as a magenta box: " + path + ": " + SDL_GetError());
        return nullptr;
    }
    ++stats_.spriteRasters;
    const CachedTexture* added = sprites_->insert(key_, entry);
    stats_.spriteBytes = sprites_->bytes();
    return added;
}

const SdlRenderBackend::CachedTexture* SdlRenderBackend::readRaster(const RasterCache& store,
                                                                    const std::string& path,
                                                                    int width, int height,
                                                                    const std::string& key) {
    if (!store.enabled()) return nullptr;
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    auto begin = [&](int tw, int th) {
        w = tw;
        h = th;
        texture = SDL_CreateTexture(renderer_, kTexelFormat, SDL_TEXTUREACCESS_STATIC, w, h);
        return texture != nullptr;
    };
    auto rows = [&](const std::uint32_t* texels, int y, int n) {
        SDL_Rect band{0, y, w, n};
        return SDL_UpdateTexture(texture, &band, texels, w * 4) == 0;
    };
    if (!store.load(path, width, height, premultiplied_ ? 1 : 0, begin, rows)) {
        if (texture) SDL_DestroyTexture(texture);
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, static_cast<SDL_BlendMode>(blendMode_));
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    ++stats_.spriteRasters;
    if (&store == &shipped_) ++stats_.shippedRead;
    const CachedTexture* added =
        sprites_->insert(key, CachedTexture{texture, w - 2 * kPad, h - 2 * kPad});
    stats_.spriteBytes = sprites_->bytes();
    return added;
}

const SdlRenderBackend::CachedTexture* SdlRenderBackend::standIn(const std::string& path, int width,
                                                                 int height) {
    if (!after_) return nullptr;
    const int variant = premultiplied_ ? 1 : 0;
    auto known = standIns_.find(key_);
    StandIn size;
    if (known != standIns_.end())
        size = known->second;
    else if (exactOnly_ || !shipped_.nearest(path, width, height, variant, &size.w, &size.h))
        return nullptr;
    // The shipped raster is a raster of its own size too, and is kept as one. Its content spans
    // the quad as the exact raster's would, its border scaled alike, so the art lands where the
    // exact raster will put it.
    std::string shown = path;
    shown += '|';
    appendInt(shown, size.w);
    shown += 'x';
    appendInt(shown, size.h);
    const CachedTexture* texture = sprites_->find(shown);
    if (!texture) texture = readRaster(shipped_, path, size.w, size.h, shown);
    if (!texture) {
        // Damaged after all: the raster is made now, as though nothing had been shipped.
        if (known != standIns_.end()) standIns_.erase(known);
        return nullptr;
    }
    if (known == standIns_.end()) {
        standIns_.emplace(key_, size);  // key_ still holds the exact raster's key
        after_->asked.push_back({path, width, height, nullptr});
        ++stats_.standIns;
    }
    return texture;
}

void SdlRenderBackend::adoptMadeAfter() {
    for (MadeAfter::Job& j : after_->making) {
        if (!j.surface) continue;  // the stand-in stays: making it here would fail alike
        key_.assign(j.path);
        key_ += '|';
        appendInt(key_, j.w);
        key_ += 'x';
        appendInt(key_, j.h);
        standIns_.erase(key_);
        // Made meanwhile on this thread (its stand-in turned out damaged): that one is drawn.
        const bool made = sprites_->find(key_) != nullptr;
        SDL_Texture* texture =
            made ? nullptr
                 : upload(j.surface->pixels, j.surface->w, j.surface->h, j.surface->pitch);
        const CachedTexture entry{texture, j.surface->w - 2 * kPad, j.surface->h - 2 * kPad};
        SDL_FreeSurface(j.surface);
        j.surface = nullptr;
        if (!texture) continue;
        sprites_->insert(key_, entry);
        stats_.spriteBytes = sprites_->bytes();
        ++stats_.spriteRasters;
        ++stats_.svgRasterised;
        ++stats_.madeAfter;
        // Every draw of the art looks otherwise now: the next frame is drawn whole.
        ++lookChanges_;
    }
    after_->making.clear();
}

void SdlRenderBackend::swapInFinishedRasters() {
    if (!after_ || !after_->helper.joinable() || !after_->done.load(std::memory_order_acquire))
        return;
    after_->helper.join();
    adoptMadeAfter();
    // Stand-ins drawn while it ran, in frames presented since, need not wait for another present.
    startMadeAfter();
}

void SdlRenderBackend::finishPendingRasters() {
    exactOnly_ = true;
#ifndef __EMSCRIPTEN__
    if (!after_) return;
    if (after_->helper.joinable()) {
        after_->helper.join();
        adoptMadeAfter();
    }
    if (after_->asked.empty() || !loadImageLibrary(nullptr)) return;
    after_->making = std::move(after_->asked);
    after_->asked.clear();
    makeRasters(after_->making, disk_, after_->storing, premultiplied_);
    adoptMadeAfter();
#endif
}

void SdlRenderBackend::svgRasterSize(float w, float h, const FirstSize* seen, int* bw, int* bh,
                                     bool* animated) {
    *bw = rasterBucket(w);
    *bh = rasterBucket(h);
    *animated = seen && (seen->animated || seen->w != *bw || seen->h != *bh);
    if (*animated) {
        // Both sides follow the wider one's step, so the raster keeps the drawn aspect.
        if (w >= h) {
            *bw = animatedBucket(w);
            *bh = rasterBucket(h * static_cast<float>(*bw) / w);
        } else {
            *bh = animatedBucket(h);
            *bw = rasterBucket(w * static_cast<float>(*bh) / h);
        }
    }
}

void SdlRenderBackend::spriteRaster(const std::string& sprite, float w, float h, int* bw, int* bh) {
    bool animated = false;
    auto seen = firstSize_.find(sprite);
    svgRasterSize(w, h, seen == firstSize_.end() ? nullptr : &seen->second, bw, bh, &animated);
    if (seen == firstSize_.end()) {
        firstSize_.emplace(sprite, FirstSize{*bw, *bh, false});
    } else if (animated && !seen->second.animated) {
        seen->second.animated = true;
        ++lookChanges_;
    }
}

bool SdlRenderBackend::keepsLook(const std::string& sprite, const Quad& quad) const {
    if (!endsWithNoCase(sprite, ".svg")) return true;
    auto seen = firstSize_.find(sprite);
    if (seen == firstSize_.end() || seen->second.animated) return true;
    const float w = length(quad.corner[1] - quad.corner[0]);
    const float h = length(quad.corner[3] - quad.corner[0]);
    if (!(w > 1e-3f) || !(h > 1e-3f)) return true;
    int bw = 0, bh = 0;
    bool animated = false;
    svgRasterSize(w, h, &seen->second, &bw, &bh, &animated);
    return !animated;
}

Rect SdlRenderBackend::opaqueInside(const std::string& sprite, const Quad& quad) {
    const Vec2* c = quad.corner;
    // Upright, unturned quads only: their boxes are boxes on the screen.
    if (!endsWithNoCase(sprite, ".svg") || logged_.count(sprite) || c[0].y != c[1].y ||
        c[1].x != c[2].x || c[2].y != c[3].y || c[3].x != c[0].x)
        return {};
    const float w = c[1].x - c[0].x, h = c[3].y - c[0].y;
    if (!(w > 8) || !(h > 8) || !std::isfinite(w) || !std::isfinite(h)) return {};
    // The art is looked at small, once per path: the loader keeps the art's own aspect, and any
    // raster of it is stretched over the whole quad, so its box holds at every size.
    constexpr int kSide = 64;
    auto found = opaque_.find(sprite);
    if (found == opaque_.end()) {
        OpaqueBox box;
        SDL_Surface* art = nullptr;
        if (loadImageLibrary(nullptr)) {
            if (SDL_RWops* file = SDL_RWFromFile(sprite.c_str(), "rb")) {
                if (IMG_isSVG(file)) art = IMG_LoadSizedSVG_RW(file, kSide, kSide);
                SDL_RWclose(file);
            }
        }
        SDL_Surface* rgba =
            art ? SDL_ConvertSurfaceFormat(art, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
        const int rw = rgba ? rgba->w : 0, rh = rgba ? rgba->h : 0;
        if (rgba && rw >= 8 && rh >= 8 && SDL_LockSurface(rgba) == 0) {
            auto opaque = [&](int x, int y) {
                return static_cast<const Uint8*>(rgba->pixels)[y * rgba->pitch + x * 4 + 3] == 255;
            };
            auto allOpaque = [&](int x0, int y0, int x1, int y1) {
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x)
                        if (!opaque(x, y)) return false;
                return true;
            };
            const int cx = rw / 2, cy = rh / 2;
            if (opaque(cx, cy)) {
                int l = cx, r = cx, t = cy, b = cy;
                while (l > 0 && opaque(l - 1, cy)) --l;
                while (r < rw - 1 && opaque(r + 1, cy)) ++r;
                while (t > 0 && opaque(cx, t - 1)) --t;
                while (b < rh - 1 && opaque(cx, b + 1)) ++b;
                // Rounded corners: draw the sides in until the whole box is opaque.
                for (int i = 0; i < 16 && l <= r && t <= b && !allOpaque(l, t, r, b); ++i) {
                    l += std::max(1, (r - l) / 32);
                    r -= std::max(1, (r - l) / 32);
                    t += std::max(1, (b - t) / 32);
                    b -= std::max(1, (b - t) / 32);
                }
                // One texel more, for the texels a larger raster resolves within these.
                if (l + 1 <= r - 1 && t + 1 <= b - 1 && allOpaque(l, t, r, b))
                    box = {static_cast<float>(l + 1) / static_cast<float>(rw),
                           static_cast<float>(t + 1) / static_cast<float>(rh),
                           static_cast<float>(r) / static_cast<float>(rw),
                           static_cast<float>(b) / static_cast<float>(rh)};
            }
            SDL_UnlockSurface(rgba);
        }
        if (rgba) SDL_FreeSurface(rgba);
        if (art) SDL_FreeSurface(art);
        found = opaque_.emplace(sprite, box).first;
    }
    const OpaqueBox& b = found->second;
    if (!(b.u1 > b.u0) || !(b.v1 > b.v0)) return {};
    // Inside by a pixel more, for the filtering at the box's edge.
    const float x0 = c[0].x + b.u0 * w + 1, x1 = c[0].x + b.u1 * w - 1;
    const float y0 = c[0].y + b.v0 * h + 1, y1 = c[0].y + b.v1 * h - 1;
    if (!(x1 > x0) || !(y1 > y0)) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

void SdlRenderBackend::noteSprite(const std::string& sprite, const Quad& quad, Color tint) {
    // As drawSprite would count it, short of drawing.
    if (!(tint.a > 0) || !endsWithNoCase(sprite, ".svg")) return;
    float w = length(quad.corner[1] - quad.corner[0]);
    float h = length(quad.corner[3] - quad.corner[0]);
    if (!(w > 1e-3f) || !(h > 1e-3f)) return;
    int bw = 0, bh = 0;
    spriteRaster(sprite, w, h, &bw, &bh);
}

void SdlRenderBackend::drawSprite(const std::string& sprite, const Quad& quad, Color tint) {
    if (clipEmpty_ || !(tint.a > 0)) return;
    float w = length(quad.corner[1] - quad.corner[0]);
    float h = length(quad.corner[3] - quad.corner[0]);
    if (!(w > 1e-3f) || !(h > 1e-3f)) return;
    const CachedTexture* texture = nullptr;
    if (endsWithNoCase(sprite, ".svg")) {
        int limit = maxTexture_ - 2 * kPad;
        int bw = 0, bh = 0;
        spriteRaster(sprite, w, h, &bw, &bh);
        texture = spriteTexture(sprite, std::min(bw, limit), std::min(bh, limit));
    } else {
        texture = spriteTexture(sprite, 0, 0);  // bitmaps are used at the size they were made
    }
    if (!texture) {
        drawFill(quad, Color{1, 0, 1, tint.a});
        return;
    }
    drawTextured(*texture, quad.corner, tint);
}

int SdlRenderBackend::rasteriseAhead(const std::vector<SpriteDraw>& sprites,
                                     const RasterCache& disk, const RasterCache* shipped) {
#ifdef __EMSCRIPTEN__
    (void)sprites;
    (void)disk;
    (void)shipped;
    return 0;  // the page's build has no threads, and keeps no rasters
#else
    if (!disk.enabled()) return 0;
    struct Job {
        std::string path;
        int w, h;
    };
    std::vector<Job> jobs;
    // The sizes drawSprite picks for a window that has drawn nothing yet.
    std::unordered_map<std::string, FirstSize> seen;
    for (const SpriteDraw& d : sprites) {
        const std::string& path = *d.sprite;
        if (!endsWithNoCase(path, ".svg")) continue;
        const float w = length(d.quad.corner[1] - d.quad.corner[0]);
        const float h = length(d.quad.corner[3] - d.quad.corner[0]);
        if (!(w > 1e-3f) || !(h > 1e-3f)) continue;
        auto it = seen.find(path);
        int bw = 0, bh = 0;
        bool animated = false;
        svgRasterSize(w, h, it == seen.end() ? nullptr : &it->second, &bw, &bh, &animated);
        if (it == seen.end())
            seen.emplace(path, FirstSize{bw, bh, false});
        else if (animated)
            it->second.animated = true;
        bool queued = false;
        for (const Job& j : jobs) queued = queued || (j.path == path && j.w == bw && j.h == bh);
        // Premultiplied: what a GL renderer takes; another renderer rasterises its own. Art
        // shipped at another size is drawn from that raster at first and made after the first
        // frame, so the window's opening has no rasterising beside it.
        int sw = 0, sh = 0;
        if (!queued && !disk.holds(path, bw, bh, 1) &&
            !(shipped &&
              (shipped->holds(path, bw, bh, 1) || shipped->nearest(path, bw, bh, 1, &sw, &sh))))
            jobs.push_back({path, bw, bh});
    }
    if (jobs.empty() || !loadImageLibrary(nullptr)) return 0;
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
        return static_cast<long>(a.w) * a.h > static_cast<long>(b.w) * b.h;
    });
    std::atomic<int> made{0};
    std::mutex storing;  // the cache's first store prunes the folder; one store at a time
    inParallel(jobs.size(), [&](std::size_t i) {
        const Job& j = jobs[i];
        SDL_Surface* surface = rasteriseSvg(j.path, j.w, j.h);
        if (!surface) return;
        if (SDL_Surface* out = padded(surface, true)) {
            std::lock_guard<std::mutex> one(storing);
            disk.store(j.path, j.w, j.h, 1, static_cast<const std::uint32_t*>(out->pixels),
                       out->w, out->h, out->pitch);
            SDL_FreeSurface(out);
            ++made;
        }
        SDL_FreeSurface(surface);
    });
    return made;
#endif
}

void SdlRenderBackend::prepareSprites(const std::vector<SpriteDraw>& sprites) {
#ifdef __EMSCRIPTEN__
    (void)sprites;  // the page's build has no threads
#else
    struct Job {
        const std::string* path;
        int w, h;
        SDL_Surface* surface = nullptr;
    };
    std::vector<Job> jobs;
    // The sizes drawSprite will pick, with this frame's own earlier draws of a sprite counted.
    std::unordered_map<std::string, FirstSize> seenNow;
    const int limit = maxTexture_ - 2 * kPad;
    for (const SpriteDraw& d : sprites) {
        const std::string& path = *d.sprite;
        if (!endsWithNoCase(path, ".svg") || logged_.count(path)) continue;
        const float w = length(d.quad.corner[1] - d.quad.corner[0]);
        const float h = length(d.quad.corner[3] - d.quad.corner[0]);
        if (!(w > 1e-3f) || !(h > 1e-3f)) continue;
        const FirstSize* seen = nullptr;
        if (auto it = seenNow.find(path); it != seenNow.end())
            seen = &it->second;
        else if (auto kept = firstSize_.find(path); kept != firstSize_.end())
            seen = &kept->second;
        int bw = 0, bh = 0;
        bool animated = false;
        svgRasterSize(w, h, seen, &bw, &bh, &animated);
        if (!seen)
            seenNow.emplace(path, FirstSize{bw, bh, false});
        else if (animated)
            seenNow[path] = FirstSize{seen->w, seen->h, true};
        bw = std::min(bw, limit);
        bh = std::min(bh, limit);
        prepareKey_.assign(path);
        prepareKey_ += '|';
        appendInt(prepareKey_, bw);
        prepareKey_ += 'x';
        appendInt(prepareKey_, bh);
        if (sprites_->find(prepareKey_)) continue;
        bool queued = false;
        for (const Job& j : jobs) queued = queued || (*j.path == path && j.w == bw && j.h == bh);
        const int variant = premultiplied_ ? 1 : 0;
        if (queued || disk_.holds(path, bw, bh, variant) || shipped_.holds(path, bw, bh, variant))
            continue;
        // What a shipped raster of another size can stand in for is made after the frame.
        int sw = 0, sh = 0;
        if (after_ && !exactOnly_ &&
            (standIns_.count(prepareKey_) || shipped_.nearest(path, bw, bh, variant, &sw, &sh)))
            continue;
        jobs.push_back({&path, bw, bh});
    }
    // One raster is made where it is drawn, as before; threads pay off from two.
    if (jobs.size() < 2 || !loadImageLibrary(nullptr)) return;
    // The largest first, so the longest raster starts at once and the small ones fill in beside.
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
        return static_cast<long>(a.w) * a.h > static_cast<long>(b.w) * b.h;
    });
    inParallel(jobs.size(),
               [&](std::size_t i) { jobs[i].surface = rasteriseSvg(*jobs[i].path, jobs[i].w, jobs[i].h); });
    // Textures are made on this thread, which owns the renderer; a raster that failed is left
    // for drawSprite, which reports it.
    for (Job& j : jobs) {
        if (!j.surface) continue;
        ++stats_.svgRasterised;
        SDL_Texture* texture = makeTexture(j.surface, j.path, j.w, j.h);
        CachedTexture entry{texture, j.surface->w, j.surface->h};
        SDL_FreeSurface(j.surface);
        if (!texture || entry.width <= 0 || entry.height <= 0) {
            if (texture) SDL_DestroyTexture(texture);
            continue;
        }
        prepareKey_.assign(*j.path);
        prepareKey_ += '|';
        appendInt(prepareKey_, j.w);
        prepareKey_ += 'x';
        appendInt(prepareKey_, j.h);
        ++stats_.spriteRasters;
        sprites_->insert(prepareKey_, entry);
        stats_.spriteBytes = sprites_->bytes();
    }
#endif
}

void SdlRenderBackend::drawFill(const Quad& quad, Color color) {
    if (clipEmpty_ || !(color.a > 0)) return;
    Vec2 origin = quad.corner[0];
    Vec2 e = quad.corner[1] - origin, f = quad.corner[3] - origin;
    float w = length(e), h = length(f);
    if (!(w > 1e-4f) || !(h > 1e-4f)) return;
    Vec2 ex = e * (1.f / w), ey = f * (1.f / h);
    // An inner quad at full colour and an outer ring, half a pixel beyond each edge, at zero:
    // the ramp between them covers edge pixels by how much of them the quad covers.
    float sx = std::min(0.5f, w * 0.5f), sy = std::min(0.5f, h * 0.5f);
    float coverage = std::min(w, 1.f) * std::min(h, 1.f);
    auto at = [&](float x, float y) { return toPoint(origin + ex * x + ey * y); };
    SDL_Color full = vertexColor(Color{color.r, color.g, color.b, color.a * coverage});
    SDL_Color none = vertexColor(Color{color.r, color.g, color.b, 0});
    SDL_Vertex vertex[8] = {
        {at(-0.5f, -0.5f), none, {0.5f, 0.5f}},
        {at(w + 0.5f, -0.5f), none, {0.5f, 0.5f}},
        {at(w + 0.5f, h + 0.5f), none, {0.5f, 0.5f}},
        {at(-0.5f, h + 0.5f), none, {0.5f, 0.5f}},
        {at(sx, sy), full, {0.5f, 0.5f}},
        {at(w - sx, sy), full, {0.5f, 0.5f}},
        {at(w - sx, h - sy), full, {0.5f, 0.5f}},
        {at(sx, h - sy), full, {0.5f, 0.5f}},
    };
    static const int kIndex[30] = {
        4, 5, 6, 4, 6, 7,                    // inner
        0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5,  // top, right
        2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7,  // bottom, left
    };
    // Sampling the middle of a white texture keeps fills in the same pipeline as sprites and
    // texts, so a software GL driver compiles one fragment program instead of two.
    SDL_RenderGeometry(renderer_, white_, vertex, 8, kIndex, 30);
}

// ---- text --------------------------------------------------------------------------------------

TTF_Font* SdlRenderBackend::font(int pixelSize, bool bold) {
    FontFace& face = faces_[bold ? 1 : 0];
    const std::string& path = bold ? options_.boldFont : options_.regularFont;
    if (face.font) {
        if (face.pixelSize != pixelSize) {
            if (TTF_SetFontSize(face.font, pixelSize) != 0) {
                logOnce("size:" + path, "text at some sizes is not drawn: cannot size font " +
                                            path + ": " + TTF_GetError());
                return nullptr;
            }
            face.pixelSize = pixelSize;
        }
        return face.font;
    }
    if (!ttfStarted_ || logged_.count(path)) return nullptr;
    // At SDL2_ttf's default 72 dpi a point is a pixel, so the em is pixelSize pixels tall.
    TTF_Font* opened = TTF_OpenFont(path.c_str(), pixelSize);
    if (!opened) {
        logOnce(path, "text falls back to approximate sizes and is not drawn: cannot open font " +
                          path + ": " + TTF_GetError());
        return nullptr;
    }
    TTF_SetFontHinting(opened, TTF_HINTING_LIGHT);
    ++stats_.fontsOpened;
    face = FontFace{opened, pixelSize};
    return opened;
}

const SdlRenderBackend::FontMetrics* SdlRenderBackend::metrics(int pixelSize, bool bold) {
    for (const FontMetrics& m : metrics_)
        if (m.pixelSize == pixelSize && m.bold == bold) return &m;
    TTF_Font* f = font(pixelSize, bold);
    if (!f) return nullptr;
    metrics_.push_back(FontMetrics{pixelSize, bold, TTF_FontHeight(f), TTF_FontLineSkip(f)});
    return &metrics_.back();
}

const SdlRenderBackend::CachedTexture* SdlRenderBackend::textTexture(int pixelSize, bool bold) {
    key_.assign(bold ? "B" : "R");
    appendInt(key_, pixelSize);
    key_ += '|';
    key_ += line_;
    if (const CachedTexture* hit = texts_->find(key_)) return hit;
    TTF_Font* f = font(pixelSize, bold);
    if (!f) return nullptr;
    SDL_Surface* surface = TTF_RenderUTF8_Blended(f, line_.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) {
        logOnce("text:" + line_, "text line not drawn: \"" + line_ + "\": " + TTF_GetError());
        return nullptr;
    }
    SDL_Texture* texture = makeTexture(surface);
    CachedTexture entry{texture, surface->w, surface->h};
    SDL_FreeSurface(surface);
    if (!texture) {
        logOnce("text:" + line_, "text line not drawn: \"" + line_ + "\": " + SDL_GetError());
        return nullptr;
    }
    ++stats_.textRenders;
    const CachedTexture* added = texts_->insert(key_, entry);
    stats_.textBytes = texts_->bytes();
    return added;
}

Vec2 SdlRenderBackend::measure(const std::string& text, float fontSize, bool bold) {
    int px = fontPixels(fontSize);
    if (px == 0) return {0, 0};
    TTF_Font* f = font(px, bold);
    if (!f) return ApproximateTextMeasurer().measure(text, static_cast<float>(px), bold);
    measureKey_.assign(reinterpret_cast<const char*>(&px), sizeof px);
    measureKey_ += bold ? 'b' : 'r';
    measureKey_ += text;
    if (auto known = measured_.find(measureKey_); known != measured_.end()) return known->second;
    // Bounded, since texts such as a timer can take new values without end.
    if (measured_.size() >= 4096) measured_.clear();
    int widest = 0, lines = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        ++lines;
        if (end > start) {
            line_.assign(text, start, end - start);
            int w = 0, h = 0;
            if (TTF_SizeUTF8(f, line_.c_str(), &w, &h) == 0) widest = std::max(widest, w);
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    const FontMetrics* m = metrics(px, bold);
    int height = m ? (lines - 1) * m->lineSkip + m->height : 0;
    const Vec2 size{static_cast<float>(widest), static_cast<float>(height)};
    measured_.emplace(measureKey_, size);
    return size;
}

void SdlRenderBackend::drawText(const TextRun& run, const Quad& box, Color tint) {
    if (clipEmpty_ || !(tint.a > 0) || run.text.empty()) return;
    int px = fontPixels(run.fontSize);
    if (px == 0) return;
    const FontMetrics* m = metrics(px, run.bold);
    if (!m) return;

    Vec2 origin = box.corner[0];
    Vec2 e = box.corner[1] - origin, g = box.corner[3] - origin;
    float boxW = length(e), boxH = length(g);
    Vec2 ex = boxW > 1e-4f ? e * (1.f / boxW) : Vec2{1, 0};
    Vec2 ey = boxH > 1e-4f ? g * (1.f / boxH) : Vec2{-ex.y, ex.x};
    // Upright text lands on whole pixels, so each texel meets one pixel and glyphs stay sharp.
    bool upright = std::fabs(ex.y) < 1e-4f && ex.x > 0 && std::fabs(ey.x) < 1e-4f && ey.y > 0;

    int lines = 1 + static_cast<int>(std::count(run.text.begin(), run.text.end(), '\n'));
    float skip = static_cast<float>(m->lineSkip);
    float blockH = static_cast<float>(lines - 1) * skip + static_cast<float>(m->height);
    int column = static_cast<int>(run.align) % 3;  // 0 left, 1 centre, 2 right
    int row = static_cast<int>(run.align) / 3;     // 0 upper, 1 middle, 2 lower
    float top = row == 0 ? 0.f : row == 1 ? (boxH - blockH) * 0.5f : boxH - blockH;

    std::size_t start = 0;
    for (int i = 0;; ++i) {
        std::size_t end = run.text.find('\n', start);
        if (end == std::string::npos) end = run.text.size();
        if (end > start) {
            line_.assign(run.text, start, end - start);
            if (const CachedTexture* t = textTexture(px, run.bold)) {
                float lineW = static_cast<float>(t->width);
                float x = column == 0 ? 0.f : column == 1 ? (boxW - lineW) * 0.5f : boxW - lineW;
                Vec2 at = origin + ex * x + ey * (top + static_cast<float>(i) * skip);
                if (upright) at = roundVec(at);
                Vec2 right = ex * lineW, down = ey * static_cast<float>(t->height);
                Vec2 corner[4] = {at, at + right, at + right + down, at + down};
                drawTextured(*t, corner, tint);
            }
        }
        if (end == run.text.size()) break;
        start = end + 1;
    }
}

}  // namespace platform
