// The kept answers of a scene object (activity in the hierarchy, size, world matrix, components by
// type) against the same answers worked out afresh from the fields, after every kind of change.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "fresh_answers.h"
#include "probe.h"

namespace test {
namespace {

// The objects belong to the runtime of the stage; these are plain pointers into it. A change may
// point a member at another object, such as a copy, and the checks that follow then look at that
// one.
struct Tree {
    SceneObject *root, *mid, *leaf, *other;
};

// The text names the change when an expectation fails. The function takes the tree by reference
// because some changes replace its leaf.
struct Change {
    const char* what;
    std::function<void(Tree&)> apply;
};

class KeptAnswers : public StageTest, public ::testing::Test {
protected:
    Stage stage;
    // Builds root > mid > leaf, with other as a second root. The stage is not emptied between
    // calls, so trees from earlier changes stay in it beside the new one.
    Tree make() {
        Runtime& rt = stage.runtime();
        Tree t{&rt.createObject("Root"), &rt.createObject("Mid"), &rt.createObject("Leaf"),
               &rt.createObject("Other")};
        // With false the local values are kept as they are, not worked out again to hold the world
        // placement.
        t.mid->setParent(t.root, false);
        t.leaf->setParent(t.mid, false);
        t.root->transform().sizeDelta = {800, 600};
        // The two anchors of mid differ, so its size depends on the size of root. This is what
        // lets a resized root show up further down the tree.
        t.mid->transform().anchorMin = {0, 0};
        t.mid->transform().anchorMax = {1, 0.5f};
        t.mid->transform().sizeDelta = {-40, 10};
        t.leaf->transform().anchorMin = t.leaf->transform().anchorMax = {1, 1};
        t.leaf->setAnchoredPosition({5, -7});
        // The place and turn of other differ from those of root, so moving a branch under it gives
        // that branch a different world matrix.
        t.other->setLocalPosition({300, 200, 0});
        t.other->setLocalRotation(90);
        return t;
    }
};

// Every living object of the tree.
void expectAllFresh(const Tree& t) {
    // Some changes destroy an object and leave its pointer in the tree, so each one is asked
    // whether it lives before its answers are compared.
    for (const SceneObject* o : {t.root, t.mid, t.leaf, t.other})
        if (o->alive()) expectFresh(*o);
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
             // Going inactive before mid arrives means that the change of parent alone has to turn
             // mid and leaf inactive.
             t.other->setActive(false);
             t.mid->setParent(t.other, false);
         }},
        {"active again", [](Tree& t) {
             // The read in between makes the leaf keep the answer "inactive". Without it the leaf
             // could still hold its first "active", and a missed second change would not show.
             t.root->setActive(false);
             (void)t.leaf->activeInHierarchy();
             t.root->setActive(true);
         }},
        {"a copy under another parent", [](Tree& t) {
             // From here the leaf of the tree is the copy of mid itself, not the copy's child, so
             // the second check covers the copy under its new parent.
             t.leaf = &stageRuntime().instantiate(*t.mid, t.other, false);
         }},
        {"new anchors of the parent", [](Tree& t) { t.mid->transform().anchorMax = {0.5f, 1}; }},
        {"a new pivot of the parent", [](Tree& t) { t.mid->transform().pivot = {0, 1}; }},
        {"an offset", [](Tree& t) { t.root->setOffset({-3, 8}); }},
        {"a whole transform that resizes", [](Tree& t) {
             // The const overload only reads. The other overload hands out a writable transform,
             // so using it here would hide whether setTransform brings the change through by
             // itself.
             Transform r = std::as_const(*t.mid).transform();
             r.sizeDelta = {70, 70};
             t.mid->setTransform(r);
         }},
        {"a whole transform that only moves", [](Tree& t) {
             // Place and rotation change while anchors and sizeDelta stay, so the size must stay
             // right as the world matrix changes.
             Transform r = std::as_const(*t.root).transform();
             r.anchoredPosition = {11, 12};
             r.rotation = 45;
             t.root->setTransform(r);
         }},
        {"a whole transform from another object", [](Tree& t) {
             t.mid->setTransform(std::as_const(*t.other).transform());
         }},
        {"the same transform again", [](Tree& t) {
             // Both writes put back the values already there, so the answers must be the same
             // before and after.
             t.mid->setTransform(std::as_const(*t.mid).transform());
             t.mid->setLocalScale(t.mid->localScale());
         }},
        {"a position set in the parent's space", [](Tree& t) { t.leaf->setLocalPosition({1, 2, 3}); }},
        {"an ancestor's child deactivated", [](Tree& t) { t.mid->setActive(false); }},
        {"a sibling moved first", [](Tree& t) {
             // Other joins root behind mid and is then put before it, so the order of the children
             // changes as well as the parent.
             t.other->setParent(t.root, false);
             t.other->moveFirst();
             t.other->setAnchoredPosition({40, 40});
         }},
        {"a destroyed sibling", [](Tree& t) {
             // Resizing mid after the destruction checks that the change goes through its
             // remaining children without the one just removed.
             t.other->setParent(t.mid, false);
             stageRuntime().destroyNow(*t.other);
             t.mid->setSize({300, 30});
         }},
        {"a destroyed parent, the leaf kept out of it", [](Tree& t) {
             // The leaf leaves mid before mid is destroyed, keeping its world placement. The
             // rotation of other must then reach it through the new parent.
             t.leaf->setParent(t.other, true);
             stageRuntime().destroyNow(*t.mid);
             t.other->setLocalRotation(-30);
         }},
        {"an inactive copy, activated", [](Tree& t) {
             // Copying an inactive object gives an inactive copy. The check before activation
             // makes its child keep "inactive", which activating the copy has to replace.
             t.mid->setActive(false);
             SceneObject& copy = stageRuntime().instantiate(*t.mid, t.other, false);
             t.leaf = copy.childAt(0);
             expectFresh(*t.leaf);
             copy.setActive(true);
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // A new tree for each change keeps the effects from adding up.
        Tree t = make();
        // Without this first round there would be no older answers that could go stale, and the
        // second round would prove nothing.
        expectAllFresh(t);  // the answers are kept now
        c.apply(t);
        expectAllFresh(t);
    }
}

// Lookups that find nothing may be remembered too, so adding a component has to undo them.
TEST_F(KeptAnswers, AComponentAddedAfterALookupIsFound) {
    SceneObject& o = stage.runtime().createObject("Box");
    EXPECT_EQ(o.tryComponent<Image>(), nullptr);
    EXPECT_EQ(o.tryComponent<Probe>(), nullptr);
    Probe& p = o.addComponent<Probe>();
    // A Probe was added, but the answer for Image must still be null.
    EXPECT_EQ(o.tryComponent<Image>(), nullptr);
    EXPECT_EQ(o.tryComponent<Probe>(), &p);
    Image& i = o.addComponent<Image>();
    EXPECT_EQ(o.tryComponent<Image>(), &i);
    EXPECT_EQ(o.tryComponent<Component>(), &p);  // the first of a base type, as before
}

}  // namespace
}  // namespace test
