// echoband: the program, on the desktop and in the browser. Opens the window (or runs headless) and
// drives the game's runtime one frame at a time from the platform's frame loop; see `echoband
// --help`.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <utility>

#include "ads/register_ads.h"
#include "app/autoplay.h"
#include "app/back_key.h"
#include "app/command_line.h"
#include "app/first_frame_art.h"
#include "app/game.h"
#include "app/game_files.h"
#include "app/game_state.h"
#include "app/input_script.h"
#include "app/keyboard.h"
#include "app/run_stats.h"
#include "app/ui_dump.h"
#include "engine/core/app_pause.h"
#include "engine/core/build_paths.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/input.h"
#include "engine/ui/layout.h"
#include "engine/ui/messages.h"
#include "engine/ui/ui.h"
#include "freeplay/getter_non_game.h"
#include "freeplay/non_game_level_builder.h"
#include "platform/openal/openal_audio.h"
#include "platform/sdl/raster_cache.h"
#include "platform/sdl/sdl_render.h"
#include "platform/sdl/sdl_window.h"
#include "player/language.h"
#include "player/motion.h"
#include "player/pause_panel.h"
#include "player/sound_preference.h"
#include "progress/global_save_load.h"
#include "progress/save_file.h"

using namespace platform;

namespace {

constexpr float kFixedFrame = 1.f / 60;
constexpr const char* kFullScreenKey = "FullScreen";

int fail(const std::string& msg, int code) {
    std::cerr << "echoband: " << msg << "\n";
    return code;
}

// The free-play builder among a scene's objects, or null.
const Assets::Scripts::InGameMechanics::NonGameLevelBuilder* findBuilder(const SceneObject& o) {
    if (auto* b = o.tryComponent<Assets::Scripts::InGameMechanics::NonGameLevelBuilder>()) return b;
    for (auto& child : o.children())
        if (auto* b = findBuilder(*child)) return b;
    return nullptr;
}

// Why free play would have nothing to play with these ids, or empty when one of them names a
// template (the others are left out with a log line, as the builder does).
std::string unknownInstruments(const std::vector<std::unique_ptr<SceneObject>>& scene,
                               const std::vector<int>& ids) {
    size_t templates = 0;
    for (auto& root : scene)
        if (auto* b = findBuilder(*root)) {
            templates = b->Prefabs.size();
            break;
        }
    std::string names;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] >= 0 && static_cast<size_t>(ids[i]) < templates) return "";
        names += (i == 0 ? "" : i + 1 == ids.size() ? " or " : ", ") + std::to_string(ids[i]);
    }
    return "no instrument has the id " + names + " (the ids are 0 to " +
           std::to_string(static_cast<long long>(templates) - 1) + ")";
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
                in.pointer.push_back({RawPointer::Kind::Down, px, a.pointer});
                break;
            case K::Move:
                in.pointer.push_back({RawPointer::Kind::Move, px, a.pointer});
                break;
            case K::Up:
                in.pointer.push_back({RawPointer::Kind::Up, px, a.pointer});
                break;
            case K::Tap:
                in.pointer.push_back({RawPointer::Kind::Down, px, a.pointer});
                in.pointer.push_back({RawPointer::Kind::Up, px, a.pointer});
                break;
            case K::Hover:
                in.hover = px;
                break;
            case K::Back:
                in.back = true;
                break;
            case K::Key:
                in.keys.push_back(a.key);
                break;
        }
    }
}

// A control that ends the program: wired to a quit operation, or labelled "Quit".
bool endsTheProgram(const Button& b) {
    for (const Call& c : b.onClick)
        if (c.operation.find("Quit") != std::string::npos) return true;
    for (const auto& child : b.object().children())
        if (const Text* t = child->tryComponent<Text>(); t && t->text == tr("Quit")) return true;
    return false;
}

// Such a control means nothing where the platform cannot end the program (a browser tab).
void hideQuitControls(Runtime& rt) {
    for (Button* b : rt.findAllOf<Button>())
        if (endsTheProgram(*b)) b->object().setActive(false);
}

// The running game: everything main() sets up, stepped one frame at a time by the frame loop.
class RunningGame {
public:
    // Sets the game up; on failure returns null with the exit status in *status.
    static std::unique_ptr<RunningGame> start(const echoband::Options& opt, int* status);

    bool frame();
    int finish();
    std::string state() { return echoband::gameStateJson(*rt_, frame_); }
    void setHidden(bool hidden) { hidden_ = hidden; }
    // The browser's back, taken at the next frame as the back key is.
    void back() { backAsked_ = true; }
    int scene() const { return rt_->activeSceneIndex(); }

private:
    explicit RunningGame(const echoband::Options& opt) : opt_(opt) {}
    RenderBackend& renderer() { return window_ ? window_->renderer() : *noDrawing_; }
    // An event that SDL has just taken from the system (SdlWindow::setArrivalHook).
    void arrived(bool down, Vec2 pixel, double age);
    // Takes what has come in since the last look into the next frame's input.
    void listen() {
        if (window_) window_->pollEvents(pending_);
    }

    echoband::Options opt_;
    std::vector<echoband::ScriptAction> script_;
    // Made where the clock of its frames should start; before the runtime, whose sound device
    // may report to it.
    std::unique_ptr<echoband::RunStats> stats_;
    std::unique_ptr<Runtime> rt_;
    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<RenderBackend> noDrawing_;
    // What the runtime draws is recorded here first; a frame like the one on screen is skipped.
    std::unique_ptr<DrawList> drawList_;
    echoband::Autoplay bot_;
    AppPause pause_;
    // Scenes whose check waits until after the first frame, one a frame; what it found wrong.
    std::vector<size_t> uncheckedScenes_;
    std::string brokenData_;
    bool fixedTime_ = false;
    bool hidden_ = false;
    bool backAsked_ = false;
    bool fullScreen_ = false;
    size_t nextScript_ = 0;
    double scriptTime_ = 0;
    long frame_ = 0;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    // Events that came in after a frame took its input, for the next frame.
    RawInput pending_;
    // Whether a pointer-down arriving now may sound ahead of its frame: only while everything
    // that came in since the last frame took its input is pointer-downs, so that no lift, drag or
    // key before it can change what it reaches. The ones that did sound are the first
    // aheadDowns_ pointer-downs of the next frame's input.
    bool aheadOpen_ = true;
    int aheadDowns_ = 0;
    std::vector<echoband::RunStats::Clock::time_point> downTimes_;  // each pointer-down's stamp
    // The window paces the frames itself, listening for input between them (no vsync wait).
    bool paced_ = false;
    double period_ = 1.0 / 60;
};

std::unique_ptr<RunningGame> RunningGame::start(const echoband::Options& opt, int* status) {
    std::string error;
    std::unique_ptr<RunningGame> g(new RunningGame(opt));
    g->stats_ = std::make_unique<echoband::RunStats>();
    echoband::RunStats& stats = *g->stats_;
    auto failed = [&](const std::string& msg, int code) {
        *status = fail(msg, code);
        return std::unique_ptr<RunningGame>();
    };
    if (!opt.script.empty()) {
        auto s = echoband::loadScript(opt.script, &error);
        if (!s) return failed(error, 2);
        g->script_ = std::move(*s);
    }
    if (!opt.screenshotDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(opt.screenshotDir, ec);
        if (ec) return failed("cannot create " + opt.screenshotDir + ": " + ec.message(), 2);
    }

    echoband::registerGameComponents();
    if (!ads::chooseAdNetworkByName(opt.ads, {opt.adLoadSeconds, opt.adLoadFail}, &error))
        return failed(error, 2);
    RuntimeOptions ro;
    ro.scenes = echoband::gameScenes();
    ro.dataDir = opt.dataDir;
    const echoband::GameFiles files = echoband::findGameFiles(
        echoband::programDir(), {buildAssetDir(), buildClipDir(), buildFont(), buildFontBold(),
                                 buildLocaleDir(), buildFirstRasterDir()});
    const std::string assetDir = opt.assetDir.empty() ? files.assetDir : opt.assetDir;
    ro.assetDir = assetDir;
    ro.clipDir = files.clipDir;
    ro.seed = opt.seed.value_or(0);
    // The first frame needs no clip: they are read after it (a sound asked for sooner waits for
    // its clip). The page fetches its clips after the first frame too, and names them here.
    ro.deferClips = true;
    if (const char* toCome = std::getenv("ECHOBAND_CLIPS_TO_COME")) {
        std::stringstream names(toCome);
        for (std::string name; std::getline(names, name, ',');)
            if (!name.empty()) ro.clipsToCome.push_back(name);
    }
    g->rt_ = std::make_unique<Runtime>(std::move(ro));
    Runtime& rt = *g->rt_;
    // Before any scene is built: the texts are looked up as the scene files are read.
    echoband::startLanguage(rt, files.localeDir, opt.lang);

    WindowOptions wo;
    wo.width = opt.width;
    wo.height = opt.height;
    wo.headless = opt.headless;
    wo.rasterCacheDir = RasterCache::defaultDir();
    wo.shippedRasterDir = files.rasterDir;
    wo.artDir = assetDir;
    wo.regularFont = files.regularFont;
    wo.boldFont = files.boldFont;
    // A desktop frame waiting for the display cannot hear a touch; its frame loop waits for
    // events instead, until the next frame is due. The browser paces the page's frames itself.
    wo.vsync = !platformCanQuit();
    // Every shipped file must load; the game does not start with a broken one. The check reads
    // only the game's files, so it runs while the window opens, which is most of the start.
    int startScene = 0;  // the menu, unless asked otherwise
    if (opt.scene == "1")
        startScene = 1;
    else if (opt.scene == "NoGame")
        startScene = 2;
    std::string brokenData;
    double checkMs = 0, aheadMs = 0;
    // Without a second thread (the browser) it would only lengthen the start.
    const bool rasteriseAhead = platformRunsAlongside() && !opt.noDraw &&
                                opt.instruments.empty() && !wo.rasterCacheDir.empty();
    std::vector<std::unique_ptr<SceneObject>> startObjects;  // built by the check, loaded later
    // Where the check cannot run beside the window (the browser), only the first scene's part of
    // it comes before the first frame; the other scenes are checked in the frames after it.
    const bool checkAfterFirstFrame = !platformRunsAlongside();
    auto checkData = [&] {
        const auto began = echoband::RunStats::Clock::now();
        try {
            SceneBuilder check(rt.assets());
            const auto& scenes = rt.sceneList();
            for (size_t i = 0; i < scenes.size(); ++i) {
                if (checkAfterFirstFrame && static_cast<int>(i) != startScene) {
                    g->uncheckedScenes_.push_back(i);
                    continue;
                }
                auto built = check.buildScene(scenes[i].file);
                if (static_cast<int>(i) == startScene) startObjects = std::move(built);
            }
        } catch (const std::exception& e) {
            brokenData = e.what();
        }
        const auto checked = echoband::RunStats::Clock::now();
        checkMs = std::chrono::duration<double, std::milli>(checked - began).count();
        if (!rasteriseAhead || !brokenData.empty()) return;
        // A first start finds no rasters on disk: the art its first frame is expected to show,
        // unless the game shipped it, is made now, beside the window opening, from a second copy
        // of the first scene laid out at the asked size. What the guess misses is made when
        // drawn, as before.
        try {
            const Vec2 px{static_cast<float>(opt.width), static_cast<float>(opt.height)};
            const RasterCache shipped = RasterCache::shipped(wo.shippedRasterDir, wo.artDir);
            echoband::withFirstFrameSprites(
                rt.assets(), rt.sceneList()[static_cast<size_t>(startScene)].file, px,
                [&](const std::vector<SpriteDraw>& sprites) {
                    SdlRenderBackend::rasteriseAhead(sprites, RasterCache(wo.rasterCacheDir),
                                                     &shipped);
                });
        } catch (const std::exception& e) {
            log(std::string("the first frame's art is made as it is drawn: ") + e.what());
        }
        aheadMs = std::chrono::duration<double, std::milli>(echoband::RunStats::Clock::now() -
                                                            checked)
                      .count();
    };
    auto openWindow = [&] {
        // Without drawing there is no window: nothing to show and no events but the script's.
        if (opt.noDraw)
            g->noDrawing_ = makeNullRenderBackend(
                {static_cast<float>(opt.width), static_cast<float>(opt.height)});
        else
            g->window_ = SdlWindow::open(wo, &error);
    };
    stats.startStep("game set up", stats.lap());
    runAlongside(checkData, openWindow);
    stats.startStep("window opened", stats.lap());
    stats.startStep(checkAfterFirstFrame ? "first scene's files checked, before"
                                         : "scene files checked, alongside",
                    checkMs);
    if (rasteriseAhead) stats.startStep("first frame's art made ahead, alongside", aheadMs);
    if (!opt.noDraw && !g->window_) return failed("cannot open the window: " + error, 1);
    if (!brokenData.empty()) return failed("broken game data: " + brokenData, 1);
    if (!opt.instruments.empty()) {
        const std::string unknown = unknownInstruments(startObjects, opt.instruments);
        if (!unknown.empty()) return failed("--instruments: " + unknown, 2);
    }
    RenderBackend& renderer = g->renderer();
    g->drawList_ = std::make_unique<DrawList>(renderer);
    // Full screen is remembered between runs, whether chosen with --fullscreen or with F11.
    g->fullScreen_ = rt.preferences().getInt(kFullScreenKey, 0) != 0;
    if (g->window_ && !opt.headless && (opt.fullScreen || g->fullScreen_))
        g->window_->setFullScreen(true);
    rt.setTextMeasurer(&renderer);
    rt.setScreenSize(renderer.pixelSize());

    std::unique_ptr<AudioDevice> sound;
    if (!opt.record.empty()) {
        sound = openRecordingAudioDevice(opt.record, 44100, &error);
        if (!sound) return failed("cannot record: " + error, 1);
    } else if (!opt.headless) {
        sound = makeDeferredAudioDevice([] {
            auto speakers = openSpeakerAudioDevice();
            if (!speakers) log("sound: no sound device; the game runs silent");
            return speakers;
        });
    }
    if (opt.stats) sound = g->stats_->timed(sound ? std::move(sound) : makeSilentAudioDevice());
    if (sound) rt.setAudioDevice(std::move(sound));

    echoband::applySoundPreference(rt);
    echoband::applyMotionPreference(rt.preferences(), platformPrefersReducedMotion());
    stats.startStep("sound opened", stats.lap());

    // Starting anywhere but the menu first creates the progress store, as the menu would.
    if (startScene != 0) {
        SceneObject& store = rt.createObject("Store");
        store.addComponent<Assets::Scripts::Utils::GlobalSaveLoad>();
    }
    if (opt.level) rt.preferences().setInt("LevelNumber", *opt.level);
    rt.loadBuiltSceneNow(startScene, std::move(startObjects));
    // Free play's row is built as its scene starts, so the first frame shows the instruments.
    if (!opt.instruments.empty())
        Assets::Scripts::MainMenu::GetterNonGame::OpenLoaded(rt, opt.instruments);
    rt.layout();
    stats.startStep("first scene made", stats.lap());

    g->fixedTime_ =
        opt.headless || opt.frames || !opt.script.empty() || !opt.record.empty() || opt.autoplay;
    if (g->window_ && !opt.headless) {
        g->paced_ = platformCanQuit();
        g->period_ = 1.0 / g->window_->refreshRate();
        RunningGame* self = g.get();
        g->window_->setArrivalHook(
            [self](bool down, Vec2 pixel, double age) { self->arrived(down, pixel, age); });
    }
    return g;
}

void RunningGame::arrived(bool down, Vec2 pixel, double age) {
    using Clock = echoband::RunStats::Clock;
    if (!down) {
        aheadOpen_ = false;
        return;
    }
    const Clock::time_point taken = Clock::now();
    const Clock::time_point at =
        taken - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(age));
    downTimes_.push_back(at);
    // A scripted or recorded run keeps the frames' own time; a held or paused game takes no press.
    Runtime& rt = *rt_;
    if (!aheadOpen_ || fixedTime_ || pause_.paused() || echoband::gameHeld() ||
        rt.audio().paused()) {
        aheadOpen_ = false;
        return;
    }
    if (opt_.stats) stats_->pointerDown(at);
    rt.input().arrive(rt.roots(), rt.screenSize(), pixel);
    if (opt_.stats) stats_->frameDone(/*countFrame=*/false);
    ++aheadDowns_;
    // On the monotonic clock, so that a tool sending the press can tell the way to the game from
    // the way after it (bench/tap_to_sound.py); written once the note has started.
    if (logLevel() == LogLevel::Debug) {
        char line[96];
        std::snprintf(line, sizeof line, "pointer-down sounded ahead of its frame, taken at %.6f s",
                      std::chrono::duration<double>(taken.time_since_epoch()).count());
        debug(line);
    }
}

bool RunningGame::frame() {
    const auto began = std::chrono::steady_clock::now();
    Runtime& rt = *rt_;
    RenderBackend& renderer = this->renderer();
    std::string error;
    // A tap starts here: the window turns SDL's mouse and touch events into RawInput, and the
    // frame's first pass (PointerInput::dispatch, input.cpp) finds what it hit.
    RawInput in = std::exchange(pending_, RawInput{});
    bool open = window_ ? window_->pollEvents(in) : true;
    // From here on what comes in is the next frame's.
    const int soundedAhead = std::exchange(aheadDowns_, 0);
    const auto downTimes = std::exchange(downTimes_, {});
    aheadOpen_ = true;
    // A browser tab is closed by its user; a quit that still gets asked for is not obeyed there.
    if (!open || (rt.quitRequested() && platformCanQuit())) return false;
    if (frame_ > 0 && !uncheckedScenes_.empty()) {
        const size_t scene = uncheckedScenes_.front();
        uncheckedScenes_.erase(uncheckedScenes_.begin());
        try {
            SceneBuilder(rt.assets()).buildScene(rt.sceneList()[scene].file);
        } catch (const std::exception& e) {
            // As at the start: the game does not go on with a broken shipped file.
            brokenData_ = e.what();
            std::cerr << "echoband: broken game data: " << brokenData_ << "\n";
            return false;
        }
    }
    float dt = kFixedFrame;
    if (!fixedTime_) {
        auto now = std::chrono::steady_clock::now();
        dt = std::clamp(std::chrono::duration<float>(now - last_).count(), 0.001f, 0.1f);
        last_ = now;
    }
    if (window_ && !opt_.headless && window_->fullScreen() != fullScreen_) {
        fullScreen_ = window_->fullScreen();
        rt.preferences().setInt(kFullScreenKey, fullScreen_ ? 1 : 0);
    }
    rt.setScreenSize(renderer.pixelSize());
    // The script keeps the loop's time, which runs on while a pause panel holds the game's.
    feedScript(rt, script_, nextScript_, scriptTime_ += dt, in);
    if (opt_.autoplay) bot_.plan(rt, in);
    if (std::exchange(backAsked_, false)) in.back = true;
    if (in.back) rt.guarded([&] { echoband::pressBack(rt); });
    for (const KeyPress& key : in.keys) rt.guarded([&] { echoband::pressKey(rt, key); });
    // Each press is timed from its event's own stamp (the window's come first, in order); one
    // that sounded ahead has been timed already.
    if (opt_.stats) {
        size_t downs = 0;
        for (const RawPointer& p : in.pointer)
            if (p.kind == RawPointer::Kind::Down) {
                const size_t i = downs++;
                if (i < static_cast<size_t>(soundedAhead)) continue;
                stats_->pointerDown(i < downTimes.size() ? downTimes[i]
                                                         : echoband::RunStats::Clock::now());
            }
    }
    // Headless runs have no one to look away; a window in the background or a hidden browser
    // tab holds the game, its clock and its sound.
    if (window_ && !opt_.headless) {
        pause_.set(AppPause::kFocusLost, !window_->focused());
        pause_.set(AppPause::kMinimised, window_->minimised());
    }
    pause_.set(AppPause::kHidden, hidden_);
    pause_.setHeld(echoband::gameHeld());
    if (!pause_.frame(rt, dt, in)) {
        last_ = std::chrono::steady_clock::now();  // the time away is not a frame
        // A minimised desktop window does not wait for the display; the browser paces itself
        // and cannot sleep.
        if (platformCanQuit()) SDL_Delay(20);
    }
    stats_->frameDone();
    listen();
    // Every frame: a panel that opens later may hold one too.
    if (!platformCanQuit()) rt.guarded([&] { hideQuitControls(rt); });
    if (frame_ == 0) stats_->lap();
    // A screenshot is of a frame drawn now: the window's back buffer holds nothing defined after
    // a present.
    const bool shotDue = opt_.screenshotEvery > 0 && (frame_ + 1) % opt_.screenshotEvery == 0;
    if (window_ && window_->takeExposed()) drawList_->invalidate();
    // A screenshot shows the final art, never a stand-in for a raster still being made.
    if (shotDue) renderer.finishPendingRasters();
    rt.render(*drawList_);
    const bool drawn = drawList_->drawIfChanged(frame_ == 0 || shotDue);
    const double drawnMs = frame_ == 0 ? stats_->lap() : 0;
    ++frame_;
    if (shotDue) {
        char name[64];
        std::snprintf(name, sizeof name, "/frame-%06ld.png", frame_);
        if (!renderer.saveScreenshot(opt_.screenshotDir + name, &error))
            log("screenshot: " + error);
    }
    if (drawn) {
        listen();
        renderer.present();
    }
    if (frame_ == 1) {
        stats_->startStep("first frame drawn", drawnMs);
        stats_->startStep("first frame presented", stats_->lap());
        stats_->firstFramePresented();
    }
    const bool more = !(opt_.frames && frame_ >= *opt_.frames);
    // Until the next frame is due, a touch is heard as it comes.
    if (paced_ && more) {
        const double spent =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        window_->waitEvents(pending_, period_ - spent);
    }
    return more;
}

int RunningGame::finish() {
    Runtime& rt = *rt_;
    RenderBackend& renderer = this->renderer();
    std::string error;
    int status = brokenData_.empty() ? 0 : 1;
    // A presented frame cannot be read back, so the final state is drawn once more for it.
    if (!opt_.screenshot.empty()) {
        renderer.finishPendingRasters();
        rt.render(renderer);
    }
    if (!opt_.screenshot.empty() && !renderer.saveScreenshot(opt_.screenshot, &error)) {
        std::cerr << "echoband: screenshot: " << error << "\n";
        status = 1;
    }
    if (!opt_.dumpUi.empty() && !echoband::writeUiDump(rt, opt_.dumpUi, &error)) {
        std::cerr << "echoband: --dump-ui: " << error << "\n";
        status = 1;
    }
    if (!rt.audio().finish(&error)) {
        std::cerr << "echoband: recording: " << error << "\n";
        status = 1;
    }
    if (opt_.stats) stats_->print(std::cout);
    return status;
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
    if (!opt.logLevel.empty()) {
        setLogLevel(*parseLogLevel(opt.logLevel));
    } else if (const char* env = std::getenv("ECHOBAND_LOG"); env && *env) {
        if (auto level = parseLogLevel(env))
            setLogLevel(*level);
        else
            log(std::string("ECHOBAND_LOG=") + env + " is not player or debug; logging for a player");
    }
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

    int status = 0;
    // Shared by the hooks: in the browser the game outlives main().
    std::shared_ptr<RunningGame> game = RunningGame::start(opt, &status);
    if (!game) return status;
    FrameLoop loop;
    loop.frame = [game] { return game->frame(); };
    loop.finish = [game] { return game->finish(); };
    loop.state = [game] { return game->state(); };
    loop.hidden = [game](bool hidden) { game->setHidden(hidden); };
    loop.scene = [game] { return game->scene(); };
    loop.paused = [] { return echoband::PausePanel::anyOpen(); };
    loop.back = [game] { game->back(); };
    return runFrameLoop(std::move(loop));
}
