// The road from the first frame of the real program: the menu opens a level, the level is won,
// its Menu control comes back to the menu on the stored page, and the next level is open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>

#include "e2e/e2e_support.h"

namespace {

using e2e::Control;

std::vector<std::string> pageLabels(const std::vector<Control>& dump) {
    std::vector<std::string> v;
    for (const Control& c : dump)
        if (c.path.find("Levels/Page/Level ") != std::string::npos && c.path.size() > 6 &&
            c.path.compare(c.path.size() - 6, 6, "/Label") == 0)
            v.push_back(c.text);
    return v;
}

bool hasText(const std::vector<Control>& dump, const std::string& text) {
    for (const Control& c : dump)
        if (c.text == text) return true;
    return false;
}

int framesUntil(double seconds) {
    return static_cast<int>(std::ceil(seconds * 60));
}

void writeScript(const std::string& file, const std::vector<std::pair<double, Control>>& taps) {
    std::ofstream f(file);
    for (auto& [t, c] : taps) f << t << " tap " << c.centre() << "\n";
}

TEST(MenuEndToEnd, ALevelTappedOnTheMenuIsWonAndTheMenuComesBackWithTheNextLevelOpen) {
    e2e::TempDir dir;
    const std::string common = "--no-draw --seed 5 --data-dir " + dir.path;

    // The menu of a new save, once its entrance has played.
    std::string dump = dir.path + "/menu.json";
    e2e::Outcome r = e2e::run(common + " --frames 60 --dump-ui " + dump);
    ASSERT_EQ(r.status, 0) << r.output;
    auto menu = e2e::readUiDump(dump);
    auto level1 = e2e::findControl(menu, "Levels/Page/Level 1");
    auto level2 = e2e::findControl(menu, "Levels/Page/Level 2");
    auto level3 = e2e::findControl(menu, "Levels/Page/Level 3");
    ASSERT_TRUE(level1 && level2 && level3) << r.output;
    EXPECT_EQ(pageLabels(menu).size(), 16u);
    ASSERT_TRUE(e2e::findControl(menu, "LevelsLeds"));
    EXPECT_EQ(e2e::findControl(menu, "LevelsLeds")->text, "0");

    // The script taps level 1 before the bot would tap Play; the bot wins the level and would
    // then go on to level 2: that start tells when the end panel is up.
    const std::string script = dir.path + "/road.script";
    writeScript(script, {{0.75, *level1}});
    std::string data2 = dir.path + "/first";
    std::filesystem::create_directories(data2);
    r = e2e::run("--no-draw --seed 5 --autoplay --frames 900 --script " + script + " --data-dir " +
                 data2);
    ASSERT_EQ(r.status, 0) << r.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.output, m, std::regex("level 1 starts at ([0-9.]+) s")))
        << r.output;
    EXPECT_LT(std::stod(m[1]), 0.8) << "the script's tap, not the bot's Play, opened level 1";
    ASSERT_TRUE(std::regex_search(r.output, m, std::regex("level 2 starts at ([0-9.]+) s")))
        << r.output;
    const double menuAt = std::stod(m[1]) - 1.2;  // the end panel is up, the bot still waits

    dump = dir.path + "/won.json";
    r = e2e::run(common + " --autoplay --frames " + std::to_string(framesUntil(menuAt)) +
                 " --script " + script + " --dump-ui " + dump);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, ::testing::HasSubstr("won level 1"));
    // The end panel's own Menu control (the level's corner one lies under the panel now).
    auto toMenu = e2e::findControl(e2e::readUiDump(dump), "End/Buttons/Menu");
    ASSERT_TRUE(toMenu && toMenu->interactable) << "no Menu control on the end panel";
    EXPECT_THAT(toMenu->calls, ::testing::Contains("LevelBuilder.MainMenu"));

    // The same road, now tapping Menu; the dump is taken before the bot would tap Play again.
    writeScript(script, {{0.75, *level1}, {menuAt, *toMenu}});
    dump = dir.path + "/back.json";
    std::string data3 = dir.path + "/road";
    std::filesystem::create_directories(data3);
    r = e2e::run("--no-draw --seed 5 --autoplay --script " + script + " --data-dir " + data3 +
                 " --frames " + std::to_string(framesUntil(menuAt + 0.45)) + " --dump-ui " + dump);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, ::testing::Not(::testing::HasSubstr("level 2 starts")));
    auto back = e2e::readUiDump(dump);
    std::vector<std::string> firstPage;
    for (int i = 1; i <= 16; ++i) firstPage.push_back(std::to_string(i));
    EXPECT_EQ(pageLabels(back), firstPage) << "the stored page of level 2 is page 0";
    ASSERT_TRUE(e2e::findControl(back, "LevelsLeds"));
    const std::string total = e2e::findControl(back, "LevelsLeds")->text;
    EXPECT_NE(total, "0") << "the bot wins with time to spare";

    // Level 3 is still locked; level 2 is open and starts.
    writeScript(script, {{0.8, *level3}, {1.0, *level2}});
    dump = dir.path + "/level2.json";
    r = e2e::run("--no-draw --seed 5 --script " + script + " --data-dir " + data3 +
                 " --frames 75 --dump-ui " + dump);
    ASSERT_EQ(r.status, 0) << r.output;
    auto level = e2e::readUiDump(dump);
    EXPECT_TRUE(hasText(level, "Level 2")) << "the level scene did not open at level 2";
    EXPECT_FALSE(hasText(level, "Level 3"));
}

}  // namespace
