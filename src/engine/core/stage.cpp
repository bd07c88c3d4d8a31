/*
 * Runs a Runtime in fixed steps and feeds it pointer input given in canvas units. Each pointer
 * action becomes a raw event in screen pixels, gathered in pending_ until the next step hands it
 * to the runtime. Loading a scene also lays it out, so canvas points can be worked out before the
 * first frame.
 */
#include "engine/core/stage.h"

#include <filesystem>
#include <stdexcept>

#include "engine/storage/files.h"
#include "engine/ui/input.h"
#include "engine/ui/ui.h"

namespace platform {

namespace fs = std::filesystem;

static const SceneObject* firstCanvas(Runtime& rt) {
    for (auto& r : rt.roots())
        if (r->alive() && r->tryComponent<Canvas>()) return r.get();
    return nullptr;
}

Vec2 canvasToWorld(Runtime& rt, Vec2 canvas) {
    const SceneObject* c = firstCanvas(rt);
    if (!c) return canvas;
    Rect r = c->localRect();
    // The rectangle's corner is the canvas origin: with r at (-960, -540), canvas (100, 50) is the
    // local point (-860, -490).
    return c->worldMatrix().apply({r.x + canvas.x, r.y + canvas.y});
}

Vec2 worldToCanvas(Runtime& rt, Vec2 world) {
    const SceneObject* c = firstCanvas(rt);
    if (!c) return world;
    Rect r = c->localRect();
    Vec2 l = c->worldMatrix().inverse().apply(world);
    return {l.x - r.x, l.y - r.y};
}

Stage::Stage(StageOptions o) : dt_(o.frameTime) {
    registerEngineComponents();
    dataDir_ = o.dataDir;
    if (dataDir_.empty()) {
        dataDir_ = makeTempDir("echoband-stage-");
        if (dataDir_.empty()) throw std::runtime_error("cannot create a temporary data directory");
        ownsDataDir_ = true;
    }
    RuntimeOptions ro;
    ro.assetDir = o.assetDir;
    ro.clipDir = o.clipDir;
    ro.dataDir = dataDir_;
    ro.seed = o.seed;
    ro.scenes = o.scenes;
    rt_ = std::make_unique<Runtime>(std::move(ro));
    rt_->setScreenSize(o.screen);
    // Stages stack: they must end in reverse order of creation, or latest_ would go back to one
    // already gone.
    previous_ = latest_;
    latest_ = this;
}

Stage::~Stage() {
    latest_ = previous_;
    // The runtime goes first, while its data directory still exists; the error code keeps a failed
    // removal from throwing out of the destructor.
    rt_.reset();
    if (ownsDataDir_) {
        std::error_code ec;
        fs::remove_all(dataDir_, ec);
    }
}

void Stage::loadJson(const Json& doc, const std::string& name) {
    rt_->loadSceneFromJson(doc, name);
    rt_->layout();
}

void Stage::loadScene(int buildIndex) {
    rt_->loadSceneNow(buildIndex);
    rt_->layout();
}

void Stage::step(int frames) {
    for (int i = 0; i < frames; ++i) {
        RawInput in;
        // The first frame takes everything queued and leaves pending_ empty, so an event is
        // delivered once however many frames run.
        std::swap(in, pending_);
        rt_->step(dt_, in);
    }
}

void Stage::runFor(float seconds) {
    // Rounds to the nearest whole frame: 0.03 s at 1/60 is 1.8 frames, so 2 run.
    int frames = static_cast<int>(seconds / dt_ + 0.5f);
    step(frames);
}

bool Stage::runUntil(const std::function<bool()>& pred, float maxSeconds) {
    int frames = static_cast<int>(maxSeconds / dt_ + 0.5f);
    for (int i = 0; i < frames; ++i) {
        step();
        if (pred()) return true;
    }
    return false;
}

Vec2 Stage::canvasToWorld(Vec2 canvas) const {
    return platform::canvasToWorld(*rt_, canvas);
}
Vec2 Stage::worldToCanvas(Vec2 world) const {
    return platform::worldToCanvas(*rt_, world);
}

Vec2 Stage::centreOf(const SceneObject& obj) const {
    Rect r = obj.localRect();
    return worldToCanvas(obj.localToWorld({r.x + r.w / 2, r.y + r.h / 2}));
}

void Stage::queue(RawPointer::Kind kind, Vec2 canvas, int pointer) {
    Vec2 w = canvasToWorld(canvas);
    // Raw pixels count y down from the top: on a screen 1080 high, world y 200 becomes 880.
    pending_.pointer.push_back({kind, {w.x, rt_->screenSize().y - w.y}, pointer});
}

void Stage::down(Vec2 c, int pointer) {
    queue(RawPointer::Kind::Down, c, pointer);
}
void Stage::arrive(Vec2 c, int pointer) {
    // Queued first, because the early call below reads the converted pixel from the back of
    // pending_.
    queue(RawPointer::Kind::Down, c, pointer);
    rt_->input().arrive(rt_->roots(), rt_->screenSize(), pending_.pointer.back().pixel, pointer);
}
void Stage::move(Vec2 c, int pointer) {
    queue(RawPointer::Kind::Move, c, pointer);
}
void Stage::up(Vec2 c, int pointer) {
    queue(RawPointer::Kind::Up, c, pointer);
}
void Stage::tap(Vec2 c, int pointer) {
    down(c, pointer);
    up(c, pointer);
}

}  // namespace platform
