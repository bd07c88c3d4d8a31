// The kept answers of a scene object (activity in the hierarchy, size, world matrix, components by
// type) against the same answers worked out afresh from the fields, after every kind of change.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "probe.h"

namespace test {
namespace {

bool freshActive(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (!p->activeSelf()) return false;
    return true;
}

Vec2 freshSize(const SceneObject& o) {
    const Transform& t = o.transform();
    Vec2 ps = o.parent() ? freshSize(*o.parent()) : Vec2{0, 0};
    return {(t.anchorMax.x - t.anchorMin.x) * ps.x + t.sizeDelta.x,
            (t.anchorMax.y - t.anchorMin.y) * ps.y + t.sizeDelta.y};
}

Affine freshWorld(const SceneObject& o) {
    const Transform& t = o.transform();
    Vec2 ref{0, 0};
    if (const SceneObject* p = o.parent()) {
        Vec2 s = freshSize(*p);
        const Transform& pt = p->transform();
        Rect pr{-pt.pivot.x * s.x, -pt.pivot.y * s.y, s.x, s.y};
        Vec2 amin{pr.x + t.anchorMin.x * pr.w, pr.y + t.anchorMin.y * pr.h};
        Vec2 amax{pr.x + t.anchorMax.x * pr.w, pr.y + t.anchorMax.y * pr.h};
        ref = {amin.x + (amax.x - amin.x) * t.pivot.x, amin.y + (amax.y - amin.y) * t.pivot.y};
    }
    float r = t.rotation * 3.14159265358979f / 180.f;
    Affine m;
    m.a = std::cos(r) * t.scale.x;
    m.b = std::sin(r) * t.scale.x;
    m.c = -std::sin(r) * t.scale.y;
    m.d = std::cos(r) * t.scale.y;
    m.tx = ref.x + t.anchoredPosition.x + t.offset.x;
    m.ty = ref.y + t.anchoredPosition.y + t.offset.y;
    m.tz = t.z;
    return o.parent() ? freshWorld(*o.parent()) * m : m;
}

struct Tree {
    SceneObject *root, *mid, *leaf, *other;
};

struct Change {
    const char* what;
    std::function<void(Tree&)> apply;
};

class KeptAnswers : public StageTest, public ::testing::Test {
protected:
    Stage stage;
    Tree make() {
        Runtime& rt = stage.runtime();
        Tree t{&rt.createObject("Root"), &rt.createObject("Mid"), &rt.createObject("Leaf"),
               &rt.createObject("Other")};
        t.mid->setParent(t.root, false);
        t.leaf->setParent(t.mid, false);
        t.root->transform().sizeDelta = {800, 600};
        t.mid->transform().anchorMin = {0, 0};
        t.mid->transform().anchorMax = {1, 0.5f};
        t.mid->transform().sizeDelta = {-40, 10};
        t.leaf->transform().anchorMin = t.leaf->transform().anchorMax = {1, 1};
        t.leaf->setAnchoredPosition({5, -7});
        t.other->setLocalPosition({300, 200, 0});
        t.other->setLocalRotation(90);
        return t;
    }
};

void expectFresh(const SceneObject& o) {
    EXPECT_EQ(o.activeInHierarchy(), freshActive(o)) << o.path();
    Vec2 s = o.size(), fs = freshSize(o);
    EXPECT_FLOAT_EQ(s.x, fs.x) << o.path();
    EXPECT_FLOAT_EQ(s.y, fs.y) << o.path();
    Affine w = o.worldMatrix(), fw = freshWorld(o);
    for (auto [a, b] : {std::pair{w.a, fw.a}, {w.b, fw.b}, {w.c, fw.c}, {w.d, fw.d},
                        {w.tx, fw.tx}, {w.ty, fw.ty}, {w.tz, fw.tz}})
        EXPECT_NEAR(a, b, 1e-3f) << o.path();
}

TEST_F(KeptAnswers, EveryChangeOfAnAncestorOrOfTheTreeReachesTheLeaf) {
    const Change changes[] = {
        {"a write through transform()", [](Tree& t) { t.root->transform().offset = {13, 4}; }},
        {"a grown parent", [](Tree& t) { t.root->setSize({1000, 300}); }},
        {"a moved parent", [](Tree& t) { t.mid->setLocalPosition({20, 30, 2}); }},
        {"an anchored position", [](Tree& t) { t.mid->setAnchoredPosition({-9, 9}); }},
        {"a scale", [](Tree& t) { t.root->setLocalScale({2, 3, 1}); }},
        {"a rotation", [](Tree& t) { t.mid->setLocalRotation(30); }},
        {"a new parent", [](Tree& t) { t.mid->setParent(t.other, false); }},
        {"a new parent, keeping the world", [](Tree& t) { t.leaf->setParent(t.other, true); }},
        {"out of the tree", [](Tree& t) { t.mid->setParent(nullptr, false); }},
        {"an inactive ancestor", [](Tree& t) { t.root->setActive(false); }},
        {"an inactive new parent", [](Tree& t) {
             t.other->setActive(false);
             t.mid->setParent(t.other, false);
         }},
        {"active again", [](Tree& t) {
             t.root->setActive(false);
             (void)t.leaf->activeInHierarchy();
             t.root->setActive(true);
         }},
        {"a copy under another parent", [](Tree& t) {
             t.leaf = &stageRuntime().instantiate(*t.mid, t.other, false);
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        Tree t = make();
        expectFresh(*t.leaf);  // the answers are kept now
        c.apply(t);
        expectFresh(*t.leaf);
        expectFresh(*t.mid);
    }
}

TEST_F(KeptAnswers, AComponentAddedAfterALookupIsFound) {
    SceneObject& o = stage.runtime().createObject("Box");
    EXPECT_EQ(o.tryComponent<Image>(), nullptr);
    EXPECT_EQ(o.tryComponent<Probe>(), nullptr);
    Probe& p = o.addComponent<Probe>();
    EXPECT_EQ(o.tryComponent<Image>(), nullptr);
    EXPECT_EQ(o.tryComponent<Probe>(), &p);
    Image& i = o.addComponent<Image>();
    EXPECT_EQ(o.tryComponent<Image>(), &i);
    EXPECT_EQ(o.tryComponent<Component>(), &p);  // the first of a base type, as before
}

}  // namespace
}  // namespace test
