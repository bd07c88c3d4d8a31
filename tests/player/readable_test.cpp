#include <gtest/gtest.h>

#include <cstdio>

#include "game_stage.h"
#include "freeplay/getter_non_game.h"
#include "freeplay/instruments_getter.h"
#include "progress/save_file.h"

namespace test {
namespace {

void walk(const SceneObject& o, float& least) {
    if (!o.alive() || !o.activeSelf()) return;
    if (auto* t = o.tryComponent<Text>(); t && !t->text.empty()) {
        float px = t->fontSize * o.worldMatrix().scaleY();
        least = std::min(least, px);
        std::printf("%6.1f px  %s \"%s\"\n", px, o.path().c_str(), t->text.c_str());
    }
    for (auto& c : o.children()) walk(*c, least);
}

TEST(Measure, Texts) {
    for (int level : {1, 40, 200, 999}) {
        GameStage g(level, "", 1, {1920, 1080});
        g.frames(150);
        float least = 1e9;
        for (auto& r : g.rt().roots()) walk(*r, least);
        std::printf("least %f\n", least);
    }
}

TEST(Measure, Menu) {
    echoband::registerGameComponents();
    StageOptions o;
    o.scenes = echoband::gameScenes();
    o.screen = {1920, 1080};
    Stage st(o);
    Assets::Scripts::Utils::PlayerProgress pp;
    for (int i = 0; i < 1000; ++i) pp.LevelsStars.Add(3);
    std::string error;
    writeSaveFile(st.dataDir() + "/sav.sav", pp, &error);
    st.loadScene(0);
    st.step(60);
    auto& picker = requireOneOf<Assets::Scripts::MainMenu::InstrumentsGetter>();
    picker.Appear();
    picker.AddInstrument();
    picker.Right();
    picker.AddInstrument();
    st.step(90);
    float least = 1e9;
    for (auto& r : st.runtime().roots()) walk(*r, least);
    std::printf("least %f\n", least);
    Assets::Scripts::MainMenu::GetterNonGame::Open({0, 1, 2, 3});
    st.step(10);
    for (auto& r : st.runtime().roots()) walk(*r, least);
    std::printf("least %f\n", least);
}

}  // namespace
}  // namespace test
