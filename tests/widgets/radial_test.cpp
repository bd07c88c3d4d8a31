/*
 * Checks a pad component that hangs a petal layout on one edge, grows and shrinks when told to,
 * and draws a random number to light its lamp green or red. Each test builds a small JSON scene,
 * steps the stage once so that the pad can set itself up, then drives it by direct calls or by
 * taps on its buttons. Growth is followed frame by frame through position, scale, the state flag
 * and the count of running sequences. The lamp tests first reseed the stage's shared random
 * source, so that the next draw falls in a chosen range.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "widget_fixture.h"
#include "widgets/radial_setter.h"

namespace test {
namespace {

using Assets::Scripts::Utils::RadialSetter;

// Must equal the colour written for Led in padScene, since the pad is expected to remember it and
// restore it after a red lamp.
const Color kStart{0.2f, 0.3f, 0.4f, 1};

// Both arguments are spliced into the JSON unescaped. Pad comes before Sibling on purpose: only
// then does moving it to the end of the list show that it was raised.
std::string padScene(const std::string& placement, const std::string& type) {
    return R"([{"name": "Parent", "rect": {"anchor": [1, 1], "pivot": [1, 1], "size": [600, 400]},
        "children": [
        {"name": "Pad", "id": "pad", "rect": {"anchor": [1, 1], "size": [160, 160]},
         "components": [{"type": "Image"},
          {"type": "RadialSetter", "RadialPlacement": ")" +
           placement + R"(", "RadialType": ")" + type + R"(",
           "Radials": [{"template": "radial_tri"}, {"template": "radial_tetra"}, {"template": "radial_penta"}]},
          {"type": "Button", "onClick": [{"target": {"object": "pad"}, "call": "RadialSetter.Enlarge"}]}],
         "children": [{"name": "Blib", "children": [
           {"name": "Led", "components": [{"type": "Image", "color": [0.2, 0.3, 0.4, 1]}]},
           {"name": "Switch", "rect": {"pos": [0, -50], "size": [30, 30]}, "components": [{"type": "Image"},
             {"type": "Button", "onClick": [{"target": {"object": "pad"}, "call": "RadialSetter.CheckCorrection"}]}]}]}]},
        {"name": "Sibling", "components": [{"type": "Image"}]}]}])";
}

// The edge serves as anchor and pivot of the layout; small and large are the pad's anchored
// positions in its two resting states. Left mirrors x only, so y goes from -40 to -120 in every
// case.
struct PlacementCase {
    const char* placement;
    const char* type;
    int petals;
    Vec2 edge;
    Vec2 small, large;
};

class Radial : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Radial, AnchorsItsLayoutAtItsEdgeAndGrowsAwayFromItAndDownward) {
    const PlacementCase& c = GetParam();
    WidgetStage w(padScene(c.placement, c.type));
    Stage& st = w.stage();
    st.step();
    RadialSetter& pad = requireOneOf<RadialSetter>();
    SceneObject& radial = *pad._radial;
    EXPECT_EQ(radial.parent(), &pad.object());
    EXPECT_EQ(radial.childCount(), c.petals);
    EXPECT_EQ(radial.localScale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(radial.anchoredPosition(), (Vec2{0, 0}));
    EXPECT_EQ(radial.transform().anchorMin, c.edge);
    EXPECT_EQ(radial.transform().anchorMax, c.edge);
    EXPECT_EQ(radial.transform().pivot, c.edge);
    // The lamp is the Image on Led, a child of Blib, and not Blib itself.
    EXPECT_EQ(&pad._blib->object(), &w.named("Led"));
    EXPECT_EQ(pad._default, kStart);
    // Before the first enlargement the pad keeps its authored place.
    EXPECT_EQ(pad.object().anchoredPosition(), (Vec2{0, 0}));
    EXPECT_TRUE(pad._smallend);

    pad.Enlarge();
    // The first step runs at once: on top of its siblings, a first move from the small state.
    EXPECT_EQ(pad.object().parent()->childAt(1), &pad.object());
    Vec2 p0 = pad.object().anchoredPosition();
    // Growth has to start from the small position, not from the authored (0, 0): a first step of
    // 0.05 from zero towards 120 would only reach 6, short of the 40 required here.
    EXPECT_GT(std::abs(p0.x), std::abs(c.small.x));
    EXPECT_LT(std::abs(p0.x), std::abs(c.large.x));
    EXPECT_TRUE(st.runUntil([&] { return !pad._smallend; }, 5));
    EXPECT_EQ(pad.object().anchoredPosition(), c.large);
    EXPECT_EQ(pad.object().localScale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(stageRuntime().runningSequences(pad), 0);

    pad.Enlarge();
    EXPECT_TRUE(st.runUntil([&] { return pad._smallend; }, 5));
    EXPECT_EQ(pad.object().anchoredPosition(), c.small);
    EXPECT_NEAR(pad.object().localScale().x, 0.7f, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    LeftAndRight, Radial,
    ::testing::Values(PlacementCase{"Right", "Tetra", 4, {1, 0.5f}, {-40, -40}, {-120, -120}},
                      PlacementCase{"Left", "Penta", 5, {0, 0.5f}, {40, -40}, {120, -120}},
                      PlacementCase{"Left", "Tri", 3, {0, 0.5f}, {40, -40}, {120, -120}}),
    [](const auto& info) { return std::string(info.param.placement) + info.param.type; });

TEST(RadialGrowth, SnapsToTheGoalWithinTwoHundredthsAndEndsOnTheNextStep) {
    WidgetStage w(padScene("Right", "Tri"));
    Stage& st = w.stage();
    st.step();
    RadialSetter& pad = requireOneOf<RadialSetter>();
    const float dt = st.frameTime();
    pad.Enlarge();
    // Maps the scale range 0.7 to 1 onto 0 to 1.
    auto progress = [&] { return (pad.object().localScale().x - 0.7f) / 0.3f; };
    float p = progress();
    EXPECT_NEAR(p, 3 * dt, 1e-5);
    int frames = 0;
    while (p < 1 && frames < 1000) {
        float before = p;
        st.step();
        ++frames;
        p = progress();
        // Each step closes 3 * dt of what remains. With dt = 1/60, 0.5 becomes 0.525, so the goal
        // would never quite be reached without a snap.
        const float unsnapped = before + (1 - before) * 3 * dt;
        if (p < 1) {
            EXPECT_NEAR(p, unsnapped, 1e-4);
        } else {
            // The step that reaches the goal snaps from within 0.02 of it.
            EXPECT_LT(unsnapped, 1.f);
            EXPECT_GT(unsnapped, 0.98f);
        }
    }
    EXPECT_FLOAT_EQ(p, 1);
    EXPECT_TRUE(pad._smallend);
    // At full scale the sequence is still alive and the flag unchanged; both settle one step
    // later, so code waiting on the flag sees the end a frame after the size.
    EXPECT_EQ(stageRuntime().runningSequences(pad), 1);
    st.step();
    EXPECT_FALSE(pad._smallend);
    EXPECT_EQ(stageRuntime().runningSequences(pad), 0);
}

TEST(RadialGrowth, TheTemplateControlEnlargesAndASecondCallDuringAGrowthRunsBesideIt) {
    WidgetStage w(padScene("Right", "Tri"));
    Stage& st = w.stage();
    st.step();
    RadialSetter& pad = requireOneOf<RadialSetter>();
    st.tap(st.centreOf(*pad._radial->childAt(0)));
    st.step();
    EXPECT_EQ(stageRuntime().runningSequences(pad), 1);
    st.step(10);
    pad.Enlarge();
    EXPECT_EQ(stageRuntime().runningSequences(pad), 2);
    // Both run until each of them ends; every one flips the state once.
    EXPECT_TRUE(st.runUntil([&] { return stageRuntime().runningSequences(pad) == 0; }, 10));
    // Two flips cancel out: true to false, then back to true.
    EXPECT_TRUE(pad._smallend);
}

// The next draw of the stage's random source, found without taking it.
int nextDraw() {
    // Copying the generator leaves the stage's own state untouched. The forecast holds only while
    // nothing else draws before the check does.
    Random peek = stageRuntime().random();
    return peek.range(0, 10);
}

// Reseeds the stage so that the next check draws within [lo, hi).
void seedForDraw(int lo, int hi) {
    for (uint64_t seed = 1; seed < 1000; ++seed) {
        stageRuntime().random().reseed(seed);
        int r = nextDraw();
        if (r >= lo && r < hi) return;
    }
    // FAIL returns from this helper only; the calling test carries on.
    FAIL() << "no seed below 1000 draws in [" << lo << ", " << hi << ")";
}

TEST(RadialCheck, ADrawOfZeroOrOneLightsGreenAndLocksTheSwitchForGood) {
    WidgetStage w(padScene("Left", "Tri"));
    Stage& st = w.stage();
    st.step();
    RadialSetter& pad = requireOneOf<RadialSetter>();
    Button& sw = w.named("Switch").component<Button>();
    seedForDraw(0, 2);
    st.tap(st.centreOf(w.named("Switch")));  // the template's control
    st.step();
    EXPECT_EQ(pad._blib->color, kLit);
    EXPECT_FALSE(sw.interactable);
    // Well past the half second after which a red lamp would be restored.
    st.runFor(2);
    EXPECT_EQ(pad._blib->color, kLit);
    EXPECT_FALSE(sw.interactable);
    // A locked switch takes no more taps.
    st.tap(st.centreOf(w.named("Switch")));
    st.step();
    EXPECT_EQ(pad._blib->color, kLit);
}

TEST(RadialCheck, ADrawOfTwoToNineLightsRedAndRestoresTheLampAndSwitchHalfASecondLater) {
    WidgetStage w(padScene("Left", "Tri"));
    Stage& st = w.stage();
    st.step();
    RadialSetter& pad = requireOneOf<RadialSetter>();
    Button& sw = w.named("Switch").component<Button>();
    // The first two ranges pin the boundary draws 2 and 9; the last accepts any losing draw. Each
    // round relies on the previous one having restored the lamp and switch.
    for (auto [lo, hi] : {std::pair{2, 3}, std::pair{9, 10}, std::pair{2, 10}}) {
        seedForDraw(lo, hi);
        pad.CheckCorrection();
        EXPECT_EQ(pad._blib->color, kRed);
        EXPECT_FALSE(sw.interactable);
        // 0.45 s and then 0.1 s more bracket the restore at 0.5 s.
        st.runFor(0.45f);
        EXPECT_EQ(pad._blib->color, kRed);
        EXPECT_FALSE(sw.interactable);
        st.runFor(0.1f);
        EXPECT_EQ(pad._blib->color, kStart);
        EXPECT_TRUE(sw.interactable);
    }
}

TEST(RadialCheck, APadWithoutItsLampStopsItsStartAfterPlacingTheLayout) {
    std::string scene = padScene("Left", "Tetra");
    // The six characters include the quotes. Renaming the parent makes the lamp impossible to find
    // by its expected path, while Led itself remains.
    scene.replace(scene.find("\"Blib\""), 6, "\"Nope\"");
    WidgetStage w(scene);
    w.stage().step();
    RadialSetter& pad = requireOneOf<RadialSetter>();
    ASSERT_TRUE(pad._radial);
    EXPECT_EQ(pad._radial->childCount(), 4);
    EXPECT_FALSE(pad._blib);
}

}  // namespace
}  // namespace test
