#pragma once
// A test component that writes its hooks into a shared journal and carries one field of each kind.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "support/stage_lookups.h"
#include "engine/ui/ui.h"

namespace test {

using namespace platform;

std::vector<std::string>& journal();

enum class Flavour { Sweet, Sour, Bitter };

class Probe : public Component {
public:
    int number = 0;
    float amount = 0;
    std::string label;
    Flavour flavour = Flavour::Sweet;
    Color tint;
    Vec2 where;
    Ref<SceneObject> other;
    Ref<Probe> peer;
    std::vector<Ref<SceneObject>> list;
    Sprite sprite;

    std::string id() const { return label.empty() ? object().name() : label; }
    void onCreate() override { journal().push_back("create " + id()); }
    void onStart() override { journal().push_back("start " + id()); }
    void onFrame() override { journal().push_back("frame " + id()); }
    void afterFrame() override { journal().push_back("after " + id()); }
    void onDestroy() override { journal().push_back("destroy " + id()); }
    void Ping() { journal().push_back("ping " + id()); }
    void Count(int n) { journal().push_back("count " + id() + " " + std::to_string(n)); }
};

void registerProbe();

// A stage with the engine's components and the probe registered, and the journal cleared.
struct StageTest {
    StageTest() {
        registerEngineComponents();
        registerProbe();
        journal().clear();
    }
};

}  // namespace test
