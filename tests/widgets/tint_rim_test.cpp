/*
 * Drives the press tint and the rim light animation on a headless stage and checks what they leave
 * in the scene. Each test describes its scene as JSON, sends presses either through the stage or
 * straight to an object with PointerInput, then reads image colours, log lines, child order or the
 * animation's phase. Input given to the stage needs a step before its result is read, while
 * PointerInput calls are checked at once. The tint tests share a fixture that captures the log;
 * each rim test builds its own stage from one scene helper.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/input.h"
#include "engine/ui/layout.h"
#include "engine/core/log.h"
#include "widget_fixture.h"
#include "widgets/my_button.h"
#include "widgets/rim_animation.h"

namespace test {
namespace {

using Assets::Scripts::Utils::MyButton;
using Assets::Scripts::Utils::RimAnimation;

void expectColour(Color got, Color want) {
    EXPECT_NEAR(got.r, want.r, 1e-5);
    EXPECT_NEAR(got.g, want.g, 1e-5);
    EXPECT_NEAR(got.b, want.b, 1e-5);
    EXPECT_NEAR(got.a, want.a, 1e-5);
}

class PressTint : public ::testing::Test {
protected:
    PressTint()
        : w(R"([{"name": "Key", "rect": {"size": [100, 100]}, "components": [
               {"type": "Image"}, {"type": "Button"}, {"type": "MyButton", "ColorMutiplier": 0.5},
               {"type": "PointerHook"}]}])") {
        // The sink is installed after the stage is built, so log lines from loading the scene are
        // not collected.
        old = setLogSink([this](std::string_view l) { lines.emplace_back(l); });
        key().component<PointerHook>().add(PointerHook::Event::PointerDown, [this] { ++notes; });
        w.stage().step();
    }
    // The sink captures this, so the old one must be back before the members go: lines is
    // destroyed before w.
    ~PressTint() override { setLogSink(old); }
    SceneObject& key() { return w.named("Key"); }
    Color colour() { return key().component<Image>().color; }
    WidgetStage w;
    LogSink old;
    std::vector<std::string> lines;
    int notes = 0;
};

TEST_F(PressTint, APressMovesAHundredthTowardTheTintAndTheReleaseRestores) {
    Stage& st = w.stage();
    st.down(st.centreOf(key()));
    st.step();
    // White times 0.5 is the target, alpha included: 1 + (0.5 - 1) * 0.01 = 0.995.
    expectColour(colour(), {0.995f, 0.995f, 0.995f, 0.995f});
    EXPECT_EQ(lines, std::vector<std::string>{"dvjhb"});
    // The note under the tint still hears its press.
    EXPECT_EQ(notes, 1);
    st.up(st.centreOf(key()));
    st.step();
    EXPECT_EQ(colour(), kWhite);
}

TEST_F(PressTint, TwoPressesWithoutAReleaseMoveTwiceEachAHundredthOfWhatIsLeft) {
    PointerInput::sendPointerDown(key());
    PointerInput::sendPointerDown(key());
    const float once = 1 + (0.5f - 1) * 0.01f;
    // The second press still aims at 0.5, giving 0.99005. Aiming at half of the already tinted
    // colour would give 0.990025, a difference that the 1e-5 tolerance still catches.
    const float twice = once + (0.5f - once) * 0.01f;
    expectColour(colour(), {twice, twice, twice, twice});
    EXPECT_EQ(lines.size(), 2u);
    w.stage().up(w.stage().centreOf(key()));  // no pointer is down: nothing to release
    w.stage().step();
    expectColour(colour(), {twice, twice, twice, twice});
    w.stage().tap(w.stage().centreOf(key()));
    w.stage().step();
    // White again, not 0.995 or 0.99005: later presses must not replace the remembered colour with
    // a tinted one.
    EXPECT_EQ(colour(), kWhite);
}

TEST_F(PressTint, TwoFingersOnOneKeyTintItTwiceAndEitherReleaseRestoresIt) {
    Stage& st = w.stage();
    st.down(st.centreOf(key()), 0);
    st.down(st.centreOf(key()), 1);
    st.step();
    const float once = 1 + (0.5f - 1) * 0.01f;
    const float twice = once + (0.5f - once) * 0.01f;
    expectColour(colour(), {twice, twice, twice, twice});
    EXPECT_EQ(notes, 2);
    st.up(st.centreOf(key()), 1);
    st.step();
    // Finger 0 is still down here, so the first release alone restores the colour and the second
    // must leave it unchanged.
    EXPECT_EQ(colour(), kWhite);
    st.up(st.centreOf(key()), 0);
    st.step();
    EXPECT_EQ(colour(), kWhite);
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(PressTint, TheDemonstrationsPressLeavesNoTintBehind) {
    PointerInput::sendPointerDown(key());
    // Submit clears the tint with no pointer release, and adds neither a log line nor a note.
    PointerInput::sendSubmit(key());
    EXPECT_EQ(colour(), kWhite);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(notes, 1);
}

TEST_F(PressTint, TheTintStartsFromTheImagesOwnColour) {
    // Replaces the fixture's whole scene, so the canvas must be spelled out here; key() looks the
    // object up by name on each call and so finds the new one.
    w.stage().loadJson(
        Json::parse(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
        "children": [{"name": "Key", "rect": {"size": [100, 100]}, "components": [
          {"type": "Image", "color": [0.8, 0.6, 0.4, 1]}, {"type": "MyButton", "ColorMutiplier": 20}]}]}]})"));
    w.stage().step();
    PointerInput::sendPointerDown(key());
    // The targets are 20 times the image's colour, so red heads for 16 and moves by 15.2 * 0.01 to
    // 0.952. Alpha reaches 1.19: the result is not clamped to 1.
    expectColour(colour(),
                 {0.8f + 15.2f * 0.01f, 0.6f + 11.4f * 0.01f, 0.4f + 7.6f * 0.01f, 1 + 19 * 0.01f});
    w.stage().tap(w.stage().centreOf(key()));
    w.stage().step();
    expectColour(colour(), {0.8f, 0.6f, 0.4f, 1});
}

// A rim of "up" (U0 U1), "do" (A B C, a row) and "le" (P Q, a column) with lights of 10 x 10.
std::string rimScene(int extraLights = 0, bool withLeft = true) {
    auto light = [](const std::string& n) {
        return R"({"name": ")" + n +
               R"(", "rect": {"size": [10, 10]}, "components": [{"type": "Image"}]})";
    };
    std::string up = light("U0") + "," + light("U1");
    // The scene holds 7 lights plus these, so 33 extra make 40.
    for (int i = 0; i < extraLights; ++i) up += "," + light("X" + std::to_string(i));
    std::string rim =
        R"([{"name": "Rim", "rect": {"size": [400, 200]}, "components": [{"type": "RimAnimation"}],
        "children": [
        {"name": "up", "rect": {"anchor": [0.5, 1], "size": [400, 10]}, "children": [)" +
        up + R"(]},
        {"name": "do", "rect": {"anchor": [0.5, 0], "size": [400, 10]},
         "components": [{"type": "LayoutGroup", "spacing": 20}],
         "children": [)" +
        light("A") + "," + light("B") + "," + light("C") + "]}";
    if (withLeft)
        rim += R"(, {"name": "le", "rect": {"anchor": [0, 0.5], "size": [10, 200]},
         "components": [{"type": "LayoutGroup", "vertical": true, "spacing": 20}],
         "children": [)" +
               light("P") + "," + light("Q") + "]}";
    return rim + "]}]";
}

TEST(Rim, ReversesItsRowAndColumnInPlaceAndOrdersTheLightsFromTheEnd) {
    WidgetStage w(rimScene());
    Stage& st = w.stage();
    st.step();
    RimAnimation& rim = requireOneOf<RimAnimation>();
    auto names = [](const SceneObject& o) {
        std::vector<std::string> out;
        for (auto& c : o.children()) out.push_back(c->name());
        return out;
    };
    EXPECT_EQ(names(w.named("do")), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(names(w.named("le")), (std::vector<std::string>{"Q", "P"}));
    // A group left enabled would lay the reversed children out again and swap the lights' places.
    EXPECT_FALSE(w.named("do").component<LayoutGroup>().enabled());
    EXPECT_FALSE(w.named("le").component<LayoutGroup>().enabled());
    // Where the groups put them on the first frame, A left of B left of C and P above Q.
    auto x = [&](const char* n) { return canvasRect(st, w.named(n)).x; };
    auto y = [&](const char* n) { return canvasRect(st, w.named(n)).y; };
    Rect doRect = canvasRect(st, w.named("do"));
    EXPECT_NEAR(x("A"), doRect.x, 1e-3);
    // A light's width of 10 plus the spacing of 20.
    EXPECT_NEAR(x("B") - x("A"), 30, 1e-3);
    EXPECT_NEAR(x("C") - x("B"), 30, 1e-3);
    EXPECT_NEAR(y("P") - y("Q"), 30, 1e-3);
    st.step(3);
    EXPECT_NEAR(x("A"), doRect.x, 1e-3);
    EXPECT_NEAR(x("C") - x("B"), 30, 1e-3);

    std::vector<std::string> order;
    for (auto& light : rim._blibs) order.push_back(light->object().name());
    // The same as reading up, do and le in turn after the reversals (U0 U1 C B A Q P), then
    // backwards.
    EXPECT_EQ(order, (std::vector<std::string>{"P", "Q", "A", "B", "C", "U1", "U0"}));
}

TEST(Rim, FortyLightsAdvanceTheirPhaseByPointNineInATenthOfASecond) {
    WidgetStage w(rimScene(33), {1920, 1080}, 0.1f);
    Stage& st = w.stage();
    st.step();
    RimAnimation& rim = requireOneOf<RimAnimation>();
    // Asserted, not just expected, because the loop below indexes 40 lights.
    ASSERT_EQ(rim._blibs.size(), 40u);
    EXPECT_NEAR(rim._iter, 0.9f, 1e-5);
    for (int i = 0; i < 40; ++i) {
        // Light 0 gives sin(0.9) = 0.783 and so 0.892; light 20 gives sin(4.9), which is negative
        // and clamps to 0, leaving 0.5.
        float v = 0.5f + 0.5f * std::clamp(std::sin(0.2f * i + 0.9f), 0.f, 1.f);
        expectColour(rim._blibs[i]->color, {0, v, 0, v});
    }
    // Past the crest's half period the lights rest at half brightness.
    expectColour(rim._blibs[20]->color, {0, 0.5f, 0, 0.5f});
    // The phase wraps at the number of lights: 50 frames take it to 45, that is 5.
    st.step(49);
    // Looser than the first check, since rounding adds up over 50 additions.
    EXPECT_NEAR(rim._iter, 5.f, 1e-3);
}

TEST(Rim, ARimWithoutItsColumnDoesNotAnimate) {
    WidgetStage w(rimScene(0, false));
    w.stage().step(3);
    RimAnimation& rim = requireOneOf<RimAnimation>();
    EXPECT_TRUE(rim._blibs.empty());
    EXPECT_EQ(w.named("A").component<Image>().color, kWhite);
    EXPECT_EQ(w.named("U0").component<Image>().color, kWhite);
}

}  // namespace
}  // namespace test
