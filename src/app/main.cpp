// echoband: the desktop program. Opens the window (or runs headless), runs the frame loop and
// drives the game's runtime; see `echoband --help`.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "ads/register_ads.h"
#include "app/autoplay.h"
#include "app/back_key.h"
#include "app/command_line.h"
#include "app/game.h"
#include "app/input_script.h"
#include "app/run_stats.h"
#include "app/ui_dump.h"
#include "freeplay/getter_non_game.h"
#include "platform/app_pause.h"
#include "platform/log.h"
#include "platform/sdl/openal_audio.h"
#include "platform/sdl/raster_cache.h"
#include "platform/sdl/sdl_window.h"
#include "platform/stage.h"
#include "platform/ui.h"
#include "player/pause_panel.h"
#include "player/sound_preference.h"
#include "progress/global_save_load.h"
#include "progress/save_file.h"

using namespace platform;

namespace {

constexpr float kFixedFrame = 1.f / 60;

int fail(const std::string& msg, int code) {
    std::cerr << "echoband: " << msg << "\n";
    return code;
}

// Turns the script's actions that are due by the end of this frame into window-pixel events.
void feedScript(Runtime& rt, const std::vector<echoband::ScriptAction>& script, size_t& next,
                double frameEnd, RawInput& in) {
    while (next < script.size() && script[next].time <= frameEnd + 1e-9) {
        const auto& a = script[next++];
        Vec2 w = canvasToWorld(rt, a.canvas);
        Vec2 px{w.x, rt.screenSize().y - w.y};
        using K = echoband::ScriptAction::Kind;
        switch (a.kind) {
            case K::Down:
                in.pointer.push_back({RawPointer::Kind::Down, px});
                break;
            case K::Move:
                in.pointer.push_back({RawPointer::Kind::Move, px});
                break;
            case K::Up:
                in.pointer.push_back({RawPointer::Kind::Up, px});
                break;
            case K::Tap:
                in.pointer.push_back({RawPointer::Kind::Down, px});
                in.pointer.push_back({RawPointer::Kind::Up, px});
                break;
            case K::Hover:
                in.hover = px;
                break;
            case K::Back:
                in.back = true;
                break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto parsed = echoband::parseCommandLine(argc, argv, &error);
    if (!parsed) {
        std::cerr << "echoband: " << error << "\nTry 'echoband --help'.\n";
        return 2;
    }
    const echoband::Options& opt = *parsed;
    if (opt.help) {
        std::cout << echoband::usageText();
        return 0;
    }
    if (opt.version) {
        std::cout << echoband::versionText();
        return 0;
    }
    if (!opt.printSave.empty())
        return Assets::Scripts::Utils::printSave(opt.printSave, std::cout, std::cerr);

    std::vector<echoband::ScriptAction> script;
    if (!opt.script.empty()) {
        auto s = echoband::loadScript(opt.script, &error);
        if (!s) return fail(error, 2);
        script = std::move(*s);
    }
    if (!opt.screenshotDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(opt.screenshotDir, ec);
        if (ec) return fail("cannot create " + opt.screenshotDir + ": " + ec.message(), 2);
    }

    echoband::registerGameComponents();
    if (!ads::chooseAdNetworkByName(opt.ads, {opt.adLoadSeconds, opt.adLoadFail}, &error))
        return fail(error, 2);
    RuntimeOptions ro;
    ro.scenes = echoband::gameScenes();
    ro.dataDir = opt.dataDir;
    if (!opt.assetDir.empty()) ro.assetDir = opt.assetDir;
    ro.seed = opt.seed.value_or(0);
    Runtime rt(std::move(ro));

    WindowOptions wo;
    wo.width = opt.width;
    wo.height = opt.height;
    wo.headless = opt.headless;
    wo.rasterCacheDir = RasterCache::defaultDir();
    // Without drawing there is no window: nothing to show and no events but the script's.
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<RenderBackend> noDrawing;
    if (opt.noDraw) {
        noDrawing =
            makeNullRenderBackend({static_cast<float>(opt.width), static_cast<float>(opt.height)});
    } else {
        window = SdlWindow::open(wo, &error);
        if (!window) return fail("cannot open the window: " + error, 1);
    }
    RenderBackend& renderer = window ? window->renderer() : *noDrawing;
    // Full screen is remembered between runs, whether chosen with --fullscreen or with F11.
    constexpr const char* kFullScreenKey = "FullScreen";
    bool fullScreen = rt.preferences().getInt(kFullScreenKey, 0) != 0;
    if (window && !opt.headless && (opt.fullScreen || fullScreen)) window->setFullScreen(true);
    rt.setTextMeasurer(&renderer);
    rt.setScreenSize(renderer.pixelSize());

    std::unique_ptr<AudioDevice> sound;
    if (!opt.record.empty()) {
        sound = openRecordingAudioDevice(opt.record, 44100, &error);
        if (!sound) return fail("cannot record: " + error, 1);
    } else if (!opt.headless) {
        sound = openSpeakerAudioDevice();
        if (!sound) log("sound: no sound device; the game runs silent");
    }
    echoband::RunStats stats;
    if (opt.stats) sound = stats.timed(sound ? std::move(sound) : makeSilentAudioDevice());
    if (sound) rt.setAudioDevice(std::move(sound));

    echoband::applySoundPreference(rt);

    // Starting anywhere but the menu first creates the progress store, as the menu would.
    int startScene = 0;
    if (opt.scene == "1")
        startScene = 1;
    else if (opt.scene == "NoGame")
        startScene = 2;
    if (startScene != 0) {
        SceneObject& store = rt.createObject("Store");
        store.addComponent<Assets::Scripts::Utils::GlobalSaveLoad>();
    }
    if (opt.level) rt.preferences().setInt("LevelNumber", *opt.level);
    try {
        // Every shipped file must load; the game does not start with a broken one.
        SceneBuilder check(rt.assets());
        for (auto& s : rt.sceneList()) check.buildScene(s.file);
    } catch (const std::exception& e) {
        return fail(std::string("broken game data: ") + e.what(), 1);
    }
    if (!opt.instruments.empty())
        Assets::Scripts::MainMenu::GetterNonGame::Open(opt.instruments);  // loads free play
    else
        rt.loadSceneNow(startScene);
    rt.layout();

    const bool fixedTime =
        opt.headless || opt.frames || !opt.script.empty() || !opt.record.empty() || opt.autoplay;
    echoband::Autoplay bot;
    AppPause pause;
    size_t nextScript = 0;
    double scriptTime = 0;
    long frame = 0;
    auto last = std::chrono::steady_clock::now();
    for (;;) {
        // A tap starts here: the window turns SDL's mouse and touch events into RawInput, and the
        // frame's first pass (PointerInput::dispatch, input.cpp) finds what it hit.
        RawInput in;
        bool open = window ? window->pollEvents(in) : true;
        if (!open || rt.quitRequested()) break;
        if (window && !opt.headless && window->fullScreen() != fullScreen) {
            fullScreen = window->fullScreen();
            rt.preferences().setInt(kFullScreenKey, fullScreen ? 1 : 0);
        }
        float dt = kFixedFrame;
        if (!fixedTime) {
            auto now = std::chrono::steady_clock::now();
            dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.001f, 0.1f);
            last = now;
        }
        rt.setScreenSize(renderer.pixelSize());
        // The script keeps the loop's time, which runs on while a pause panel holds the game's.
        feedScript(rt, script, nextScript, scriptTime += dt, in);
        if (opt.autoplay) bot.plan(rt, in);
        if (in.back) rt.guarded(echoband::pressBack);
        if (opt.stats)
            for (const RawPointer& p : in.pointer)
                if (p.kind == RawPointer::Kind::Down) stats.pointerDown();
        // Headless runs have no one to look away; a window in the background holds the game.
        if (window && !opt.headless) {
            pause.set(AppPause::kFocusLost, !window->focused());
            pause.set(AppPause::kMinimised, window->minimised());
        }
        pause.setHeld(echoband::PausePanel::anyOpen());
        if (!pause.frame(rt, dt, in)) {
            last = std::chrono::steady_clock::now();  // the time away is not a frame
            SDL_Delay(20);  // a minimised window does not wait for the display
        }
        stats.frameDone();
        rt.render(renderer);
        ++frame;
        if (opt.screenshotEvery > 0 && frame % opt.screenshotEvery == 0) {
            char name[64];
            std::snprintf(name, sizeof name, "/frame-%06ld.png", frame);
            if (!renderer.saveScreenshot(opt.screenshotDir + name, &error))
                log("screenshot: " + error);
        }
        renderer.present();
        if (opt.frames && frame >= *opt.frames) break;
    }
    int status = 0;
    // A presented frame cannot be read back, so the final state is drawn once more for it.
    if (!opt.screenshot.empty()) rt.render(renderer);
    if (!opt.screenshot.empty() && !renderer.saveScreenshot(opt.screenshot, &error)) {
        std::cerr << "echoband: screenshot: " << error << "\n";
        status = 1;
    }
    if (!opt.dumpUi.empty() && !echoband::writeUiDump(rt, opt.dumpUi, &error)) {
        std::cerr << "echoband: --dump-ui: " << error << "\n";
        status = 1;
    }
    if (!rt.audio().finish(&error)) {
        std::cerr << "echoband: recording: " << error << "\n";
        status = 1;
    }
    if (opt.stats) stats.print(std::cout);
    return status;
}
