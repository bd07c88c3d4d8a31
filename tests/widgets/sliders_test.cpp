#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "engine/ui/layout.h"
#include "widget_fixture.h"
#include "widgets/slider_modded.h"
#include "widgets/sliders_holder.h"

namespace test {
namespace {

using Assets::Scripts::InGameMechanics::SlidersHolder;
using Assets::Scripts::Utils::SliderModded;
using Assets::Scripts::Utils::SliderType;

constexpr Color kBlack{0, 0, 0, 1};

std::string holderScene(const std::string& type, int count, int hardness, bool randomized,
                        Vec2 pos = {0, 0}, const std::string& prefab = "slider") {
    return R"([{"name": "Row", "rect": {"stretch": true, "size": [0, 0]},
        "components": [{"type": "Image", "color": [1, 1, 1, 0]}, {"type": "PointerHook"}],
        "children": [{"name": "Holder", "rect": {"pos": [)" +
           std::to_string(pos.x) + ", " + std::to_string(pos.y) +
           R"(]}, "components": [{"type": "SlidersHolder", "SliderPrefab": {"template": ")" +
           prefab + R"("}, "SlidersCount": )" + std::to_string(count) + R"(, "Hardness": )" +
           std::to_string(hardness) + R"(, "Randomized": )" + (randomized ? "true" : "false") +
           R"(, "Type": ")" + type + R"("}]}]}])";
}

std::vector<Color> colours(const SliderModded& s) {
    std::vector<Color> out;
    for (auto& b : s._blocks) out.push_back(b->component<Image>().color);
    return out;
}

// n lit blocks out of b in the fill colour, the rest black.
std::vector<Color> fill(int n, int b) {
    std::vector<Color> out;
    for (int i = 0; i < b; ++i) out.push_back(i < n ? SliderModded::FillColor(Assets::Scripts::Utils::paletteFor(false), n, b) : kBlack);
    return out;
}

struct SetCase {
    const char* type;
    Vec2 sliderSize;
    float rotation;
    const char* endBlock;
    bool holderVertical;
    Alignment holderAlignment;
};

class SliderSet : public ::testing::TestWithParam<SetCase> {};

TEST_P(SliderSet, HardnessFourGivesFiveBlockSlidersLaidOutAndWrappedByTheHolder) {
    const SetCase& c = GetParam();
    WidgetStage w(holderScene(c.type, 3, 4, false));
    w.stage().step();
    auto sliders = findAllOf<SliderModded>();
    ASSERT_EQ(sliders.size(), 3u);
    for (SliderModded* s : sliders) {
        SceneObject& o = s->object();
        EXPECT_EQ(o.parent(), &w.named("Holder"));
        EXPECT_EQ(s->NumberOfBlockes, 5);
        EXPECT_EQ(o.size(), c.sliderSize);
        EXPECT_FLOAT_EQ(o.localRotation(), c.rotation);
        // Blocks first in creation order, the template's own child behind them.
        ASSERT_EQ(o.childCount(), 6);
        ASSERT_EQ(s->_blocks.size(), 5u);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(o.childAt(i), s->_blocks[i].get());
        EXPECT_EQ(o.childAt(5)->name(), "Frame");
        EXPECT_EQ(o.childAt(0)->name(), c.endBlock);
        EXPECT_EQ(o.childAt(4)->name(), c.endBlock);
        for (int i = 1; i < 4; ++i) EXPECT_EQ(o.childAt(i)->name(), "Block_mid");
        EXPECT_FLOAT_EQ(o.childAt(0)->localRotation(), 0);
        EXPECT_FLOAT_EQ(o.childAt(4)->localRotation(), 180);
        // The blocks share the slider's length, 3 units apart, and fill its breadth.
        const bool vertical = c.sliderSize.y > c.sliderSize.x;
        for (int i = 0; i < 5; ++i) {
            Vec2 b = o.childAt(i)->size();
            EXPECT_NEAR(vertical ? b.y : b.x, (150 - 4 * 3) / 5.f, 1e-3);
            EXPECT_NEAR(vertical ? b.x : b.y, 30, 1e-3);
        }
        EXPECT_EQ(colours(*s), fill(1, 5));
        EXPECT_EQ(colours(*s)[0], kRed);
    }
    SceneObject& holder = w.named("Holder");
    LayoutGroup& group = holder.component<LayoutGroup>();
    EXPECT_EQ(group.vertical, c.holderVertical);
    EXPECT_EQ(group.childAlignment, c.holderAlignment);
    EXPECT_FLOAT_EQ(group.spacing, 30);
    EXPECT_FALSE(group.controlChildWidth || group.controlChildHeight || group.forceExpandWidth ||
                 group.forceExpandHeight);
    // Three sliders of 30 across, 30 apart, and 150 along.
    EXPECT_EQ(holder.size(), (Vec2{150, 150}));
    Rect first = canvasRect(w.stage(), sliders[0]->object());
    Rect second = canvasRect(w.stage(), sliders[1]->object());
    if (c.holderVertical)
        EXPECT_NEAR(first.y - second.y, 60, 1e-3);  // stacked downward
    else
        EXPECT_NEAR(second.x - first.x, 60, 1e-3);  // side by side
}

INSTANTIATE_TEST_SUITE_P(
    BothOrientations, SliderSet,
    ::testing::Values(
        SetCase{"Horizontal", {150, 30}, 0, "Block_end_h", true, Alignment::MiddleLeft},
        SetCase{"Vertical", {30, 150}, 180, "Block_end_v", false, Alignment::LowerCenter}),
    [](const auto& info) { return std::string(info.param.type); });

TEST(SliderLengths, RandomizedHardnessFourDrawsTwoToFourBlocks) {
    WidgetStage w(holderScene("Horizontal", 60, 4, true));
    w.stage().step();
    std::set<int> lengths;
    for (SliderModded* s : findAllOf<SliderModded>()) {
        lengths.insert(s->NumberOfBlockes);
        EXPECT_EQ(s->_blocks.size(), static_cast<size_t>(s->NumberOfBlockes));
        EXPECT_EQ(s->object().size(), (Vec2{30.f * s->NumberOfBlockes, 30}));
    }
    EXPECT_EQ(lengths, (std::set<int>{2, 3, 4}));
}

TEST(SliderLengths, OneAndTwoBlockSlidersHaveTwoEndBlocksAndNoMiddle) {
    for (int N : {1, 2}) {
        WidgetStage w(holderScene("Horizontal", 1, N - 1, false));
        w.stage().step();
        SliderModded& s = requireOneOf<SliderModded>();
        EXPECT_EQ(s.NumberOfBlockes, N);
        EXPECT_EQ(s.object().size(), (Vec2{30.f * N, 30})) << N;
        ASSERT_EQ(s._blocks.size(), 2u) << N;
        EXPECT_EQ(s._blocks[0]->name(), "Block_end_h");
        EXPECT_EQ(s._blocks[1]->name(), "Block_end_h");
        EXPECT_FLOAT_EQ(s._blocks[1]->localRotation(), 180);
        // The one finger position that lights the most lights a single block.
        Rect r = canvasRect(w.stage(), s.object());
        w.stage().down({r.x + r.w / 2, r.y + r.h / 2});
        w.stage().move({r.x + r.w + 200, r.y + r.h / 2});
        w.stage().step();
        EXPECT_EQ(colours(s), fill(N, 2)) << N;
    }
}

TEST(SliderLengths, AMissingBlockTemplateStopsTheBuildWhereItIsNeeded) {
    WidgetStage w(holderScene("Horizontal", 1, 3, false, {0, 0}, "slider_bare"));
    w.stage().step();
    // Two templates only: a missing middle block stops the build after the first end block.
    SliderModded& s = requireOneOf<SliderModded>();
    EXPECT_EQ(s._blocks.size(), 1u);
}

struct FingerCase {
    Vec2 screen;
    Vec2 holderPos;
};

class Finger : public ::testing::TestWithParam<FingerCase> {};

TEST_P(Finger, LightsFromTheFirstBlockUpToTheFingerAndKeepsTheLastColoursOnRelease) {
    WidgetStage w(holderScene("Horizontal", 1, 4, false, GetParam().holderPos), GetParam().screen);
    Stage& st = w.stage();
    st.step();
    SliderModded& s = requireOneOf<SliderModded>();
    Rect r = canvasRect(st, s.object());
    ASSERT_NEAR(r.w, 150, 1e-3);
    const float y = r.y + r.h / 2;
    st.down({r.x + r.w / 2, y});  // halfway: f = 0.5, f x N = 2.5
    st.step();
    EXPECT_TRUE(s._dragging);
    EXPECT_EQ(colours(s), fill(3, 5));
    EXPECT_EQ(colours(s)[2], (Color{0.5f, 0.5f, 0, 1}));
    st.move({r.x - 40, y});  // before the start
    st.step();
    EXPECT_EQ(colours(s), fill(1, 5));
    EXPECT_EQ(colours(s)[0], kRed);
    st.move({r.x + r.w + 300, y + 200});  // beyond the end, off the slider
    st.step();
    EXPECT_EQ(colours(s), fill(5, 5));
    EXPECT_EQ(colours(s)[4], kLit);
    st.move({r.x + r.w * 0.1f, y});
    st.up({r.x + r.w * 0.1f, y});
    st.step();
    EXPECT_FALSE(s._dragging);
    // The release lands in the same frame as the last move: nothing follows it.
    EXPECT_EQ(colours(s), fill(5, 5));
    st.step(5);
    EXPECT_EQ(colours(s), fill(5, 5));
}

INSTANTIATE_TEST_SUITE_P(CentredAndElsewhere, Finger,
                         ::testing::Values(FingerCase{{1920, 1080}, {0, 0}},
                                           FingerCase{{1280, 720}, {0, 0}},
                                           FingerCase{{1280, 720}, {-500, 300}},
                                           FingerCase{{1000, 1000}, {420, -250}}),
                         [](const auto& info) {
                             const FingerCase& c = info.param;
                             return std::to_string(static_cast<int>(c.screen.x)) + "x" +
                                    std::to_string(static_cast<int>(c.screen.y)) + "_at_" +
                                    std::to_string(info.index);
                         });

TEST(Finger, AVerticalSliderFillsFromTheBottomUp) {
    WidgetStage w(holderScene("Vertical", 1, 4, false, {100, -100}), {1280, 720});
    Stage& st = w.stage();
    st.step();
    SliderModded& s = requireOneOf<SliderModded>();
    Rect r = canvasRect(st, s.object());
    ASSERT_NEAR(r.h, 150, 1e-3);
    st.down({r.x + r.w / 2, r.y + 0.3f * r.h});  // f = 0.3: two blocks
    st.step();
    EXPECT_EQ(colours(s), fill(2, 5));
    EXPECT_EQ(colours(s)[1], (Color{0.75f, 0.25f, 0, 1}));
    for (int i = 0; i + 1 < 5; ++i)
        EXPECT_LT(canvasRect(st, *s._blocks[i]).y, canvasRect(st, *s._blocks[i + 1]).y) << i;
    EXPECT_LT(canvasRect(st, *s._blocks[0]).y, r.y + 30);
    st.move({r.x + r.w / 2, r.y + r.h - 1});
    st.step();
    EXPECT_EQ(colours(s), fill(5, 5));
}

TEST(Finger, ASliderFollowsTheFingerThatPressedItNotAnEarlierOne) {
    WidgetStage w(holderScene("Horizontal", 1, 4, false));
    Stage& st = w.stage();
    st.step();
    SliderModded& s = requireOneOf<SliderModded>();
    Rect r = canvasRect(st, s.object());
    const float y = r.y + r.h / 2;
    st.down({r.x + r.w + 400, y + 300}, 0);  // a finger held elsewhere, beyond the slider's end
    st.step();
    st.down({r.x + r.w * 0.1f, y}, 1);
    st.step(2);
    EXPECT_EQ(colours(s), fill(1, 5));
    st.up({r.x + r.w + 400, y + 300}, 0);  // the other finger lifting does not let go of it
    st.move({r.x + r.w / 2, y}, 1);
    st.step();
    EXPECT_TRUE(s._dragging);
    EXPECT_EQ(colours(s), fill(3, 5));
    st.up({r.x + r.w / 2, y}, 1);
    st.step();
    EXPECT_FALSE(s._dragging);
}

struct ReachCase {
    const char* type;
    int hardness;    // N = hardness + 1
    Vec2 reachSize;  // in the slider's own axes
    Vec2 margin;     // where the finger lands, from the bar's lower left, in canvas units
    Vec2 slideTo;    // where it slides, the same way
    int litOnLanding, litAfterSliding;
};

class Reach : public ::testing::TestWithParam<ReachCase> {};

// A slider's clear reach is at least its template's size both ways and spans the bar; a finger on
// its margin, off the blocks, fills the slider as one on the bar would, up to where it is along
// the bar; the blocks keep their places and order, and one just outside the reach takes nothing.
TEST_P(Reach, AFingerOnTheMarginAroundTheBarFillsItAsOnTheBar) {
    const ReachCase& c = GetParam();
    WidgetStage w(holderScene(c.type, 1, c.hardness, false, {100, -50}, "slider_reach"),
                  {1280, 720});
    Stage& st = w.stage();
    st.step();
    SliderModded& s = requireOneOf<SliderModded>();
    SceneObject& reach = s.object().child("Reach");
    EXPECT_EQ(reach.size(), c.reachSize);
    const int N = c.hardness + 1;
    ASSERT_EQ(s._blocks.size(), static_cast<size_t>(std::max(N, 2)));
    for (size_t i = 0; i < s._blocks.size(); ++i)
        EXPECT_EQ(s.object().childAt(static_cast<int>(i) + 1), s._blocks[i].get()) << i;
    const Rect bar = canvasRect(st, s.object()), around = canvasRect(st, reach);
    EXPECT_NEAR(around.x + around.w / 2, bar.x + bar.w / 2, 1e-3);
    EXPECT_NEAR(around.y + around.h / 2, bar.y + bar.h / 2, 1e-3);
    // Just outside the reach, beside the bar's middle: nothing.
    st.tap({bar.x + bar.w / 2, around.y - 3});
    st.step(2);
    EXPECT_EQ(colours(s), fill(1, N));
    const Vec2 land{bar.x + c.margin.x, bar.y + c.margin.y};
    ASSERT_TRUE(land.x >= around.x && land.x <= around.x + around.w && land.y >= around.y &&
                land.y <= around.y + around.h);
    ASSERT_FALSE(land.x >= bar.x && land.x <= bar.x + bar.w && land.y >= bar.y &&
                 land.y <= bar.y + bar.h)
        << "the finger lands on the margin, not on the bar";
    st.down(land);
    st.step();
    EXPECT_TRUE(s._dragging);
    EXPECT_EQ(colours(s), fill(c.litOnLanding, N));
    st.move({bar.x + c.slideTo.x, bar.y + c.slideTo.y});
    st.step();
    EXPECT_EQ(colours(s), fill(c.litAfterSliding, N));
    st.up({bar.x + c.slideTo.x, bar.y + c.slideTo.y});
    st.step();
    EXPECT_FALSE(s._dragging);
}

INSTANTIATE_TEST_SUITE_P(
    LengthsAndOrientations, Reach,
    ::testing::Values(
        // Above a 5-block bar halfway (2.5 of 5: 3 lit), then below it near its start.
        ReachCase{"Horizontal", 4, {150, 124}, {75, 60}, {10, -40}, 3, 1},
        // Beyond the end of a 2-block bar, on the reach that is wider than it: clamped to all.
        ReachCase{"Horizontal", 1, {124, 124}, {80, 15}, {-20, 70}, 2, 1},
        // Beside a vertical bar, a fifth of the way up (1 of 5), then off the reach, high.
        ReachCase{"Vertical", 4, {124, 150}, {-40, 30}, {200, 140}, 1, 5},
        ReachCase{"Vertical", 5, {124, 180}, {55, 90}, {55, 10}, 3, 1}),
    [](const auto& info) {
        return std::string(info.param.type) + "_" + std::to_string(info.param.hardness + 1);
    });

TEST(Finger, APressAndReleaseInOneFrameChangesNothing) {
    WidgetStage w(holderScene("Horizontal", 1, 4, false));
    Stage& st = w.stage();
    st.step();
    SliderModded& s = requireOneOf<SliderModded>();
    Rect r = canvasRect(st, s.object());
    st.tap({r.x + r.w - 2, r.y + r.h / 2});
    st.step(3);
    EXPECT_FALSE(s._dragging);
    EXPECT_EQ(colours(s), fill(1, 5));
}

TEST(Finger, SlidingOnASliderDoesNotDragTheRowAroundIt) {
    WidgetStage w(holderScene("Horizontal", 1, 4, false));
    Stage& st = w.stage();
    int drags = 0;
    w.named("Row").component<PointerHook>().add(PointerHook::Event::BeginDrag, [&] { ++drags; });
    st.step();
    Rect r = canvasRect(st, requireOneOf<SliderModded>().object());
    Vec2 on{r.x + 5, r.y + r.h / 2};
    st.down(on);
    st.step();
    st.move({on.x + 60, on.y});
    st.step();
    st.move({on.x + 120, on.y});
    st.step();
    st.up({on.x + 120, on.y});
    st.step();
    EXPECT_EQ(drags, 0);
    EXPECT_EQ(colours(requireOneOf<SliderModded>()), fill(5, 5));
    Vec2 off{r.x - 200, r.y - 200};  // the row itself still drags
    st.down(off);
    st.step();
    st.move({off.x + 60, off.y});
    st.step();
    st.up({off.x + 60, off.y});
    st.step();
    EXPECT_EQ(drags, 1);
}

}  // namespace
}  // namespace test
