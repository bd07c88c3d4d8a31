// The sound switch: a preference of its own that silences the device and changes nothing else.
#include <gtest/gtest.h>

#include <filesystem>

#include "game_stage.h"
#include "engine/storage/files.h"
#include "support/temp_dir.h"
#include "player/pause_panel.h"
#include "player/sound_preference.h"

namespace test {
namespace {

// Sprite of the switch in whichever scene is loaded; without a "Sound" object it returns a default
// sprite, so the caller's name check fails instead of a null pointer being followed.
Sprite iconSprite() {
    SceneObject* sound = findByName("Sound");
    return sound ? sound->child("Icon").component<Image>().sprite : Sprite{};
}

TEST(SoundSwitch, TapMutesTheDeviceKeepsTheOtherKeysAndSurvivesARestart) {
    // Declared outside the blocks so the directory outlives each run. Every block destroys its
    // stage before the next one opens the same data.
    TempDir dir{"echoband-sound"};
    {
        GameStage g(1, dir.path);
        g.frame();
        EXPECT_EQ(g.rt().audio().volume(), 1.f);
        EXPECT_EQ(iconSprite().name, "icon_sound");
        g.tap("Sound");
        EXPECT_EQ(g.rt().audio().volume(), 0.f);
        EXPECT_EQ(g.rt().preferences().getInt(echoband::kSoundMutedKey), 1);
        // Muting must leave the other preferences as they were.
        EXPECT_EQ(g.rt().preferences().getInt("LevelNumber"), 1);
        EXPECT_EQ(iconSprite().name, "icon_sound_off");
    }
    {
        // A new run on the same data directory: the level starts muted, and the switch says so.
        GameStage g(1, dir.path);
        g.frame();
        EXPECT_EQ(g.rt().audio().volume(), 0.f);
        EXPECT_EQ(iconSprite().name, "icon_sound_off");
        g.tap("Sound");
        EXPECT_EQ(g.rt().audio().volume(), 1.f);
    }
    {
        // A third run shows that unmuting is stored too, not just muting.
        GameStage g(1, dir.path);
        g.frame();
        EXPECT_EQ(g.rt().audio().volume(), 1.f);
    }
}

TEST(VolumeControl, StepsTheVolumeOnThePausePanelAndTheSwitchFollows) {
    TempDir dir{"echoband-sound"};
    {
        GameStage g(1, dir.path);
        g.frame();
        // Going back from the running level opens the pause panel, which holds the volume buttons
        // tapped below.
        ASSERT_TRUE(requireOneOf<echoband::PausePanel>().handleBack());
        g.frame();
        g.tap("Softer");
        g.tap("Softer");
        // Each tap takes off a fifth: 1 to 0.8 to 0.6. The preference holds the same volume as a
        // whole percentage, 60.
        EXPECT_FLOAT_EQ(g.rt().audio().volume(), 0.6f);
        EXPECT_EQ(g.rt().preferences().getInt(echoband::kSoundVolumeKey), 60);
        // Counts the bars drawn bright, judged by their red channel; five bars stand for the full
        // range, so 0.6 lights three.
        auto lit = [] {
            int n = 0;
            for (int k = 0; k < 5; ++k)
                if (findByName("Bar" + std::to_string(k))->component<Image>().color.r > 0.5f) ++n;
            return n;
        };
        EXPECT_EQ(lit(), 3);
        // Three taps bring 0.6 down to 0; the remaining two must leave it there rather than go
        // negative.
        for (int i = 0; i < 5; ++i) g.tap("Softer");  // stops at nothing
        EXPECT_EQ(g.rt().audio().volume(), 0.f);
        EXPECT_EQ(lit(), 0);
        g.tap("Resume");
        EXPECT_EQ(iconSprite().name, "icon_sound_off");  // nothing is heard
        g.tap("Sound");  // sound on again: at a volume that can be heard
        EXPECT_FLOAT_EQ(g.rt().audio().volume(), 0.6f);
        g.tap("Sound");  // muted; a louder step unmutes
        EXPECT_EQ(g.rt().audio().volume(), 0.f);
        ASSERT_TRUE(requireOneOf<echoband::PausePanel>().handleBack());
        g.frame();
        // The step counts from the 0.6 that was set before muting, not from the silent device's 0,
        // hence 0.8.
        g.tap("Louder");
        EXPECT_FLOAT_EQ(g.rt().audio().volume(), 0.8f);
        g.frame();
        EXPECT_EQ(iconSprite().name, "icon_sound");
    }
    // The stage above is gone by now, so the 0.8 can only come from what it stored in the
    // directory.
    GameStage g(1, dir.path);
    g.frame();
    EXPECT_FLOAT_EQ(g.rt().audio().volume(), 0.8f);
}

// Mutes in the menu (scene 0), then loads the level (scene 1) in the same runtime: both the device
// and the level's own icon must show the mute.
TEST(SoundSwitch, TheMenusSwitchAndTheLevelsAreTheSameSetting) {
    GameStage g(1);
    g.rt().loadScene(0);
    g.frames(3);
    ASSERT_EQ(g.rt().activeSceneIndex(), 0);
    g.tap("Sound");
    EXPECT_EQ(g.rt().audio().volume(), 0.f);
    EXPECT_EQ(iconSprite().name, "icon_sound_off");
    g.rt().loadScene(1);
    g.frames(3);
    ASSERT_EQ(g.rt().activeSceneIndex(), 1);
    EXPECT_EQ(g.rt().audio().volume(), 0.f);
    EXPECT_EQ(iconSprite().name, "icon_sound_off");
}

TEST(SoundSwitch, MutedTheLevelPlaysTheSameNotesAndWinsTheSame) {
    // The game asks for the same sounds at the same times whether or not the player hears them.
    auto play = [](bool muted) {
        GameStage g(2, "", 7);
        // Muted before the demonstration starts, so its notes are compared as well as those of the
        // player's turn. The two runs differ in nothing else.
        if (muted) g.tap("Sound");
        g.runDemonstration();
        g.playBack();
        // The lambda returns a value, which rules out the ASSERT macros; a failed win is recorded
        // and the run still returns its journal.
        EXPECT_TRUE(g.runUntil([&] { return g.won(); }, 5)) << muted;
        EXPECT_EQ(g.rt().audio().volume(), muted ? 0.f : 1.f);
        // The pair holds its own copies, so the journal and rank remain valid after the stage is
        // destroyed.
        return std::make_pair(g.journal(), g.verse()._rank);
    };
    auto [heard, heardRank] = play(false);
    auto [silent, silentRank] = play(true);
    EXPECT_EQ(heardRank, silentRank);
    // Equal lengths are required before the loop, which indexes both journals with one counter.
    ASSERT_EQ(heard.size(), silent.size());
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].clip, silent[i].clip) << i;
        EXPECT_DOUBLE_EQ(heard[i].time, silent[i].time) << i;
    }
}

}  // namespace
}  // namespace test
