// End-to-end run with the stand-in ad network: the banner on the menu, then an interstitial
// between two levels, which the autoplay bot closes through its control.
#include <SDL.h>
#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "e2e_support.h"

namespace {

using ::testing::ElementsAre;

// The runs draw into a small window, which is quicker; the canvas stays 1920 x 1080 units.
constexpr int kWidth = 640, kHeight = 360;
// Must agree with kWidth and kHeight, which canvasPixel uses to scale. The leading space lets it
// be appended straight to other options.
const std::string kSize = " --size 640x360";

// A pixel of a screenshot at a point in canvas units (0..255 channels).
std::array<int, 3> canvasPixel(const std::string& png, float cx, float cy) {
    // An image that can't be read gives -1 in each channel, which is too far from both expected ad
    // colours to match.
    SDL_Surface* s = IMG_Load(png.c_str());
    if (!s) return {-1, -1, -1};
    // Converted so that the bytes of a pixel are red, green, blue and alpha in that order,
    // whatever format the file had.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    // Canvas y counts from the bottom and image rows from the top. The point (200, 40) becomes x =
    // 200 * 640 / 1920 = 66 and y = 360 - 13.3, cut to row 346.
    int x = static_cast<int>(cx * kWidth / 1920),
        y = static_cast<int>(kHeight - cy * kHeight / 1080);
    // Rows are pitch bytes apart, which can be more than four times the width.
    auto* px = static_cast<uint8_t*>(rgb->pixels) + y * rgb->pitch + x * 4;
    std::array<int, 3> c{px[0], px[1], px[2]};
    SDL_FreeSurface(rgb);
    return c;
}

bool near(std::array<int, 3> c, std::array<int, 3> want) {
    // Each channel may differ by up to 12, which leaves room for small rendering differences but
    // keeps the two ad colours apart.
    for (int i = 0; i < 3; ++i)
        if (std::abs(c[i] - want[i]) > 12) return false;
    return true;
}

// The ad lines and the bot's level starts, in the order they were logged.
std::vector<std::string> adStory(const std::string& output) {
    // Picks the few lines that tell the ads' story out of the whole output, so a test can compare
    // them as an exact list.
    std::vector<std::string> out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        bool ad = line.rfind("ads:", 0) == 0 || line.rfind("handler ", 0) == 0 ||
                  line == "Getting Banner" || line == "Removing Banner" ||
                  line == "Loading Inter" || line == "GettingInter";
        bool level = line.rfind("autoplay: level ", 0) == 0 && line.find(" starts") != line.npos;
        // The time is cut off, as it isn't part of the story: "autoplay: level 1 starts at 2.5"
        // becomes "autoplay: level 1 starts".
        if (level) line = line.substr(0, line.find(" at "));
        if (ad || level) out.push_back(line);
    }
    return out;
}

const std::array<int, 3> kBannerBlue{41, 115, 209}, kInterNavy{18, 26, 51};

TEST(AdsEndToEnd, TheMenuShowsTheStandInBannerAtTheBottomCentre) {
    e2e::TempDir dir;
    std::string png = dir.path + "/menu.png", ui = dir.path + "/ui.json";
    auto r = e2e::run("--headless --ads stand-in --ad-load 0.5 --frames 60" + kSize +
                      " --data-dir " + dir.path + " --screenshot " + png + " --dump-ui " + ui);
    ASSERT_EQ(r.status, 0) << r.output;
    auto banner = e2e::findControl(e2e::readUiDump(ui), "StandInAds/defaultBanner/Label");
    ASSERT_TRUE(banner) << "no banner in the dump";
    // The rect holds x, y, width and height in canvas units, so this is the label's centre against
    // the middle of 1920.
    EXPECT_NEAR(banner->rect[0] + banner->rect[2] / 2, 960, 1);
    EXPECT_NEAR(banner->rect[1], 0, 1);
    EXPECT_TRUE(near(canvasPixel(png, 200, 40), kBannerBlue)) << "the banner is drawn";
    EXPECT_TRUE(near(canvasPixel(png, 1720, 40), kBannerBlue));
    EXPECT_FALSE(near(canvasPixel(png, 200, 300), kBannerBlue)) << "and only at the bottom";
    EXPECT_THAT(adStory(r.output),
                ElementsAre("ads: stand-in network; loads take 0.5 s", "Getting Banner",
                            "handler onAdmobBannerEvent---onAdLoaded   stand-in banner "
                            "defaultBanner (unit echoband-banner)"));
}

TEST(AdsEndToEnd, TheBannerCoversNoControlOfTheMenuThePickerItsPopupOrTheQuestions) {
    // A real smart banner is up to 110 canvas units tall on a landscape phone.
    constexpr float kBannerRoom = 110;
    e2e::TempDir dir;
    std::string ui1 = dir.path + "/ui1.json", ui2 = dir.path + "/ui2.json",
                script = dir.path + "/picker.txt";
    const std::string common =
        "--headless --ads stand-in --ad-load 0.5" + kSize + " --data-dir " + dir.path;
    // The first run only finds out where the two controls are; their centres then become the taps
    // of the second run's script.
    ASSERT_EQ(e2e::run(common + " --frames 60 --dump-ui " + ui1).status, 0);
    auto first = e2e::readUiDump(ui1);
    auto freePlay = e2e::findControl(first, "MenuDialogs.OpenPicker");
    auto open = e2e::findControl(first, "InstrumentsGetter.OpenNonGame");
    ASSERT_TRUE(freePlay && open);
    // The picker opened, and Play with an empty band brings up the message popup.
    std::ofstream(script) << "1.0 tap " << freePlay->centre() << "\n2.0 tap " << open->centre()
                          << "\n";
    auto r = e2e::run(common + " --frames 180 --script " + script + " --dump-ui " + ui2);
    ASSERT_EQ(r.status, 0) << r.output;
    auto dump = e2e::readUiDump(ui2);
    auto banner = e2e::findControl(dump, "StandInAds/defaultBanner/Label");
    ASSERT_TRUE(banner);
    // The drawn banner has to fit in the reserved strip as well, or the check of the controls
    // against that strip would say too little.
    EXPECT_LE(banner->rect[1] + banner->rect[3], kBannerRoom);
    ASSERT_TRUE(e2e::findControl(dump, "Box/Ok")) << "the popup is up";
    int controls = 0;
    for (const auto& c : dump) {
        // Leaves out the ads' own controls and entries that are neither interactable nor tied to a
        // call, since covering those blocks no one.
        if (c.path.rfind("StandInAds", 0) == 0 || (!c.interactable && c.calls.empty())) continue;
        ++controls;
        EXPECT_GE(c.rect[1], kBannerRoom) << c.path;
    }
    // Shows that the dump really held all those screens; with few controls the loop would prove
    // little.
    EXPECT_GT(controls, 25) << "the menu's, the picker's, the popup's and the questions' controls";
}

TEST(AdsEndToEnd, AnInterstitialComesBetweenTwoLevelsAndTheBotClosesItAndGoesOn) {
    e2e::TempDir dir;
    const std::string common = "--headless --ads stand-in --ad-load 0.5 --autoplay --seed 7" +
                               kSize + " --data-dir " + dir.path;
    // First run: the bot wins level 1, the interstitial comes up over the end panel, and the run
    // ends while the bot is still looking at it.
    std::string ui1 = dir.path + "/ui1.json", inter = dir.path + "/inter.png";
    auto first = e2e::run(common + " --frames 420 --screenshot " + inter + " --dump-ui " + ui1);
    ASSERT_EQ(first.status, 0) << first.output;
    auto close = e2e::findControl(e2e::readUiDump(ui1), "StandInAds/Interstitial/Close");
    ASSERT_TRUE(close) << first.output;
    EXPECT_TRUE(close->interactable);
    // One point near the top and one at the lower left, to show that the ad covers more than its
    // middle.
    EXPECT_TRUE(near(canvasPixel(inter, 960, 200), kInterNavy)) << "the ad covers the level";
    EXPECT_TRUE(near(canvasPixel(inter, 100, 1000), kInterNavy));

    // Second run, longer: the bot taps the close control, then Next, and level 2 starts.
    e2e::TempDir data2;
    std::string ui2 = dir.path + "/ui2.json", after = dir.path + "/after.png";
    // The second run has a data folder of its own, so it begins at level 1 again and not with the
    // first run's progress. The seed is the same; only the number of frames is larger.
    auto second = e2e::run("--headless --ads stand-in --ad-load 0.5 --autoplay --seed 7" + kSize +
                           " --data-dir " + data2.path + " --frames 840 --screenshot " + after +
                           " --dump-ui " + ui2);
    ASSERT_EQ(second.status, 0) << second.output;
    auto level = e2e::findControl(e2e::readUiDump(ui2), "Canvas/LevelText");
    ASSERT_TRUE(level) << second.output;
    EXPECT_EQ(level->text, "Level 2");
    // The ad must be gone from the controls and, by the next check, from the picture too.
    EXPECT_FALSE(e2e::findControl(e2e::readUiDump(ui2), "StandInAds/Interstitial/Close"));
    EXPECT_FALSE(near(canvasPixel(after, 960, 200), kInterNavy));
    // The interstitial opens as soon as it has loaded, while the end panel is up, so GettingInter,
    // which comes with Next, follows the close. Each level start is followed by a banner removal,
    // whether or not a banner is up.
    EXPECT_THAT(
        adStory(second.output),
        ElementsAre("ads: stand-in network; loads take 0.5 s", "Getting Banner",
                    "handler onAdmobBannerEvent---onAdLoaded   stand-in banner defaultBanner "
                    "(unit echoband-banner)",
                    "autoplay: level 1 starts", "Removing Banner", "Loading Inter",
                    "handler onAdmobEvent---onAdLoaded   stand-in interstitial (unit "
                    "echoband-interstitial)",
                    "handler onAdmobEvent---onAdOpened   stand-in interstitial shown",
                    "handler onAdmobEvent---onAdClosed   stand-in interstitial closed",
                    "GettingInter", "autoplay: level 2 starts", "Removing Banner"));
    EXPECT_NE(second.output.find("autoplay: closes the interstitial at "), std::string::npos);
}

TEST(AdsEndToEnd, WithoutAnAdNetworkTheMenuSaysSoOnceAndShowsNoAd) {
    e2e::TempDir dir;
    std::string ui = dir.path + "/ui.json";
    // No --ads option is given, so the platform's own choice applies. The menu still asks for its
    // banner, which leaves "Getting Banner" in the story with no handler line after it.
    auto r = e2e::run("--headless --frames 90 --data-dir " + dir.path + " --dump-ui " + ui);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(
        adStory(r.output),
        ElementsAre("ads: this platform has no ad network, so no ads are shown", "Getting Banner"));
    for (const auto& c : e2e::readUiDump(ui))
        EXPECT_EQ(c.path.rfind("StandInAds", 0), std::string::npos);
}

TEST(AdsEndToEnd, AWrongAdOptionGetsAClearMessageAndStatusTwo) {
    // The four ways to get it wrong: an unknown network, a missing value, a load time that isn't a
    // number and one below zero.
    for (const char* args : {"--ads fake", "--ads", "--ad-load soon", "--ad-load -1"}) {
        auto r = e2e::run(std::string("--headless --frames 1 ") + args);
        EXPECT_EQ(r.status, 2) << args;
        // "--ad" begins both option names, so this asks that the message mention one of them
        // without fixing its wording.
        EXPECT_NE(r.output.find("--ad"), std::string::npos) << args << ": " << r.output;
    }
}

}  // namespace
