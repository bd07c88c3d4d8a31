/*
 * Writes small free-play scenes as JSON and runs them, or the game's own scenes, on a stage that
 * is replaced for each case. A scene's pads become templates that the builder refers to by id. A
 * test calls fresh() first, then loads a scene, then calls build(), which needs the builder in
 * that scene.
 */
#include "freeplay_fixture.h"

#include "engine/ui/ui.h"

namespace test {

// Buttons are named B0, B1 and so on in the order of buttonXs, which need not run from left to
// right.
Json padJson(const std::string& name, float width, const std::vector<float>& buttonXs) {
    Json pad = {{"name", name},
                {"rect", {{"size", {width, 300}}}},
                {"components",
                 {{{"type", "Image"}},
                  {{"type", "GroupFade"}, {"alpha", 0}, {"interactable", false}},
                  {{"type", "PlayNoteNonGame"}, {"Clip", "piano"}}}},
                {"children", Json::array()}};
    for (size_t i = 0; i < buttonXs.size(); ++i)
        pad["children"].push_back({{"name", "B" + std::to_string(i)},
                                   {"rect", {{"pos", {buttonXs[i], 0}}, {"size", {40, 100}}}},
                                   {"components", {{{"type", "Image"}}, {{"type", "Button"}}}}});
    return pad;
}

Json freePlayScene(float canvasWidth, const std::vector<Json>& pads, const std::string& first,
                   const std::string& second) {
    // The templates hang under an inactive parent, so they are not active in the scene themselves.
    Json templates = {{"name", "Templates"}, {"active", false}, {"children", Json::array()}};
    Json prefabs = Json::array();
    for (size_t i = 0; i < pads.size(); ++i) {
        // Works on a copy, since the id is added here and the caller's pads stay as they were.
        Json p = pads[i];
        p["id"] = "t" + std::to_string(i);
        templates["children"].push_back(p);
        prefabs.push_back({{"object", "t" + std::to_string(i)}});
    }
    auto row = [](const std::string& name) {
        return Json{
            {"name", name},
            {"tag", "Contenter"},
            {"rect", {{"stretch", true}, {"size", {0, 0}}}},
            {"components",
             {{{"type", "LayoutGroup"}, {"spacing", 10}, {"childAlignment", "MiddleCenter"}}}}};
    };
    // The reference height keeps a 16:9 shape: a canvasWidth of 1920 gives 1080.
    Json canvas = {
        {"name", "Canvas"},
        {"components",
         {{{"type", "Canvas"}, {"referenceResolution", {canvasWidth, canvasWidth * 0.5625f}}}}},
        {"children",
         {row(first),
          row(second),
          {{"name", "SoundCtrl"},
           {"tag", "SoundCtrl"},
           {"components", {{{"type", "AudioPlayer"}}}}},
          {{"name", "Builder"},
           {"components", {{{"type", "NonGameLevelBuilder"}, {"Prefabs", prefabs}}}}}}}};
    return {{"objects", {templates, canvas}}};
}

FreePlayFixture::FreePlayFixture() {
    echoband::registerGameComponents();
    previous_ = setLogSink([this](std::string_view line) { logLines.emplace_back(line); });
}

// The stage goes first, while the sink that captures this fixture is still in place and logLines
// still exists.
FreePlayFixture::~FreePlayFixture() {
    stage_.reset();
    setLogSink(previous_);
}

Stage& FreePlayFixture::fresh(Vec2 screen) {
    // Ends the old stage before the new one is made; assigning alone would build the second while
    // the first still lived. Clearing the log afterwards also drops lines written during that
    // teardown.
    stage_.reset();
    logLines.clear();
    StageOptions o;
    o.scenes = echoband::gameScenes();
    o.screen = screen;
    stage_ = std::make_unique<Stage>(o);
    journal_ = installSoundJournal(stage_->runtime());
    return *stage_;
}

void FreePlayFixture::build(const std::vector<int>& ids) {
    NonGameLevelBuilder& b = builder();
    b.InstrumentsWanted = ids;
    b.Initialize();
    stage_->step();
}

}  // namespace test
