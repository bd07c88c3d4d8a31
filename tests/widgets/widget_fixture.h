#pragma once
// A headless stage on a one-canvas scene written in the test, with the widgets' test templates.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/game.h"
#include "engine/ui/ui.h"
#include "support/stage_lookups.h"
#include "support/test_paths.h"

namespace test {

using namespace platform;

class WidgetStage {
public:
    // A stage of the given screen size whose canvas holds the given children (a JSON array).
    explicit WidgetStage(const std::string& children, Vec2 screen = {1920, 1080},
                         float frameTime = 1.f / 60) {
        echoband::registerGameComponents();
        StageOptions o;
        o.assetDir = testDataDir();
        o.screen = screen;
        o.frameTime = frameTime;
        stage_ = std::make_unique<Stage>(o);
        stage_->loadJson(
            Json::parse(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
            "children": )" +
                        children + "}]}"));
    }
    Stage& stage() { return *stage_; }
    SceneObject& named(const std::string& name) {
        SceneObject* o = findByName(name);
        if (!o) throw MissingPart("no object " + name);
        return *o;
    }

private:
    std::unique_ptr<Stage> stage_;
};

}  // namespace test

namespace test {

// The rectangle an object covers on the canvas, in canvas units (rotation of 0 or 180 degrees).
inline Rect canvasRect(Stage& stage, const SceneObject& o) {
    Vec2 c[4];
    o.worldCorners(c);
    Vec2 a = stage.worldToCanvas(c[0]), b = stage.worldToCanvas(c[2]);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

}  // namespace test
