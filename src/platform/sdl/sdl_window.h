#pragma once
// The desktop (and Android) window: SDL2 video, its renderer, and the events that become RawInput.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <thread>

#include "engine/ui/raw_input.h"
#include "engine/ui/render_backend.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace platform {

class SdlRenderBackend;

struct WindowOptions {
    int width = 1280;
    int height = 720;
    std::string title = "Echo Band";
    bool headless = false;  // the offscreen video driver: no window on screen, no display needed
    bool vsync = true;      // not used headless, where there is no display to wait for
    std::string rasterCacheDir;  // where SVG rasters are kept between runs; empty: nowhere
    std::string shippedRasterDir;  // rasters shipped with the game, for the art under artDir
    std::string artDir;
    std::string regularFont;     // empty: the DejaVu Sans found at configure time
    std::string boldFont;
};

class SdlWindow {
public:
    // Starts SDL video, opens a resizable window and its renderer. On failure returns null and
    // says why in *error.
    static std::unique_ptr<SdlWindow> open(const WindowOptions& options, std::string* error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Appends the events that arrived since the last call to input (the caller clears it).
    // The left mouse button and the first finger down both drive the one pointer; F11 toggles
    // full screen here. Returns false once the window has been asked to close.
    bool pollEvents(RawInput& input);
    // The same, waiting up to seconds for events and taking each as it comes, so that the time
    // between frames is spent listening instead of sleeping.
    bool waitEvents(RawInput& input, double seconds);

    // Told of each event the moment SDL takes it from the system (on the main thread only; a
    // system thread's events wait for the frame): down is true for a pointer landing (the left
    // mouse button or a finger) at pixel, false for any other pointer movement or key; age is how
    // long ago the event was stamped, in seconds. The event still comes through pollEvents.
    using ArrivalHook = std::function<void(bool down, Vec2 pixel, double age)>;
    void setArrivalHook(ArrivalHook hook);

    RenderBackend& renderer();
    SdlRenderBackend& sdlRenderer() { return *backend_; }
    // For a second backend over the same renderer (tests of other cache budgets).
    SDL_Renderer* sdlRendererHandle() const { return sdlRenderer_; }

    // Whether the window has the keyboard focus and whether it is minimised, from its events.
    bool focused() const { return focused_; }
    // True once after the window's pixels were lost or resized (uncovered, restored, turned), so
    // that a frame which would otherwise be skipped as unchanged is drawn again.
    bool takeExposed() { return std::exchange(exposed_, false); }
    bool minimised() const { return minimised_; }

    // Full screen on or off. Where no window manager takes the request (a plain X server) the
    // window keeps its size while SDL reports the screen's; after a grace of frames it goes back
    // to a window, so the game is laid out for the size the window really has.
    void setFullScreen(bool on);
    bool fullScreen() const { return fullScreen_; }
    // How the window's real size in pixels is asked (tests stand in for the display server).
    void setRealSizeProbe(std::function<Vec2()> probe) { realSize_ = std::move(probe); }
    bool headless() const { return headless_; }
    // The display's refresh rate in frames per second (60 where it does not say).
    double refreshRate() const;

private:
    SdlWindow() = default;
    void handle(const SDL_Event& event, RawInput& input);
    static int arrived(void* self, SDL_Event* event);
    Vec2 windowToPixels(float x, float y) const;  // window coordinates (points) to pixels
    Vec2 touchToPixels(float x, float y) const;   // normalised touch coordinates to pixels
    void push(RawInput& input, RawPointer pointer);
    // The pointer slot of a finger that is down, or -1; and the lowest free slot, or -1.
    int slotOf(std::int64_t finger) const;
    int freeSlot() const;
    void releaseAll(RawInput& input);
    // The window's size in pixels as the display server has it, where it can be asked; else the
    // size SDL reports.
    Vec2 realSize() const;
    // Leaves full screen once the window has not grown to it for kFullScreenGrace frames.
    void checkFullScreen();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<SdlRenderBackend> backend_;
    bool videoStarted_ = false;
    bool headless_ = false;
    bool fullScreen_ = false;
    int fullScreenWait_ = -1;  // frames since a switch on that the window has not grown; -1 done
    std::function<Vec2()> realSize_;
    bool quit_ = false;
    bool focused_ = true;  // until the window manager says otherwise
    bool minimised_ = false;
    bool exposed_ = false;
    // Each finger down, and the left mouse button, holds one pointer slot until it goes up.
    struct Slot {
        bool used = false;
        bool mouse = false;
        std::int64_t finger = 0;
        Vec2 lastPixel;  // where the pointer was last reported
    };
    Slot slots_[kMaxPointers];
    int mouseSlot_ = -1;  // the mouse's slot while its button is down
    ArrivalHook arrival_;
    std::thread::id mainThread_ = std::this_thread::get_id();
};

}  // namespace platform
