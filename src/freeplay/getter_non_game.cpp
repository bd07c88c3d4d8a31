#include "freeplay/getter_non_game.h"

#include "freeplay/non_game_level_builder.h"

namespace Assets::Scripts::MainMenu {

using namespace platform;
using InGameMechanics::NonGameLevelBuilder;

void GetterNonGame::Init() {
    runtime().keepAlive(object());
    startSequence(BuildNonGame());
}

GetterNonGame& GetterNonGame::Open(Runtime& rt, const std::vector<int>& ids) {
    SceneObject& holder = rt.createObject("Non Game");
    GetterNonGame& loader = holder.addComponent<GetterNonGame>();
    loader.Instruments = ids;
    loader.Init();
    return loader;
}

GetterNonGame& GetterNonGame::OpenLoaded(Runtime& rt, const std::vector<int>& ids) {
    SceneObject& holder = rt.createObject("Non Game");
    GetterNonGame& loader = holder.addComponent<GetterNonGame>();
    loader.Instruments = ids;
    loader._sceneLoaded = true;
    return loader;
}

void GetterNonGame::onStart() {
    if (_sceneLoaded) Build();
}

Sequence GetterNonGame::BuildNonGame() {
    std::shared_ptr<AsyncLoad> load = runtime().loadSceneAsync("NoGame");
    // Checked before each wait, so the build runs in the frame after the check that saw it done.
    // The sequence dies with the loader, so `this` is valid whenever it resumes.
    for (;;) {
        const bool done = load->isDone();
        co_await nextFrame();
        if (done) break;
    }
    Build();
}

void GetterNonGame::Build() {
    // Gone at the end of this frame whatever the build finds, so a failed build leaves no loader
    // behind to block the next one.
    runtime().destroy(object());
    NonGameLevelBuilder& builder = requireOneOf<NonGameLevelBuilder>();
    builder.InstrumentsWanted = Instruments;
    builder.Initialize();
}

}  // namespace Assets::Scripts::MainMenu
