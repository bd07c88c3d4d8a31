/*
 * Opens an SDL window with its renderer and turns SDL's events into the RawInput that the engine
 * reads. open() builds the parts in the order that the destructor undoes. pollEvents() and
 * waitEvents() pass queued events to handle(), which updates the window's flags and maps the mouse
 * button and the fingers onto one shared table of pointer slots. An event watch runs beside that
 * path and tells the arrival hook of an event early, without taking it from the queue.
 * pollEvents() ends with checkFullScreen(), so the grace given to a full screen switch is counted
 * in those calls.
 */
#include "platform/sdl/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "engine/core/log.h"
#include "platform/sdl/sdl_render.h"

// On X the window's real size is asked of the server: SDL reports the size it asked for.
#if !defined(__EMSCRIPTEN__) && defined(__linux__) && __has_include(<X11/Xlib.h>)
#define ECHOBAND_ASK_X 1
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define ECHOBAND_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ECHOBAND_LEAK_CHECK 1
#endif
#endif
#ifdef ECHOBAND_LEAK_CHECK
#include <dlfcn.h>
#include <link.h>

#include <string_view>
#include <vector>
#endif

namespace platform {

namespace {

#ifdef ECHOBAND_LEAK_CHECK
// The GL driver (Mesa) keeps state for good in its libraries' globals; unloaded at the end, it
// would show as leaks of unknown origin. In sanitizer builds the libraries stay loaded.
void keepDriverLoaded() {
    // The names are copied out first, so that dlopen is called only once the walk over the loaded
    // libraries has ended.
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            // A null name is read as empty, because a string_view cannot be built from a null
            // pointer.
            std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            for (std::string_view part : {"libLLVM", "_dri.so", "libgallium", "libglapi", "mesa"}) {
                if (name.find(part) != std::string_view::npos) {
                    static_cast<std::vector<std::string>*>(out)->emplace_back(name);
                    break;
                }
            }
            // Zero keeps the walk going to the next library; any other value would end it.
            return 0;
        },
        &names);
    for (const std::string& name : names) {
        // RTLD_NOLOAD loads nothing new, it only finds a library already present; RTLD_NODELETE
        // then marks that library to stay mapped whatever is closed later.
        dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}
#endif

}  // namespace

// Each failure leaves through fail, and the half-built window is destroyed on the way out: the
// destructor tests every part, so it releases just what was made. The caller may pass a null
// error.
std::unique_ptr<SdlWindow> SdlWindow::open(const WindowOptions& options, std::string* error) {
    // Callers build the message before self is destroyed, so SDL calls made in the clean-up cannot
    // replace the text of SDL_GetError().
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::unique_ptr<SdlWindow>();
    };
    if (options.width <= 0 || options.height <= 0) {
        return fail("window size must be positive, got " + std::to_string(options.width) + " x " +
                    std::to_string(options.height));
    }
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    std::unique_ptr<SdlWindow> self(new SdlWindow);
    self->headless_ = options.headless;

    // Hints act only if set before the video subsystem starts.
    if (options.headless) {
        // The override priority makes this win over a driver named in the environment, which a
        // plain SDL_SetHint would not.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    }
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");  // the back key is ours, not a quit
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        return fail(std::string("cannot start SDL video: ") + SDL_GetError());
    }
    // Set only after success: SDL counts the starts of a subsystem, and the destructor must give
    // back one start only if there was one.
    self->videoStarted_ = true;

    // With high DPI allowed, the window's size in its own units and its size in pixels can differ,
    // so event positions go through windowToPixels().
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.headless) flags |= SDL_WINDOW_HIDDEN;
    self->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!self->window_) return fail(std::string("cannot open the window: ") + SDL_GetError());

    Uint32 rendererFlags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    if (options.vsync && !options.headless) rendererFlags |= SDL_RENDERER_PRESENTVSYNC;
    self->sdlRenderer_ = SDL_CreateRenderer(self->window_, -1, rendererFlags);
    if (!self->sdlRenderer_) {
        // No GPU driver: the software renderer still draws every frame, only slower.
        log(std::string("no accelerated renderer, drawing in software: ") + SDL_GetError());
        self->sdlRenderer_ = SDL_CreateRenderer(self->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!self->sdlRenderer_)
        return fail(std::string("cannot create a renderer: ") + SDL_GetError());
#ifdef ECHOBAND_LEAK_CHECK
    // The renderer exists by now, so the driver's libraries are loaded and can be found; before
    // that there would be nothing to pin.
    keepDriverLoaded();
#endif

    SdlRenderOptions ro;
    ro.rasterCacheDir = options.rasterCacheDir;
    ro.shippedRasterDir = options.shippedRasterDir;
    ro.artDir = options.artDir;
    ro.regularFont = options.regularFont;
    ro.boldFont = options.boldFont;
    // Every window that open() returns has a backend, which is why the other methods use backend_
    // without testing it.
    self->backend_ = std::make_unique<SdlRenderBackend>(self->sdlRenderer_, ro);
    return self;
}

// Also runs for a window that open() gave up on, so each part is tested first. The event watch
// goes before the rest, since it holds a bare pointer to this object and calls into backend_.
SdlWindow::~SdlWindow() {
    if (arrival_) SDL_DelEventWatch(&SdlWindow::arrived, this);
    backend_.reset();  // its textures and fonts go before the renderer they belong to
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        // The last user of SDL releases the rest of it, so a later window starts afresh.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
}

// SDL gives a rate of 0 when it does not know one. Anything under 24 is treated the same way: 0
// becomes 60, while 144 is returned as it is.
double SdlWindow::refreshRate() const {
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate >= 24)
        return mode.refresh_rate;
    return 60;
}

RenderBackend& SdlWindow::renderer() {
    return *backend_;
}

// Asks for the desktop's own resolution rather than a change of display mode. If SDL refuses, both
// fields keep their values, so fullScreen() still tells the state before the call.
void SdlWindow::setFullScreen(bool on) {
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log(std::string("full screen not changed: ") + SDL_GetError());
        return;
    }
    fullScreen_ = on;
    // Zero starts the count that checkFullScreen() carries on; -1 stops it.
    fullScreenWait_ = on ? 0 : -1;
}

namespace {
// Frames a window manager gets to make the window full screen (a compositor may animate it).
constexpr int kFullScreenGrace = 30;
}  // namespace

// Asks in order of preference: the probe if one is set, then the X server, then SDL's own figure.
// In the last case checkFullScreen() compares that figure with itself and so takes the switch as
// done at once.
Vec2 SdlWindow::realSize() const {
    if (realSize_) return realSize_();
#ifdef ECHOBAND_ASK_X
    SDL_SysWMinfo info;
    // SDL reads the version to know the layout of the struct it fills, so it must be set before
    // the call.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
        // SDL opened libX11 itself; its functions are asked of the library already loaded.
        using GetAttributes = Status (*)(Display*, Window, XWindowAttributes*);
        // Looked up once, on the first call, and kept. It is null if the library is not loaded or
        // lacks the function, and the size then comes from the backend.
        static GetAttributes get = [] {
            void* x = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
            return x ? reinterpret_cast<GetAttributes>(dlsym(x, "XGetWindowAttributes")) : nullptr;
        }();
        XWindowAttributes a{};
        if (get && get(info.info.x11.display, info.info.x11.window, &a)) {
            // The server's size is multiplied by SDL's ratio of pixels to window units, to be
            // comparable with pixelSize(). With a window 1280 wide that has 2560 pixels, sx is 2
            // and a server width of 1280 becomes 2560. A zero window size gives a ratio of 1
            // instead of a division by zero.
            int w = 0, h = 0, pw = 0, ph = 0;
            SDL_GetWindowSize(window_, &w, &h);
            SDL_GetWindowSizeInPixels(window_, &pw, &ph);
            const float sx = w > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.f;
            const float sy = h > 0 ? static_cast<float>(ph) / static_cast<float>(h) : 1.f;
            return {static_cast<float>(a.width) * sx, static_cast<float>(a.height) * sy};
        }
    }
#endif
    return backend_->pixelSize();
}

// Does nothing unless a switch to full screen is still waiting to be confirmed. It compares the
// size the game is laid out for with the size the window really has, and ends the wait when both
// agree.
void SdlWindow::checkFullScreen() {
    if (fullScreenWait_ < 0 || !fullScreen_) return;
    const Vec2 laidOut = backend_->pixelSize();
    const Vec2 real = realSize();
    if (real.x == laidOut.x && real.y == laidOut.y) {
        fullScreenWait_ = -1;  // the window took it
        return;
    }
    // The count starts at 0 and is raised before the test, so 29 mismatches in a row return here
    // and the 30th goes on to give up.
    if (++fullScreenWait_ < kFullScreenGrace) return;
    log("full screen: the window stayed " + std::to_string(static_cast<int>(real.x)) + "x" +
        std::to_string(static_cast<int>(real.y)) + " (no window manager made it " +
        std::to_string(static_cast<int>(laidOut.x)) + "x" +
        std::to_string(static_cast<int>(laidOut.y)) + "); back to a window");
    // The real size was measured above, before this call, and is used below; asking again now
    // could give a size in the middle of the change.
    setFullScreen(false);
    // Leaving full screen need not give SDL back the window's size: it is told the real one.
    int w = 0, h = 0;
    // SDL_SetWindowSize takes window units, so the pixels are converted back, the inverse of
    // windowToPixels(). With a window 640 units wide that has 1280 pixels, sx is 0.5 and a real
    // width of 1280 pixels is set as 640.
    SDL_GetWindowSize(window_, &w, &h);
    const Vec2 pixels = backend_->pixelSize();
    const float sx = pixels.x > 0 ? static_cast<float>(w) / pixels.x : 1.f;
    const float sy = pixels.y > 0 ? static_cast<float>(h) / pixels.y : 1.f;
    SDL_SetWindowSize(window_, static_cast<int>(std::lround(real.x * sx)),
                      static_cast<int>(std::lround(real.y * sy)));
}

// Scales by the ratio of pixels to window units on each axis: in a window 1280 wide with 2560
// pixels, x = 100 becomes 200. A window size of zero leaves the coordinate unscaled.
Vec2 SdlWindow::windowToPixels(float x, float y) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    Vec2 pixels = backend_->pixelSize();
    float sx = w > 0 ? pixels.x / static_cast<float>(w) : 1.f;
    float sy = h > 0 ? pixels.y / static_cast<float>(h) : 1.f;
    return {x * sx, y * sy};
}

// Touches come as fractions of the window, so 0.5 across 1920 pixels is 960. Values outside 0 to 1
// are pulled to the edge; 1 gives the full width itself, not the last pixel's index.
Vec2 SdlWindow::touchToPixels(float x, float y) const {
    Vec2 pixels = backend_->pixelSize();
    return {std::clamp(x, 0.f, 1.f) * pixels.x, std::clamp(y, 0.f, 1.f) * pixels.y};
}

// Pointer events from handle() pass through here so that the slot remembers the position, which
// releaseAll() needs for a release that comes without one. The id must be a valid slot index.
void SdlWindow::push(RawInput& input, RawPointer pointer) {
    slots_[pointer.id].lastPixel = pointer.pixel;
    input.pointer.push_back(pointer);
}

// A freed slot keeps its old finger id, so used is tested too. The mouse's slot is passed over
// because it stores finger 0, which could equal a real finger's id.
int SdlWindow::slotOf(std::int64_t finger) const {
    for (int i = 0; i < kMaxPointers; ++i)
        if (slots_[i].used && !slots_[i].mouse && slots_[i].finger == finger) return i;
    return -1;
}

// The index found becomes the pointer's id, so an id is used again after its pointer has gone up.
int SdlWindow::freeSlot() const {
    for (int i = 0; i < kMaxPointers; ++i)
        if (!slots_[i].used) return i;
    return -1;
}

// Ends each press with an Up at the last position reported. If the real release does arrive later,
// handle() finds no slot for it and drops it, so no press gets two Ups.
void SdlWindow::releaseAll(RawInput& input) {
    for (int i = 0; i < kMaxPointers; ++i)
        if (slots_[i].used) {
            slots_[i].used = false;
            input.pointer.push_back({RawPointer::Kind::Up, slots_[i].lastPixel, i});
        }
    mouseSlot_ = -1;
}

// The old watch is removed before a new one is added, so this window is registered once at most
// however often the hook is replaced. An empty hook just ends the reports.
void SdlWindow::setArrivalHook(ArrivalHook hook) {
    if (arrival_) SDL_DelEventWatch(&SdlWindow::arrived, this);
    arrival_ = std::move(hook);
    if (arrival_) SDL_AddEventWatch(&SdlWindow::arrived, this);
}

// SDL calls this as an event is added to the queue. SDL ignores what a watch returns, so the zero
// does not drop the event.
int SdlWindow::arrived(void* self, SDL_Event* event) {
    auto* w = static_cast<SdlWindow*>(self);
    // mainThread_ is the thread that created the window; events added from another thread are not
    // reported here.
    if (!w->arrival_ || std::this_thread::get_id() != w->mainThread_) return 0;
    // Both times are 32-bit milliseconds, and the unsigned subtraction stays right when the
    // counter wraps: a stamp of 4294967290 and a clock of 10 give 16 ms, an age of 0.016.
    const double age =
        static_cast<double>(static_cast<Uint32>(SDL_GetTicks() - event->common.timestamp)) / 1000;
    switch (event->type) {
        case SDL_MOUSEBUTTONDOWN:
            // A touch also arrives as a mouse press; without this test one tap would be reported
            // twice.
            if (event->button.which == SDL_TOUCH_MOUSEID || event->button.button != SDL_BUTTON_LEFT)
                break;
            w->arrival_(true,
                        w->windowToPixels(static_cast<float>(event->button.x),
                                          static_cast<float>(event->button.y)),
                        age);
            break;
        case SDL_FINGERDOWN:
            if (event->tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            w->arrival_(true, w->touchToPixels(event->tfinger.x, event->tfinger.y), age);
            break;
        case SDL_MOUSEMOTION:
            // The mouse resting over the window moves nothing in the game.
            if (event->motion.which == SDL_TOUCH_MOUSEID || !(event->motion.state & SDL_BUTTON_LMASK))
                break;
            // The pixel is left at its default here and below: it carries a position only when
            // down is true.
            w->arrival_(false, {}, age);
            break;
        case SDL_MOUSEBUTTONUP:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
        case SDL_KEYDOWN:
        case SDL_WINDOWEVENT:
            w->arrival_(false, {}, age);
            break;
        default:
            break;
    }
    return 0;
}

// The end is fixed once in counter ticks, so handling events does not lengthen the wait. Zero or
// negative seconds skip the loop and leave a plain poll. The closing pollEvents() takes what is
// still queued and runs the full screen check once per call.
bool SdlWindow::waitEvents(RawInput& input, double seconds) {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 end =
        SDL_GetPerformanceCounter() + static_cast<Uint64>(std::max(0.0, seconds) * frequency);
    for (Uint64 now = SDL_GetPerformanceCounter(); now < end; now = SDL_GetPerformanceCounter()) {
        // Multiplying before dividing keeps the fraction until the end, where it is cut off so as
        // not to wait too long: 2.7 ms left gives a wait of 2, and the loop then comes round for
        // the rest.
        const int ms = static_cast<int>((end - now) * 1000 / frequency);
        SDL_Event event;
        if (ms < 1) {
            // Under a millisecond to go: not worth a wait that may sleep a whole one.
            if (SDL_PollEvent(&event)) handle(event, input);
            break;
        }
        // A wait that ends without an event handles nothing; the loop reads the clock again and
        // decides.
        if (SDL_WaitEventTimeout(&event, ms)) handle(event, input);
    }
    return pollEvents(input);
}

namespace {

// The keys the game answers besides Escape and F11, by their place on the keyboard.
struct KeyPlace {
    // The physical position, not the letter printed there: on a French AZERTY keyboard the key
    // marked A has the code SDL_SCANCODE_Q and so gives Key::Q.
    SDL_Scancode code;
    Key key;
};
// Two codes may share one Key, as both Enter keys do, but a code should appear once, since keyAt()
// takes the first match.
constexpr KeyPlace kKeyPlaces[] = {
    {SDL_SCANCODE_Q, Key::Q},
    {SDL_SCANCODE_W, Key::W},
    {SDL_SCANCODE_E, Key::E},
    {SDL_SCANCODE_R, Key::R},
    {SDL_SCANCODE_T, Key::T},
    {SDL_SCANCODE_Y, Key::Y},
    {SDL_SCANCODE_U, Key::U},
    {SDL_SCANCODE_I, Key::I},
    {SDL_SCANCODE_O, Key::O},
    {SDL_SCANCODE_P, Key::P},
    {SDL_SCANCODE_LEFTBRACKET, Key::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, Key::RightBracket},
    {SDL_SCANCODE_A, Key::A},
    {SDL_SCANCODE_S, Key::S},
    {SDL_SCANCODE_D, Key::D},
    {SDL_SCANCODE_F, Key::F},
    {SDL_SCANCODE_G, Key::G},
    {SDL_SCANCODE_H, Key::H},
    {SDL_SCANCODE_J, Key::J},
    {SDL_SCANCODE_K, Key::K},
    {SDL_SCANCODE_L, Key::L},
    {SDL_SCANCODE_SEMICOLON, Key::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, Key::Apostrophe},
    {SDL_SCANCODE_BACKSLASH, Key::Backslash},
    {SDL_SCANCODE_NONUSHASH, Key::Backslash},
    {SDL_SCANCODE_Z, Key::Z},
    {SDL_SCANCODE_X, Key::X},
    {SDL_SCANCODE_C, Key::C},
    {SDL_SCANCODE_V, Key::V},
    {SDL_SCANCODE_B, Key::B},
    {SDL_SCANCODE_N, Key::N},
    {SDL_SCANCODE_M, Key::M},
    {SDL_SCANCODE_COMMA, Key::Comma},
    {SDL_SCANCODE_PERIOD, Key::Period},
    {SDL_SCANCODE_SLASH, Key::Slash},
    {SDL_SCANCODE_TAB, Key::Tab},
    {SDL_SCANCODE_SPACE, Key::Space},
    {SDL_SCANCODE_RETURN, Key::Enter},
    {SDL_SCANCODE_KP_ENTER, Key::Enter},
    {SDL_SCANCODE_UP, Key::Up},
    {SDL_SCANCODE_DOWN, Key::Down},
    {SDL_SCANCODE_LEFT, Key::Left},
    {SDL_SCANCODE_RIGHT, Key::Right},
};

// Unknown is not an error: it sends handle() on to its tests for Escape, the back key and F11,
// which must therefore stay out of the table.
Key keyAt(SDL_Scancode code) {
    for (const KeyPlace& k : kKeyPlaces)
        if (k.code == code) return k.key;
    return Key::Unknown;
}

}  // namespace

bool SdlWindow::pollEvents(RawInput& input) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event, input);
    // Comes after the queue is drained, so that a resize which has already arrived is taken into
    // account before another frame is counted as missed.
    checkFullScreen();
    // quit_ is never cleared, so once the window was asked to close every later call reports it
    // again, even with a fresh input.
    if (quit_) input.quit = true;
    return !quit_;
}

void SdlWindow::handle(const SDL_Event& event, RawInput& input) {
    using Kind = RawPointer::Kind;
    {
        switch (event.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                quit_ = true;
                break;
            // A phone app sent to the background counts as a minimised window.
            case SDL_APP_WILLENTERBACKGROUND:
                minimised_ = true;
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                minimised_ = false;
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                // The kept frame went with the device's memory: the next frame draws whole.
                exposed_ = true;
                break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        quit_ = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        focused_ = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        focused_ = false;
                        input.hoverLeft = true;
                        break;
                    case SDL_WINDOWEVENT_LEAVE:
                        // A motion earlier in the same batch may have set a hover position; it is
                        // dropped, since the mouse is no longer over the window.
                        input.hover.reset();
                        input.hoverLeft = true;
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        minimised_ = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        minimised_ = false;
                        exposed_ = true;
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_SHOWN:
                        exposed_ = true;
                        break;
                    default:
                        break;
                }
                // A release that happens while another window has focus never arrives; end the
                // presses here so the engine is not left holding them.
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseAll(input);
                break;
            case SDL_KEYDOWN: {
                // Repeats are passed on marked, so that the game can tell a held key from presses.
                const Key key = keyAt(event.key.keysym.scancode);
                if (key != Key::Unknown) {
                    input.keys.push_back(
                        {key, (event.key.keysym.mod & KMOD_SHIFT) != 0, event.key.repeat != 0});
                    break;
                }
                // Without this, holding F11 would flip full screen back and forth for as long as
                // the key repeats.
                if (event.key.repeat) break;
                // These are matched by the key's meaning in the current layout, unlike the table.
                // Android's back key arrives as SDLK_AC_BACK because of the hint set in open().
                if (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK) {
                    input.back = true;
                } else if (event.key.keysym.sym == SDLK_F11) {
                    setFullScreen(!fullScreen_);
                }
                break;
            }

            // SDL mirrors touches as mouse events and may mirror the mouse as touches; the mirrors
            // are skipped so that one tap is one press.
            case SDL_MOUSEBUTTONDOWN: {
                // Only a left press with no press already held takes a slot, so the mouse never
                // has more than one.
                if (event.button.which == SDL_TOUCH_MOUSEID ||
                    event.button.button != SDL_BUTTON_LEFT || mouseSlot_ >= 0)
                    break;
                const int slot = freeSlot();
                if (slot < 0) break;  // ten fingers hold every pointer
                // The zero finger id is a filler, and the empty position is replaced at once by
                // push().
                slots_[slot] = {true, true, 0, {}};
                mouseSlot_ = slot;
                push(input, {Kind::Down,
                             windowToPixels(static_cast<float>(event.button.x),
                                            static_cast<float>(event.button.y)),
                             slot});
                break;
            }
            case SDL_MOUSEMOTION:
                if (event.motion.which == SDL_TOUCH_MOUSEID) break;
                // With no press held the motion is only hovering and takes no slot; with one held
                // it moves that pointer instead.
                if (mouseSlot_ < 0) {
                    input.hover = windowToPixels(static_cast<float>(event.motion.x),
                                                 static_cast<float>(event.motion.y));
                    input.hoverLeft = false;
                    break;
                }
                push(input, {Kind::Move,
                             windowToPixels(static_cast<float>(event.motion.x),
                                            static_cast<float>(event.motion.y)),
                             mouseSlot_});
                break;
            case SDL_MOUSEBUTTONUP: {
                if (event.button.which == SDL_TOUCH_MOUSEID ||
                    event.button.button != SDL_BUTTON_LEFT || mouseSlot_ < 0)
                    break;
                // Copied before mouseSlot_ is cleared, because the Up must carry the same id as
                // its Down. push() still writes to the freed slot, and the next press to take it
                // overwrites that.
                const int slot = mouseSlot_;
                slots_[slot].used = false;
                mouseSlot_ = -1;
                push(input, {Kind::Up,
                             windowToPixels(static_cast<float>(event.button.x),
                                            static_cast<float>(event.button.y)),
                             slot});
                break;
            }

            // Every finger is its own pointer, in the lowest slot free when it lands.
            case SDL_FINGERDOWN: {
                if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
                if (slotOf(event.tfinger.fingerId) >= 0) break;  // already down: a repeat
                // If three fingers hold slots 0, 1 and 2 and the second one lifts, the next to
                // land gets slot 1, while the others keep their ids.
                const int slot = freeSlot();
                // A finger that finds no slot stays untracked until it lands again: its moves and
                // its release are dropped below.
                if (slot < 0) break;
                slots_[slot] = {true, false, event.tfinger.fingerId, {}};
                push(input, {Kind::Down, touchToPixels(event.tfinger.x, event.tfinger.y), slot});
                break;
            }
            case SDL_FINGERMOTION: {
                if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
                const int slot = slotOf(event.tfinger.fingerId);
                // The finger landed while the table was full, or releaseAll() has already ended
                // its press.
                if (slot < 0) break;
                push(input, {Kind::Move, touchToPixels(event.tfinger.x, event.tfinger.y), slot});
                break;
            }
            case SDL_FINGERUP: {
                if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
                const int slot = slotOf(event.tfinger.fingerId);
                if (slot < 0) break;
                slots_[slot].used = false;
                push(input, {Kind::Up, touchToPixels(event.tfinger.x, event.tfinger.y), slot});
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace platform
