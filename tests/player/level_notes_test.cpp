// The words around the level: the end title by rank and the first-time hint.
#include "player/level_notes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "game_stage.h"
#include "engine/storage/files.h"

namespace test {
namespace {

std::string textOf(const std::string& name) {
    SceneObject* o = findByName(name);
    return o ? o->component<Text>().text : "<none>";
}

TEST(RankTitle, TheEndTitleFollowsTheRank) {
    struct Case {
        float waitBeforePlaying;  // seconds after the demonstration
        int rank;
        const char* title;
    };
    // Level 1 has 2 notes: an allowance of 6 s.
    for (Case c : {Case{0, 3, "Perfect!"}, Case{2.5f, 2, "Well played!"},
                   Case{4.5f, 1, "Nicely done!"}, Case{8, 0, "You made it!"}}) {
        GameStage g(1);
        g.runDemonstration();
        g.runFor(c.waitBeforePlaying);
        g.playBack();
        ASSERT_TRUE(g.runUntil([&] { return g.won(); }, 5));
        g.frame();
        EXPECT_EQ(g.verse()._rank, c.rank) << c.title;
        EXPECT_EQ(textOf("Title"), c.title);
    }
}

TEST(FirstHint, LevelOneTellsWhatToDoUntilTheFirstWinThenNeverAgain) {
    std::string dir = platform::makeTempDir("echoband-hint");
    {
        GameStage g(2, dir);
        g.frame();
        EXPECT_EQ(findByName("Hint"), nullptr);  // only level 1
    }
    {
        GameStage g(1, dir);
        g.frame();
        EXPECT_EQ(textOf("Hint"), "");  // until the record has been read
        g.runFor(0.5f);
        EXPECT_EQ(textOf("Hint"), "Watch and listen…");
        g.runFor(2);
        EXPECT_EQ(textOf("Hint"), "Watch and listen…");
        g.runDemonstration();
        g.frame();
        EXPECT_EQ(textOf("Hint"), "Now play it back, note for note");
    }
    {
        // Leaving before a win keeps the hint for next time.
        GameStage g(1, dir);
        g.runFor(0.5f);
        ASSERT_NE(findByName("Hint"), nullptr);
        g.runDemonstration();
        g.playBack();
        ASSERT_TRUE(g.runUntil([&] { return g.won(); }, 5));
        g.frame();
        EXPECT_EQ(findByName("Hint"), nullptr);
        EXPECT_EQ(g.rt().preferences().getInt(echoband::FirstHint::kDoneKey), 1);
    }
    {
        GameStage g(1, dir);
        g.runFor(0.5f);
        EXPECT_EQ(findByName("Hint"), nullptr);
        // A record that holds a win from before the hint existed: no hint either.
        g.rt().preferences().deleteKey(echoband::FirstHint::kDoneKey);
    }
    {
        GameStage g(1, dir);
        g.runFor(0.5f);
        EXPECT_EQ(findByName("Hint"), nullptr);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace test
