// Every text the game draws stays readable (at least 9 pixels tall) at the smallest window the
// program accepts, in both directions, on every scene and panel.
#include <gtest/gtest.h>

#include "app/back_key.h"
#include "app/command_line.h"
#include "freeplay/getter_non_game.h"
#include "freeplay/instruments_getter.h"
#include "game_stage.h"
#include "menu/locked_level.h"
#include "progress/save_file.h"

namespace test {
namespace {

using Assets::Scripts::MainMenu::GetterNonGame;
using Assets::Scripts::MainMenu::InstrumentsGetter;

constexpr float kReadable = 9;

// Texts of active objects, whatever their group's opacity now: a hidden panel shows later.
void expectReadable(const SceneObject& o, const std::string& when) {
    if (!o.alive() || !o.activeSelf()) return;
    if (auto* t = o.tryComponent<Text>(); t && !t->text.empty()) {
        EXPECT_GE(t->pixelSize(), kReadable) << when << ": " << o.path() << " \"" << t->text << "\"";
    }
    for (auto& c : o.children()) expectReadable(*c, when);
}

void expectAllReadable(Runtime& rt, const std::string& when) {
    for (auto& r : rt.roots()) expectReadable(*r, when);
}

const Vec2 kSmallest[] = {
    {echoband::kSmallestWindowLong, echoband::kSmallestWindowShort},
    {echoband::kSmallestWindowShort, echoband::kSmallestWindowLong}};

TEST(Readable, TheMenuThePickerAndFreePlayAtTheSmallestWindow) {
    for (Vec2 screen : kSmallest) {
        // Every level won: the largest led total, and the most slots the picker builds.
        echoband::registerGameComponents();
        StageOptions o;
        o.scenes = echoband::gameScenes();
        o.screen = screen;
        Stage st(o);
        Assets::Scripts::Utils::PlayerProgress pp;
        for (int i = 0; i < 999; ++i) pp.LevelsStars.Add(3);
        std::string error;
        ASSERT_TRUE(writeSaveFile(st.dataDir() + "/sav.sav", pp, &error)) << error;
        st.loadScene(0);
        st.step(60);
        requireOneOf<Assets::Scripts::MainMenu::LockedNote>().Show("Win level 1000 first");
        expectAllReadable(st.runtime(), "menu at " + sizeName(screen));

        auto& picker = requireOneOf<InstrumentsGetter>();
        picker.Appear();
        picker.AddInstrument();
        picker.Right();
        picker.AddInstrument();
        st.step(90);
        expectAllReadable(st.runtime(), "picker at " + sizeName(screen));

        GetterNonGame::Open(st.runtime(), {0, 1, 2, 3, 4, 5, 6, 7});
        ASSERT_TRUE(st.runUntil([] { return findOneOf<GetterNonGame>() == nullptr; }, 2));
        st.step(2);
        expectAllReadable(st.runtime(), "free play of eight at " + sizeName(screen));
    }
}

TEST(Readable, TheLevelItsPauseAndItsEndAtTheSmallestWindow) {
    for (Vec2 screen : kSmallest) {
        for (int level : {1, 200}) {
            GameStage g(level, "", 1, screen);
            g.runDemonstration();
            expectAllReadable(g.rt(), "level " + std::to_string(level) + " at " + sizeName(screen));
        }
        GameStage g(1, "", 1, screen);
        g.runDemonstration();
        g.rt().guarded([&] { echoband::pressBack(g.rt()); });
        g.frames(30);
        expectAllReadable(g.rt(), "pause at " + sizeName(screen));
        g.rt().guarded([&] { echoband::pressBack(g.rt()); });
        g.frames(30);
        g.playBack();
        ASSERT_TRUE(g.runUntil([&] { return g.won(); }, 10));
        g.frames(60);
        expectAllReadable(g.rt(), "end of level 1 at " + sizeName(screen));
    }
}

// The smallest window is where the smallest text meets the line: a pixel less and it is below.
TEST(Readable, TheSmallestWindowIsTight) {
    GameStage g(200, "", 1,
                {echoband::kSmallestWindowLong - 1.f, float(echoband::kSmallestWindowShort)});
    g.frames(5);
    float least = 1e9;
    for (Text* t : findAllOf<Text>())
        if (t->object().activeInHierarchy() && !t->text.empty())
            least = std::min(least, t->pixelSize());
    EXPECT_LT(least, kReadable);
}

}  // namespace
}  // namespace test
