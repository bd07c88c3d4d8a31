// The flute's radial pads in the real program: found through --dump-ui, tapped by a script.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "e2e_support.h"
#include "support/wav_analysis.h"

namespace {

using namespace e2e;

TEST(EndToEndWidgets, TheFlutesDialGrowsUnderATapAndItsSwitchChecksWithoutPlayingANote) {
    TempDir dir;
    // Level 5 is the flute; its demonstration is over after six seconds.
    const std::string common = "--no-draw --scene 1 --level 5 --seed 2 --data-dir " + dir.path;
    const std::string before = dir.path + "/before.json", after = dir.path + "/after.json";
    Outcome first = run(common + " --frames 380 --dump-ui " + before);
    ASSERT_EQ(first.status, 0) << first.output;
    auto dump = readUiDump(before);
    auto pad = findControl(dump, "RightDock/PentaPad");
    auto sw = findControl(dump, "PentaPad/Blib/Switch");
    ASSERT_TRUE(pad && sw) << dump.size() << " controls";
    EXPECT_THAT(pad->calls, ::testing::ElementsAre("RadialSetter.Enlarge"));
    EXPECT_THAT(sw->calls, ::testing::ElementsAre("RadialSetter.CheckCorrection"));

    // The switch fills the pad's left half; the dial sits in its right half.
    EXPECT_NEAR(sw->rect[0], pad->rect[0], 0.5);
    const float dialX = (sw->rect[0] + sw->rect[2] + pad->rect[0] + pad->rect[2]) / 2;
    const float midY = pad->rect[1] + pad->rect[3] / 2;
    const std::string script = dir.path + "/taps.script";
    std::ofstream(script) << "6.4 tap " << sw->centre() << "\n"
                          << "6.6 tap " << dialX << " " << midY << "\n";
    Outcome second = run(common + " --frames 600 --script " + script + " --dump-ui " + after +
                         " --record " + dir.path + "/taps.wav");
    ASSERT_EQ(second.status, 0) << second.output;
    auto grown = findControl(readUiDump(after), "RightDock/PentaPad");
    ASSERT_TRUE(grown);
    // Small at 0.7 of its size, large at its full 1420 x 710 in a dock of a quarter scale
    // (times the row's own scale); its top right corner moved toward the lower left by 80 dock
    // units each way.
    const float rowScale = grown->rect[2] / 355;
    EXPECT_GE(rowScale, 1);
    EXPECT_NEAR(pad->rect[2], 0.7 * 355 * rowScale, 0.5);
    EXPECT_NEAR(grown->rect[3], 177.5 * rowScale, 0.5);
    EXPECT_NEAR(grown->rect[0] + grown->rect[2], pad->rect[0] + pad->rect[2] - 20 * rowScale, 0.5);
    EXPECT_NEAR(grown->rect[1] + grown->rect[3], pad->rect[1] + pad->rect[3] - 20 * rowScale, 0.5);
    // The plate's press tint logs its line; the switch's tap reaches only the check.
    EXPECT_THAT(second.output, ::testing::HasSubstr("dvjhb"));
    EXPECT_THAT(second.output, ::testing::Not(::testing::HasSubstr("missing part")));
    // The demonstration sounded; after it, neither tap sounds anything.
    auto sound = test_support::readSound(dir.path + "/taps.wav");
    EXPECT_GT(test_support::peak(sound, 2.0, 2.0), 0.05);
    EXPECT_LT(test_support::peak(sound, 6.4, 3.5), 0.01);
}

}  // namespace
