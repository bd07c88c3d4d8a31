/*
 * Puts the level scene on a stage and drives it for the level tests. A test calls start first,
 * since the other methods work on the stage it makes; restart, runDemonstration and playPhrase
 * then advance that stage's frames.
 */
#include "level_fixture.h"

#include "engine/ui/input.h"
#include "support/test_paths.h"

namespace test {

LevelFixture::LevelFixture() {
    echoband::registerGameComponents();
}

void LevelFixture::start(int level, Vec2 screen, const std::string& dataDir) {
    // Ends the old stage first; assigning alone would build the new one while the old still lived.
    stage_.reset();
    StageOptions o;
    o.assetDir = testDataDir();
    o.clipDir = std::string(testDataDir()) + "/sounds";
    o.scenes = {{"Menu", "scenes/menu.json"}, {"Level", "scenes/level.json"}};
    o.screen = screen;
    o.dataDir = dataDir;
    stage_ = std::make_unique<Stage>(o);
    // Installed before the scene loads, so sounds from its very start are recorded too.
    journal_ = installSoundJournal(stage_->runtime());
    preferences().setInt("LevelNumber", level);
    stage_->loadScene(1);
}

void LevelFixture::restart(int level) {
    preferences().setInt("LevelNumber", level);
    stage_->runtime().loadScene(1);
    stage_->step();
}

std::vector<std::string> LevelFixture::padNames() {
    std::vector<std::string> names;
    for (PlayNote* p : pads()) names.push_back(p->object().name());
    return names;
}

std::string LevelFixture::rowName() {
    return pads().at(0)->object().parent()->name();
}

void LevelFixture::runDemonstration() {
    stage_->runUntil([&] { return timeRank().runningDrains() > 0; }, 120);
}

void LevelFixture::press(PlayNote& pad, int note) {
    // Goes straight to the button without a hit test, so a covered key still receives it.
    PointerInput::sendPointerDown(pad.Buttons.at(static_cast<size_t>(note))->object());
}

void LevelFixture::playPhrase(PlayNote& pad) {
    for (int n : *pad.Presses) {
        press(pad, n);
        stage_->step(12);
    }
}

}  // namespace test
