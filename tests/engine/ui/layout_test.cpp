#include "engine/ui/layout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "fresh_answers.h"
#include "probe.h"

namespace test {
namespace {

class Layout : public StageTest, public ::testing::Test {
protected:
    Stage stage;
    SceneObject& load(const std::string& children, const std::string& group) {
        std::string text = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
            "rect": {}, "children": [{"name": "Row", "rect": {"size": [1000, 200]},
            "components": [)" +
                           group + R"(], "children": [)" + children + "]}]}]}";
        stage.loadJson(Json::parse(text));
        return *findByName("Row");
    }
    static std::string boxes(std::initializer_list<std::pair<float, float>> sizes) {
        std::string s;
        int i = 0;
        for (auto [w, h] : sizes) {
            if (i) s += ",";
            s += R"({"name": "c)" + std::to_string(i++) + R"(", "rect": {"size": [)" +
                 std::to_string(w) + "," + std::to_string(h) + "]}}";
        }
        return s;
    }
    // Left edge of child i relative to the row's left edge, and its top relative to the row's top.
    static Vec2 offset(SceneObject& row, int i) {
        SceneObject& c = *row.childAt(i);
        Rect pr = row.localRect();
        Vec3 p = c.localPosition();
        Vec2 s = c.size();
        return {p.x - c.transform().pivot.x * s.x - pr.x,
                (pr.y + pr.h) - (p.y + (1 - c.transform().pivot.y) * s.y)};
    }
};

TEST_F(Layout, CanvasScalesTheReferenceResolutionToTheScreen) {
    stage.runtime().setScreenSize({960, 720});
    load("", R"({"type": "Canvas"})");
    stage.runtime().layout();
    SceneObject& canvas = *findByName("Canvas");
    EXPECT_FLOAT_EQ(canvas.localScale().x, 0.5f);
    // Screen width in pixels over the canvas scale is the canvas width in units.
    EXPECT_FLOAT_EQ(960 / canvas.localScale().x, canvas.size().x);
    EXPECT_FLOAT_EQ(canvas.size().y, 1440);
}

TEST_F(Layout, AnchorsAndPivotPlaceTheRectangle) {
    stage.loadJson(
        Json::parse(R"({"objects": [{"name": "P", "rect": {"size": [400, 200], "pivot": [0, 0]},
        "children": [
          {"name": "Stretch", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [-20, -20]}},
          {"name": "Corner", "rect": {"anchor": [1, 1], "pivot": [1, 1], "size": [50, 30], "pos": [-10, -5]}}]}]})"));
    SceneObject& stretch = *findByName("Stretch");
    EXPECT_EQ(stretch.size(), (Vec2{380, 180}));
    EXPECT_EQ(stretch.localPosition(), (Vec3{200, 100, 0}));
    SceneObject& corner = *findByName("Corner");
    Vec2 c[4];
    corner.worldCorners(c);
    EXPECT_EQ(c[2], (Vec2{390, 195}));  // upper-right
    EXPECT_EQ(c[0], (Vec2{340, 165}));  // lower-left
    corner.setLocalPosition({0, 0, 0});
    EXPECT_EQ(corner.anchoredPosition(), (Vec2{-400, -200}));
}

TEST_F(Layout, HorizontalRowKeepsChildSizesWithSpacingAndAlignment) {
    SceneObject& row =
        load(boxes({{100, 50}, {200, 80}, {50, 50}}),
             R"({"type": "LayoutGroup", "spacing": 90, "childAlignment": "MiddleCenter"})");
    stage.runtime().layout();
    float used = 100 + 200 + 50 + 2 * 90;
    float start = (1000 - used) / 2;
    EXPECT_FLOAT_EQ(offset(row, 0).x, start);
    EXPECT_FLOAT_EQ(offset(row, 1).x, start + 190);
    EXPECT_FLOAT_EQ(offset(row, 2).x, start + 480);
    EXPECT_FLOAT_EQ(offset(row, 1).y, (200 - 80) / 2.f);
    EXPECT_EQ(row.childAt(1)->size(), (Vec2{200, 80}));
    // Children hang from the upper-left corner: anchored x is the pivot's distance from the left.
    EXPECT_FLOAT_EQ(row.childAt(0)->anchoredPosition().x, start + 50);
}

struct ControlCase {
    bool controlW, controlH, expandW, expandH;
    float w0, w1, h0, x1;  // expected widths of children 0 and 1, height of 0, left of 1
};

class LayoutControl : public Layout, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(LayoutControl, ControlAndExpandCombinations) {
    auto p = GetParam();
    std::string group =
        R"({"type": "LayoutGroup", "spacing": 10, "paddingLeft": 20, "paddingRight": 20,
        "paddingTop": 10, "paddingBottom": 10, "controlChildWidth": )" +
        std::string(p.controlW ? "true" : "false") + R"(, "controlChildHeight": )" +
        (p.controlH ? "true" : "false") + R"(, "forceExpandWidth": )" +
        (p.expandW ? "true" : "false") + R"(, "forceExpandHeight": )" +
        (p.expandH ? "true" : "false") + "}";
    std::string kids =
        R"({"name": "a", "rect": {"size": [100, 40]}, "components": [{"type": "LayoutElement", "preferredWidth": 150}]},
                          {"name": "b", "rect": {"size": [300, 60]}})";
    SceneObject& row = load(kids, group);
    stage.runtime().layout();
    EXPECT_FLOAT_EQ(row.childAt(0)->size().x, p.w0);
    EXPECT_FLOAT_EQ(row.childAt(1)->size().x, p.w1);
    EXPECT_FLOAT_EQ(row.childAt(0)->size().y, p.h0);
    EXPECT_FLOAT_EQ(offset(row, 1).x, p.x1);
}

// Row 1000 x 200 with padding 20/20/10/10: 960 x 180 inside, spacing 10.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutControl,
    ::testing::Values(
        // Neither: sizes stay; the first starts at the padding.
        ControlCase{false, false, false, false, 100, 300, 40, 20 + 100 + 10},
        // Expanding without control spreads the slots: (960 - 410) / 2 = 275 extra each.
        ControlCase{false, false, true, false, 100, 300, 40, 20 + 100 + 275 + 10},
        // Control takes preferred widths (a's layout element says 150).
        ControlCase{true, false, false, false, 150, 300, 40, 20 + 150 + 10},
        // Control and expand: the slots fill the row, (960 - 460) / 2 = 250 extra each.
        ControlCase{true, false, true, false, 400, 550, 40, 20 + 400 + 10},
        // Height control with expand fills the inner height.
        ControlCase{false, true, false, true, 100, 300, 180, 20 + 100 + 10},
        // Height control without expand takes the preferred height.
        ControlCase{false, true, false, false, 100, 300, 40, 20 + 100 + 10}));

TEST_F(Layout, VerticalColumnStacksFromTheTop) {
    SceneObject& col =
        load(boxes({{100, 50}, {100, 30}}),
             R"({"type": "LayoutGroup", "vertical": true, "spacing": 5, "paddingTop": 7})");
    stage.runtime().layout();
    EXPECT_FLOAT_EQ(offset(col, 0).y, 7);
    EXPECT_FLOAT_EQ(offset(col, 1).y, 7 + 50 + 5);
    EXPECT_FLOAT_EQ(offset(col, 1).x, 0);
}

TEST_F(Layout, SizeFitterWrapsTheGroupsChildren) {
    SceneObject& row = load(boxes({{100, 50}, {200, 80}}),
                            R"({"type": "LayoutGroup", "spacing": 90, "paddingLeft": 5},
                               {"type": "SizeFitter", "fitWidth": true, "fitHeight": true})");
    stage.runtime().layout();
    EXPECT_EQ(row.size(), (Vec2{5 + 100 + 90 + 200, 80}));
    EXPECT_FLOAT_EQ(offset(row, 0).x, 5);
}

TEST_F(Layout, SwitchedOffGroupLeavesChildrenWhereTheyAre) {
    SceneObject& row =
        load(boxes({{100, 50}, {100, 50}}), R"({"type": "LayoutGroup", "spacing": 10})");
    stage.runtime().layout();
    row.component<LayoutGroup>().setEnabled(false);
    row.childAt(1)->setAnchoredPosition({777, -1});
    stage.runtime().layout();
    EXPECT_EQ(row.childAt(1)->anchoredPosition(), (Vec2{777, -1}));
}

TEST_F(Layout, InactiveChildrenTakeNoPlace) {
    SceneObject& row = load(boxes({{100, 50}, {100, 50}, {100, 50}}), R"({"type": "LayoutGroup"})");
    row.childAt(0)->setActive(false);
    stage.runtime().layout();
    EXPECT_FLOAT_EQ(offset(row, 1).x, 0);
    EXPECT_FLOAT_EQ(offset(row, 2).x, 100);
}

// A laid-out child's kept size and world matrix follow every change its group sees, and the
// first child's world position matches what the change makes of the row.
TEST_F(Layout, PlacedChildrenFollowEveryChangeTheirGroupSees) {
    struct Case {
        const char* what;
        std::function<void(SceneObject& row)> apply;
        Vec2 firstLeftTop;  // child 0's upper-left corner in the row's space afterwards
    };
    const Case cases[] = {
        {"a first sibling switched off",
         [](SceneObject& row) { row.childAt(0)->setActive(false); }, {0, 0}},
        {"a first sibling destroyed",
         [](SceneObject& row) { stageRuntime().destroyNow(*row.childAt(0)); }, {0, 0}},
        {"the row moved", [](SceneObject& row) { row.setAnchoredPosition({-50, 20}); }, {0, 0}},
        {"the row resized", [](SceneObject& row) { row.setSize({600, 300}); }, {0, 0}},
        {"more padding",
         [](SceneObject& row) { row.component<LayoutGroup>().paddingLeft = 30; }, {30, 0}},
        {"the row's pivot moved",
         [](SceneObject& row) { row.transform().pivot = {0, 0}; }, {0, 0}},
        {"a child grown", [](SceneObject& row) { row.childAt(0)->setSize({300, 50}); }, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject& row = load(boxes({{100, 50}, {200, 80}, {50, 50}}),
                                R"({"type": "LayoutGroup", "spacing": 10})");
        stage.step();
        for (auto& k : row.children()) expectFresh(*k);
        c.apply(row);
        stage.step();
        expectFresh(row);
        int first = -1;
        for (int i = 0; i < row.childCount(); ++i)
            if (row.childAt(i)->alive()) {
                expectFresh(*row.childAt(i));
                if (first < 0 && row.childAt(i)->activeSelf()) first = i;
            }
        ASSERT_GE(first, 0);
        const SceneObject& k = *row.childAt(first);
        Vec2 corners[4];
        k.worldCorners(corners);  // lower-left, upper-left, ...
        Rect pr = row.localRect();
        Vec2 want = std::as_const(row).worldMatrix().apply(
            {pr.x + c.firstLeftTop.x, pr.y + pr.h - c.firstLeftTop.y});
        EXPECT_NEAR(corners[1].x, want.x, 1e-3f);
        EXPECT_NEAR(corners[1].y, want.y, 1e-3f);
    }
}

// Without a font the stage measures 0.55 em a glyph: at font size 20 a glyph is 11 units wide.
TEST_F(Layout, AWrappingTextBreaksAtBlanksToFitItsWidth) {
    SceneObject& row = load("", R"({"type": "Text", "text": "aaaa bbbb cc dddddddddddd",
                                    "fontSize": 20, "wrap": true})");
    Text& text = row.component<Text>();
    row.setSize({100, 200});
    // Nine glyphs fit 100 units; a word wider than that keeps a line of its own.
    EXPECT_EQ(text.shownText(), "aaaa bbbb\ncc\ndddddddddddd");
    row.setSize({1000, 200});
    EXPECT_EQ(text.shownText(), "aaaa bbbb cc dddddddddddd");
    text.text = "aa bb\ncc dd";  // its own line breaks stay
    row.setSize({40, 200});
    EXPECT_EQ(text.shownText(), "aa\nbb\ncc\ndd");
    text.wrap = false;
    EXPECT_EQ(text.shownText(), "aa bb\ncc dd");
}

}  // namespace
}  // namespace test
