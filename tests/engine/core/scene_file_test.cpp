/*
 * Loads scene files given as JSON text and checks either the objects that come out or the error
 * that stops the load. Well-formed scenes cover fields, templates with overrides and references to
 * templates. Malformed ones go through errorOf, which turns the exception into its message, and a
 * table pairs each mistake with the part of the message that must appear. Templates and sprites
 * are looked up in the test data directory set in the stage's options.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "probe.h"
#include "support/test_paths.h"

namespace test {
namespace {

using ::testing::HasSubstr;

class SceneFiles : public StageTest, public ::testing::Test {
protected:
    // Static, because it is called to initialise the stage while the fixture is still being built.
    static StageOptions options() {
        StageOptions o;
        o.assetDir = testDataDir();
        return o;
    }
    Stage stage{options()};
    // Gives the message of a refused scene, or empty text if the scene loaded. A bad scene that
    // loads by mistake therefore fails the comparison with its expected message. Only
    // SceneFileError is caught; any other exception fails the test by itself.
    std::string errorOf(const std::string& text) {
        try {
            stage.loadJson(Json::parse(text), "bad.json");
        } catch (const SceneFileError& e) {
            return e.what();
        }
        return "";
    }
};

// Gives one Probe a value of each kind its fields can hold, next to the object's own placement,
// tag, scale and rotation.
TEST_F(SceneFiles, FieldsOfEveryKindAreRead) {
    stage.loadJson(Json::parse(R"({"objects": [
        {"name": "A", "id": "a", "tag": "Thing", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0.5],
         "pivot": [0, 1], "size": [10, 20], "pos": [3, 4]}, "scale": [2, 3], "rotation": 45,
         "components": [{"type": "Probe", "number": 5, "amount": 0.5, "label": "x", "flavour": "Sour",
                         "tint": "#ff000080", "where": [1, 2], "other": {"object": "a"},
                         "sprite": "dot", "enabled": false}]}]})"));
    SceneObject& a = *findByName("A");
    auto& p = a.component<Probe>();
    EXPECT_EQ(p.number, 5);
    EXPECT_FLOAT_EQ(p.amount, 0.5f);
    EXPECT_EQ(p.flavour, Flavour::Sour);
    EXPECT_NEAR(p.tint.r, 1, 1e-6);
    // The last two of the eight digits are the alpha: hexadecimal 80 is 128, and 128 / 255 is
    // about 0.5.
    EXPECT_NEAR(p.tint.a, 128 / 255.f, 1e-6);
    EXPECT_EQ(p.where, (Vec2{1, 2}));
    // The id "a" belongs to the object that holds this component, so an object may refer to
    // itself.
    EXPECT_EQ(p.other.get(), &a);
    EXPECT_EQ(p.sprite.name, "dot");
    EXPECT_FALSE(p.enabled());
    EXPECT_EQ(a.tag(), "Thing");
    EXPECT_EQ(a.transform().anchorMax, (Vec2{1, 0.5f}));
    // The file gives two numbers for the scale; the third stays 1.
    EXPECT_EQ(a.localScale(), (Vec3{2, 3, 1}));
    EXPECT_FLOAT_EQ(a.localRotation(), 45);
}

TEST_F(SceneFiles, OneTemplateUsedManyTimesWithOverrides) {
    Json doc = Json::parse(R"({"objects": [{"name": "Page", "children": []}]})");
    // Overrides are nested by child, component type and field, so button i gets its own number as
    // the text of its Label.
    for (int i = 1; i <= 16; ++i)
        doc["objects"][0]["children"].push_back(
            {{"use", "button"},
             {"name", "Level" + std::to_string(i)},
             {"overrides", {{"Label", {{"Text", {{"text", std::to_string(i)}}}}}}}});
    // This override recolours the Image on the top object of the third button, not one of its
    // children.
    doc["objects"][0]["children"][2]["overrides"][""] = {{"Image", {{"color", "#00ff00"}}}};
    stage.loadJson(doc);
    SceneObject& page = *findByName("Page");
    // The calls to childAt below throw on a missing index, so the count is settled first.
    ASSERT_EQ(page.childCount(), 16);
    // Indexes start at 0 and the numbers at 1, so index 6 holds the button numbered 7.
    EXPECT_EQ(page.childAt(6)->child("Label").component<Text>().text, "7");
    // Without an override of its own, this button shows the template's colour. The green given to
    // index 2 must not leak into the template or the other uses.
    EXPECT_EQ(page.childAt(6)->component<Image>().color, (Color{1, 128 / 255.f, 0, 1}));
    EXPECT_EQ(page.childAt(2)->component<Image>().color, (Color{0, 1, 0, 1}));
    // Each use has its own ids: every led refers to itself, not to the first one.
    SceneObject& led = page.childAt(9)->child("Led");
    EXPECT_EQ(led.component<Probe>().other.get(), &led);
}

// Using a template in place makes a new copy each time, but referring to it from a field gives the
// same tree each time.
TEST_F(SceneFiles, TemplateReferencesPointAtOneHiddenTemplateTree) {
    stage.loadJson(Json::parse(R"({"objects": [{"name": "Holder", "components": [
        {"type": "Probe", "list": [{"template": "button"}, {"template": "button"}]}]}]})"));
    auto& p = findByName("Holder")->component<Probe>();
    // The reference is followed further down, so the test has to stop here if it is empty.
    ASSERT_TRUE(p.list[0]);
    EXPECT_EQ(p.list[0].get(), p.list[1].get());
    EXPECT_EQ(findByName("LevelButton"), nullptr);  // templates are not part of the scene
    // Copying the hidden tree is what brings it into the scene; the search that failed above now
    // finds the copy.
    SceneObject& copy = stage.runtime().instantiate(*p.list[0]);
    EXPECT_EQ(findByName("LevelButton"), &copy);
}

// One row of the table: the name of the test, the scene text, and a part of the message it must
// cause.
struct BadCase {
    const char* name;
    const char* text;
    const char* message;
};

// Takes over the stage and errorOf, and each row runs as a test with a stage of its own.
class BadSceneFiles : public SceneFiles, public ::testing::WithParamInterface<BadCase> {};

// Only a part of the message has to match, so a row can leave out whatever does not matter to it.
TEST_P(BadSceneFiles, FailWithFilePathAndReason) {
    EXPECT_THAT(errorOf(GetParam().text), HasSubstr(GetParam().message));
}

// The path in a message leads through keys and indexes to the faulty value, so
// /objects/0/children/0 is the first child of the first object. If the mistake lies inside a
// template, the message names the template's file instead of bad.json. A template that uses itself
// is reported with the whole chain, as in ping -> pong -> ping. The function at the end makes the
// row's name part of the test's name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, BadSceneFiles,
    ::testing::Values(
        BadCase{"UnknownType", R"({"objects": [{"components": [{"type": "Nope"}]}]})",
                "bad.json: /objects/0/components/0: unknown component type \"Nope\""},
        BadCase{"UnknownField",
                R"({"objects": [{"components": [{"type": "Probe", "colour": 1}]}]})",
                "bad.json: /objects/0/components/0/colour: Probe has no field \"colour\""},
        BadCase{"WrongValueType",
                R"({"objects": [{"components": [{"type": "Probe", "number": "five"}]}]})",
                "/objects/0/components/0/number: expected an integer"},
        BadCase{"WrongEnum",
                R"({"objects": [{"components": [{"type": "Probe", "flavour": "Salty"}]}]})",
                "unknown enum value \"Salty\" (one of: Sweet, Sour, Bitter)"},
        BadCase{
            "DanglingReference",
            R"({"objects": [{"children": [{"components": [{"type": "Probe", "other": {"object": "ghost"}}]}]}]})",
            "/objects/0/children/0/components/0/other: no object with id \"ghost\""},
        BadCase{"MissingTemplate", R"({"objects": [{"use": "absent"}]})", "template \"absent\""},
        BadCase{
            "TemplateUsingItself",
            R"({"objects": [{"components": [{"type": "Probe", "other": {"template": "loop"}}]}]})",
            "uses itself"},
        BadCase{"MissingSprite",
                R"({"objects": [{"components": [{"type": "Probe", "sprite": "nothing"}]}]})",
                "no sprite \"nothing\""},
        BadCase{"MissingClip",
                R"({"objects": [{"components": [{"type": "AudioPlayer", "clip": "silence"}]}]})",
                "no sound clip \"silence\""},
        BadCase{"BadColour", R"({"objects": [{"components": [{"type": "Probe", "tint": "red"}]}]})",
                "expected a colour"},
        BadCase{"UnknownObjectKey", R"({"objects": [{"nmae": "typo"}]})",
                "/objects/0/nmae: unknown key"},
        BadCase{"OverrideOfMissingChild",
                R"({"objects": [{"use": "button", "overrides": {"Nope": {}}}]})",
                "has no child \"Nope\""},
        BadCase{
            "ComponentReferenceWithoutComponent",
            R"({"objects": [{"id": "plain"}, {"components": [{"type": "Probe", "peer": {"object": "plain"}}]}]})",
            "has no Probe"},
        BadCase{"DuplicateId", R"({"objects": [{"id": "x"}, {"id": "x"}]})",
                "the id \"x\" is used twice"},
        BadCase{"NotAScene", R"({"things": []})", "a scene file holds"},
        BadCase{
            "UnknownCall",
            R"({"objects": [{"id": "b", "components": [{"type": "Button", "onClick": [{"target": {"object": "b"}, "call": "Probe.Fly"}]}]}]})",
            "Probe has no operation \"Fly\""},
        BadCase{"NameNotAString", R"({"objects": [{"name": 5}]})",
                "bad.json: /objects/0/name: expected a string"},
        BadCase{"TemplateUsingItselfInPlace", R"({"objects": [{"use": "selfuse"}]})",
                "uses itself: selfuse -> selfuse"},
        BadCase{"TemplatesUsingEachOther", R"({"objects": [{"use": "ping"}]})",
                "uses itself: ping -> pong -> ping"},
        BadCase{"TemplateWithASyntaxError", R"({"objects": [{"use": "broken"}]})",
                "templates/broken.json: not valid JSON: parse error at line 4, column 18"},
        BadCase{
            "MissingTemplateInAField",
            R"({"objects": [{"components": [{"type": "Probe", "other": {"template": "absent"}}]}]})",
            "bad.json: /objects/0/components/0/other: template \"absent\": templates/absent.json"},
        BadCase{
            "MissingTemplateInAFieldOfATemplate",
            R"({"objects": [{"components": [{"type": "Probe", "other": {"template": "asks_absent"}}]}]})",
            "templates/asks_absent.json: /root/components/0/other: template \"absent\""},
        BadCase{"CutSvg", R"({"objects": [{"components": [{"type": "Probe", "sprite": "cut"}]}]})",
                "bad.json: /objects/0/components/0/sprite: sprite \"cut\": art/cut.svg is not a "
                "complete SVG"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace test
