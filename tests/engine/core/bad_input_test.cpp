// Bad data and input: deep files, broken art, faults raised inside hooks, calls and sequences.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/svg_check.h"
#include "probe.h"
#include "support/test_paths.h"

namespace test {
namespace {

using ::testing::AnyOf;
using ::testing::Contains;
using ::testing::Eq;
using ::testing::HasSubstr;

class BadInput : public StageTest, public ::testing::Test {
protected:
    BadInput() {
        old = setLogSink([this](std::string_view l) { lines.emplace_back(l); });
    }
    ~BadInput() override { setLogSink(old); }
    static StageOptions options() {
        StageOptions o;
        o.assetDir = testDataDir();
        return o;
    }
    Stage stage{options()};
    std::vector<std::string> lines;
    LogSink old;
};

TEST_F(BadInput, ASceneNestedTenThousandDeepIsRefusedWithAClearError) {
    // Built as text: even building the document as nested values would recurse that deep.
    std::string text = R"({"objects": [)";
    for (int i = 0; i < 10000; ++i) text += R"({"children": [)";
    for (int i = 0; i < 10000; ++i) text += "]}";
    text += "]}";
    Json doc = Json::parse(text);
    try {
        stage.loadJson(doc, "deep.json");
        ADD_FAILURE() << "a scene nested 10,000 deep loaded";
    } catch (const SceneFileError& e) {
        EXPECT_THAT(e.what(), HasSubstr("deep.json: nested deeper than"));
    }
}

TEST_F(BadInput, ObjectsNestedPastTheLimitAreRefusedAtTheirPlace) {
    Json doc = Json::parse(R"({"objects": [{}]})");
    Json* node = &doc["objects"][0];
    for (int i = 0; i < kMaxObjectDepth; ++i) {
        (*node)["children"] = Json::array({Json::object()});
        node = &(*node)["children"][0];
    }
    try {
        stage.loadJson(doc, "deep.json");
        ADD_FAILURE() << "objects nested too deep loaded";
    } catch (const SceneFileError& e) {
        EXPECT_THAT(e.what(), HasSubstr("objects nested deeper than"));
        EXPECT_THAT(e.what(), HasSubstr("deep.json: /objects/0/children/0/children/0"));
    }
}

TEST(SvgCheck, CompleteArtPassesAndCutOrBrokenArtSaysWhy) {
    struct Case {
        const char* text;
        const char* problem;  // empty: complete
    };
    for (Case c : {
             Case{R"(<svg xmlns="x" width="10" height="10"><circle r="5"/></svg>)", ""},
             Case{"<?xml version=\"1.0\"?>\n<!-- art -->\n<svg viewBox=\"0 0 4 4\"><g><path "
                  "d=\"M0 0\"/></g></svg>\n",
                  ""},
             Case{R"(<svg width="2em" height="8mm"><text>a &lt; b</text><![CDATA[ <x> ]]></svg>)",
                  ""},
             // The rasteriser sizes art without a size of its own by its shapes' bounds; empty
             // art comes out 0 x 0, which SDL2_image refuses without freeing what it parsed. A
             // width of 0 or a percentage falls back to the viewBox, as the rasteriser does.
             Case{R"(<svg><g/></svg>)", "gives no size"},
             Case{R"(<svg xmlns="x"><circle r="5"/></svg>)", "gives no size"},
             Case{R"(<svg width="10"><rect width="4" height="4"/></svg>)", "gives no size"},
             Case{R"(<svg width="-10" height="10" viewBox="0 0 10 10"/>)", "gives no size"},
             Case{R"(<svg width="100%" height="100%"/>)", "gives no size"},
             Case{R"(<svg viewBox="0 0 10 0"/>)", "gives no size"},
             Case{R"(<svg width="0" height="100%" viewBox="0,0,10,20"/>)", ""},
             Case{R"(<svg width="24" height="24" viewBox="0 0 0 0"/>)", ""},
             Case{R"(<svg><circle r="5"/>)", "cut short"},
             Case{R"(<svg><circle r="5)", "not closed"},
             Case{R"(<svg><rect x="1" wid)", "cut off"},
             Case{R"(<svg><g></svg>)", "closes <g>"},
             Case{R"(<html></html>)", "not <svg>"},
             Case{R"(<svg></svg><svg></svg>)", "second root"},
             Case{"", "no <svg>"},
             // The rasteriser crashes on a number past a float's range; colours, names and
             // numbers within it pass.
             Case{R"(<svg><linearGradient id="g" x1="0" y2="1e39"/></svg>)", "1e39 in <linearGradient>"},
             Case{R"(<svg><path d="M0 0L-4e40 5"/></svg>)", "-4e40 in <path>"},
             Case{R"(<svg width="9" height="9"><linearGradient id="a1e999" y2="3e38"/>)"
                  R"(<rect fill="#8e9e99"/></svg>)",
                  ""},
         }) {
        std::string got = svgProblem(c.text);
        if (*c.problem == 0)
            EXPECT_EQ(got, "") << c.text;
        else
            EXPECT_THAT(got, HasSubstr(c.problem)) << c.text;
    }
}

// Art that would take the rasteriser seconds is refused by the check, before it freezes a frame.
TEST(SvgCheck, ArtTooLargeOrDetailedToRasteriseInTimeIsRefused) {
    std::string path = "<svg><path d=\"M0 0";
    for (int i = 0; i < 20000; ++i) path += " L" + std::to_string(i % 97) + " " + std::to_string(i % 89);
    path += "\"/></svg>";
    EXPECT_THAT(svgProblem(path), HasSubstr("too complex to rasterise"));
    std::string large = "<svg>" + std::string(kMaxSvgBytes, ' ') + "</svg>";
    EXPECT_THAT(svgProblem(large), HasSubstr("more than the 1048576 bytes"));
}

// Components whose hooks, operations and sequences raise the faults bad data raises.
class Faulty : public Component {
public:
    void onStart() override { (void)Json::parse("[1]").at(0).get<std::string>(); }
    void Index() { (void)std::vector<int>{}.at(3); }
    void Grow() {
        startSequence([]() -> Sequence {
            co_await nextFrame();
            throw std::length_error("vector too long");
        }());
    }
};

TEST_F(BadInput, FaultsOtherThanMissingPartsStopTheirOperationAndAreLogged) {
    registerComponent<Faulty>("Faulty")
        .operation("Index", &Faulty::Index)
        .operation("Grow", &Faulty::Grow);
    stage.loadJson(Json::parse(R"({"objects": [
        {"name": "F", "id": "f", "components": [{"type": "Faulty"}, {"type": "Probe"}]},
        {"name": "B", "components": [{"type": "Image"}, {"type": "Button", "onClick": [
            {"target": {"object": "f"}, "call": "Faulty.Index"}]}]}]})"));
    stage.step();  // the start hook raises a JSON type error
    stage.tap(stage.centreOf(*findByName("B")));
    findByName("F")->component<Faulty>().invoke("Grow", 0);
    stage.step(3);
    EXPECT_THAT(lines, Contains(HasSubstr("type must be string")));
    // libstdc++ names the check; libc++ (the browser build's) says only "vector".
    EXPECT_THAT(lines, Contains(AnyOf(HasSubstr("vector::_M_range_check"),
                                      Eq("operation stopped: vector"))));
    EXPECT_THAT(lines, Contains(HasSubstr("vector too long")));
    // The frame goes on: the probe beside the faulty component still runs its hooks.
    journal().clear();
    stage.step();
    EXPECT_THAT(journal(), Contains("frame F"));
}

}  // namespace
}  // namespace test
