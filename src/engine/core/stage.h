#pragma once
// A headless stage for tests and tools: a runtime with a fixed frame time, a fixed seed and a
// temporary persistent-data directory; steps frames and feeds pointer actions in canvas units.
#include <functional>
#include <string>

#include "engine/core/runtime.h"

namespace platform {

struct StageOptions {
    uint32_t seed = 1;
    float frameTime = 1.f / 60;
    Vec2 screen{1920, 1080};
    std::string dataDir;  // empty: a fresh temporary directory, removed with the stage
    std::vector<SceneEntry> scenes;
    std::string assetDir = buildAssetDir();
    std::string clipDir = buildClipDir();
};

class Stage {
public:
    explicit Stage(StageOptions options = {});
    ~Stage();

    Runtime& runtime() { return *rt_; }
    const std::string& dataDir() const { return dataDir_; }
    float frameTime() const { return dt_; }

    void loadJson(const Json& doc, const std::string& name = "test scene");
    void loadScene(int buildIndex);

    void step(int frames = 1);
    void runFor(float seconds);
    // Steps until pred holds (checked after each frame); false when maxSeconds pass first.
    bool runUntil(const std::function<bool()>& pred, float maxSeconds);

    // Pointer actions in canvas units (origin at the canvas's lower-left corner), delivered at the
    // start of the next frame; pointer picks the finger (0 .. kMaxPointers - 1).
    void down(Vec2 canvas, int pointer = 0);
    void move(Vec2 canvas, int pointer = 0);
    void up(Vec2 canvas, int pointer = 0);
    void tap(Vec2 canvas, int pointer = 0);  // down and up in the same frame
    // A pointer-down that arrives now, between frames, as the desktop's frame loop hears one:
    // its early part (a note's sound) runs at once, and it is delivered with the next frame.
    void arrive(Vec2 canvas, int pointer = 0);
    Vec2 canvasToWorld(Vec2 canvas) const;
    Vec2 worldToCanvas(Vec2 world) const;
    // The canvas point at the centre of an object's rectangle.
    Vec2 centreOf(const SceneObject& obj) const;

    // The stage made last that is still alive, or null: a test drives one stage at a time and
    // searches its scene through this (a component searches its own, Component::runtime).
    static Stage* latest() { return latest_; }

private:
    void queue(RawPointer::Kind kind, Vec2 canvas, int pointer);
    inline static Stage* latest_ = nullptr;
    Stage* previous_ = nullptr;
    std::unique_ptr<Runtime> rt_;
    std::string dataDir_;
    bool ownsDataDir_ = false;
    float dt_;
    RawInput pending_;
};

// Canvas units to world pixels through the first canvas root of the scene (identity without one).
Vec2 canvasToWorld(Runtime& rt, Vec2 canvas);
Vec2 worldToCanvas(Runtime& rt, Vec2 world);

}  // namespace platform
