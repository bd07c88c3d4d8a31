/*
 * Runs small scenes through a Stage frame by frame and compares what the hooks did with the order
 * expected. Components write lines to the shared journal from their hooks, and tests clear it
 * where a list should cover one phase only. Loading runs the creation hooks of active objects;
 * start, frame and after hooks wait for step(). The later tests use the same kind of scenes for
 * copies, searches, sibling order and the handling of a missing part.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "probe.h"

namespace test {
namespace {

using ::testing::ElementsAre;

// Googletest builds a new fixture for each test, so no scene carries over. StageTest is a base
// class, so it is set up before the stage and torn down after it.
class Lifecycle : public StageTest, public ::testing::Test {
protected:
    Stage stage;
};

// A component that makes another object in its start: the new one starts after it, in the same
// frame.
class Spawner : public Component {
public:
    // The creation hook of the new Probe runs inside addComponent, so the spawner's own line has
    // to be written first to come first.
    void onStart() override {
        journal().push_back("start spawner");
        SceneObject& o = runtime().createObject("late");
        o.addComponent<Probe>();
    }
};

// Hierarchy order means a parent, then its children, then the next root: A, B, C. Each phase
// finishes for the whole scene before the next begins, so "frame A" comes after "start C".
TEST_F(Lifecycle, CreationAtLoadThenStartBeforeFirstFrameInHierarchyOrder) {
    stage.loadJson(Json::parse(R"({"objects": [
        {"name": "A", "components": [{"type": "Probe"}],
         "children": [{"name": "B", "components": [{"type": "Probe"}]}]},
        {"name": "C", "components": [{"type": "Probe"}]}]})"));
    EXPECT_THAT(journal(), ElementsAre("create A", "create B", "create C"));
    journal().clear();
    stage.step();
    EXPECT_THAT(journal(), ElementsAre("start A", "start B", "start C", "frame A", "frame B",
                                       "frame C", "after A", "after B", "after C"));
}

TEST_F(Lifecycle, ComponentMadeInStartStartsInTheSameFrame) {
    // The type must be registered before the load, because a scene naming an unknown component
    // type is refused.
    registerComponent<Spawner>("Spawner");
    stage.loadJson(
        Json::parse(R"({"objects": [{"name": "S", "components": [{"type": "Spawner"}]}]})"));
    stage.step();
    EXPECT_THAT(journal(), ElementsAre("start spawner", "create late", "start late", "frame late",
                                       "after late"));
}

// An inactive object does not even get its creation hook at load; activation runs it later.
TEST_F(Lifecycle, InactiveObjectsWaitForActivation) {
    stage.loadJson(Json::parse(R"({"objects": [
        {"name": "Hidden", "active": false, "components": [{"type": "Probe"}]}]})"));
    stage.step();
    EXPECT_TRUE(journal().empty());
    findByName("Hidden");  // not found while inactive
    EXPECT_EQ(findByName("Hidden"), nullptr);
    // Searching by name passes over inactive objects, so the object is reached through the list of
    // roots.
    SceneObject& hidden = *stage.runtime().roots()[0];
    hidden.setActive(true);
    // Creation happens inside setActive, while start waits for the next step. The journal is not
    // cleared in between, so the second list repeats the creation line.
    EXPECT_THAT(journal(), ElementsAre("create Hidden"));
    stage.step();
    EXPECT_THAT(journal(),
                ElementsAre("create Hidden", "start Hidden", "frame Hidden", "after Hidden"));
}

TEST_F(Lifecycle, DestroyAtEndOfFrameAndAtOnce) {
    stage.loadJson(Json::parse(R"({"objects": [
        {"name": "A", "components": [{"type": "Probe"}]},
        {"name": "B", "components": [{"type": "Probe"}]}]})"));
    stage.step();
    SceneObject* a = findByName("A");
    SceneObject* b = findByName("B");
    // A Ref turns false once its object is destroyed, which the plain pointers cannot show.
    Ref<SceneObject> ra = a, rb = b;
    stage.runtime().destroy(*a);
    EXPECT_TRUE(ra);  // still there until the frame ends
    stage.runtime().destroyNow(*b);
    EXPECT_FALSE(rb);
    // The immediate destruction of B is over by now, so clearing leaves only what the coming frame
    // does.
    journal().clear();
    stage.step();
    // An object marked for destruction still runs its whole last frame; its destroy hook comes
    // after the after hooks.
    EXPECT_THAT(journal(), ElementsAre("frame A", "after A", "destroy A"));
    EXPECT_FALSE(ra);
    EXPECT_EQ(findByName("A"), nullptr);
}

// The scene has references to an object inside T, to a component inside T and to an object outside
// it, so that each kind can be followed into the copy.
TEST_F(Lifecycle, CopyRemapsReferencesInsideTheTreeAndKeepsOutsideOnes) {
    stage.loadJson(Json::parse(R"({"objects": [
        {"name": "Outside", "id": "out"},
        {"name": "T", "id": "t", "components": [
            {"type": "Probe", "number": 7, "other": {"object": "inner"}, "peer": {"object": "innerProbe"},
             "list": [{"object": "inner"}, {"object": "out"}]}],
         "children": [{"name": "Inner", "id": "inner"},
                      {"name": "P", "id": "innerProbe", "components": [{"type": "Probe", "label": "p"}]}]}]})"));
    SceneObject& original = *findByName("T");
    SceneObject& parent = *findByName("Outside");
    journal().clear();
    SceneObject& copy = stage.runtime().instantiate(original, &parent, false);
    // The second Probe has a label and reports "p"; the first has none and reports the name of its
    // object.
    EXPECT_THAT(journal(), ElementsAre("create T", "create p"));
    auto& probe = copy.component<Probe>();
    EXPECT_EQ(probe.number, 7);
    EXPECT_EQ(probe.other.get(), &copy.child("Inner"));
    // The file names only the object "innerProbe"; since peer refers to a Probe, it holds that
    // object's component.
    EXPECT_EQ(probe.peer.get(), &copy.child("P").component<Probe>());
    EXPECT_EQ(probe.list[0].get(), &copy.child("Inner"));
    // Outside is not part of the copied tree, so the copy refers to the very same object, which
    // here is also its parent.
    EXPECT_EQ(probe.list[1].get(), &parent);
    EXPECT_EQ(copy.parent(), &parent);
    // The original is untouched.
    EXPECT_EQ(original.component<Probe>().other.get(), &original.child("Inner"));
}

TEST_F(Lifecycle, CopyKeepsWorldPlacementWhenAsked) {
    stage.loadJson(Json::parse(R"({"objects": [
        {"name": "Parent", "rect": {"pos": [100, 50]}, "scale": 2},
        {"name": "Thing", "rect": {"pos": [300, 250]}}]})"));
    SceneObject& parent = *findByName("Parent");
    SceneObject& thing = *findByName("Thing");
    // Under a parent at (100, 50) with scale 2, staying at (300, 250) needs the local position
    // (100, 100), as 100 + 2 * 100 = 300, and the local scale 1 / 2 = 0.5.
    SceneObject& kept = stage.runtime().instantiate(thing, &parent, true);
    EXPECT_NEAR(kept.worldPosition().x, 300, 1e-3);
    EXPECT_NEAR(kept.worldPosition().y, 250, 1e-3);
    EXPECT_NEAR(kept.localScale().x, 0.5f, 1e-5);
    // Here the local values stay as they are, so the parent's scale and place apply to them: x
    // becomes 100 + 2 * 300 = 700.
    SceneObject& local = stage.runtime().instantiate(thing, &parent, false);
    EXPECT_NEAR(local.worldPosition().x, 100 + 2 * 300, 1e-3);
}

TEST_F(Lifecycle, SearchOrdersAreHierarchyPreOrderOverRoots) {
    stage.loadJson(Json::parse(R"({"objects": [
        {"name": "R1", "tag": "T", "components": [{"type": "Probe", "label": "1"}],
         "children": [{"name": "C1", "tag": "T", "components": [{"type": "Probe", "label": "2"}],
                       "children": [{"name": "G", "components": [{"type": "Probe", "label": "3"}]}]},
                      {"name": "C2", "active": false, "tag": "T", "components": [{"type": "Probe"}]},
                      {"name": "C3", "components": [{"type": "Probe", "label": "4"}]}]},
        {"name": "R2", "tag": "T", "components": [{"type": "Probe", "label": "5"}]}]})"));
    std::vector<std::string> labels;
    for (Probe* p : findAllOf<Probe>()) labels.push_back(p->label);
    // C2 is inactive, so its Probe is left out between "3" and "4"; G comes before C3 because a
    // branch is finished before the next sibling.
    EXPECT_THAT(labels, ElementsAre("1", "2", "3", "4", "5"));
    std::vector<std::string> tagged;
    for (SceneObject* o : findAllWithTag("T")) tagged.push_back(o->name());
    EXPECT_THAT(tagged, ElementsAre("R1", "C1", "R2"));
    EXPECT_EQ(findWithTag("T").name(), "R1");
    EXPECT_EQ(findOneOf<Probe>()->label, "1");
    EXPECT_EQ(findByName("G")->name(), "G");
    SceneObject& r1 = *findByName("R1");
    // Unlike the searches, childAt counts inactive children: C2 has index 1 and C3 index 2.
    EXPECT_EQ(r1.childAt(2)->name(), "C3");
    EXPECT_EQ(r1.child("C1").name(), "C1");
    // Asking for a child or a tag that is not there throws, while findByName answers null.
    EXPECT_THROW(r1.child("Nope"), MissingPart);
    EXPECT_THROW(r1.childAt(3), MissingPart);
    EXPECT_THROW(findWithTag("Nope"), MissingPart);
}

TEST_F(Lifecycle, SiblingOrderAndReparenting) {
    stage.loadJson(Json::parse(R"({"objects": [
        {"name": "P", "children": [{"name": "a"}, {"name": "b"}, {"name": "c"}]},
        {"name": "Q", "rect": {"pos": [500, 0]}}]})"));
    SceneObject& p = *findByName("P");
    // The order goes from a, b, c to c, a, b and then, with a moved last, to c, b, a.
    p.child("c").moveFirst();
    p.child("a").moveLast();
    std::vector<std::string> order;
    for (auto& ch : p.children()) order.push_back(ch->name());
    EXPECT_THAT(order, ElementsAre("c", "b", "a"));
    SceneObject& b = p.child("b");
    // P stands at 0, and b keeps that world place although its new parent stands at 500.
    b.setParent(findByName("Q"), true);
    EXPECT_EQ(p.childCount(), 2);
    EXPECT_NEAR(b.worldPosition().x, 0, 1e-3);
    EXPECT_EQ(&b.root(), findByName("Q"));
}

// A missing part ends only the hook that met it; it is logged once however often it happens.
class Needy : public Component {
public:
    // The call to child throws, so the line after it is not reached and the hook ends there. The
    // next frame calls the hook again.
    void onFrame() override {
        journal().push_back("before");
        object().child("Absent");
        journal().push_back("never");
    }
};

TEST_F(Lifecycle, MissingPartStopsTheOperationAndLogsOnce) {
    registerComponent<Needy>("Needy");
    std::vector<std::string> lines;
    // The sink writes to a local vector, so the old sink has to be put back before the test
    // returns.
    auto old = setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    stage.loadJson(Json::parse(R"({"objects": [{"name": "N", "components": [{"type": "Needy"}]},
        {"name": "After", "components": [{"type": "Probe"}]}]})"));
    stage.step(3);
    setLogSink(old);
    // The hook ran in all three frames, yet only one line was logged. The object after it got each
    // of its frames too.
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "before"), 3);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "never"), 0);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "frame After"), 3);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::HasSubstr("N: no child \"Absent\""));
}

}  // namespace
}  // namespace test
