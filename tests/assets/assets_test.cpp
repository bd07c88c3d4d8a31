// Every scene and template we ship loads, and the instrument templates have what the level needs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/game.h"
#include "engine/core/build_paths.h"
#include "engine/core/svg_check.h"
#include "level/level_builder.h"
#include "level/play_note.h"
#include "support/stage_lookups.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

// The stage member is built before the constructor's body runs, so the types are registered after
// it but still before a test reads its first scene.
class ShippedAssets : public ::testing::Test {
protected:
    ShippedAssets() { echoband::registerGameComponents(); }
    Stage stage;
};

TEST_F(ShippedAssets, EverySceneAndTemplateLoads) {
    SceneBuilder builder(stage.runtime().assets());
    for (auto& s : echoband::gameScenes()) EXPECT_NO_THROW(builder.buildScene(s.file)) << s.file;
    std::string root = std::string(platform::buildAssetDir()) + "/templates";
    int count = 0;
    for (auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".json") continue;
        std::string rel = fs::relative(entry.path(), platform::buildAssetDir()).string();
        // A broken template is recorded with its message and the loop goes on, so one run lists
        // them all.
        try {
            builder.buildTemplate(rel);
        } catch (const SceneFileError& e) {
            ADD_FAILURE() << e.what();
        }
        ++count;
    }
    // A wrong or empty folder would pass the loop without checking anything; the lower bound
    // catches that. The art test ends with the same kind of guard.
    EXPECT_GT(count, 8);
}

TEST_F(ShippedAssets, EveryArtFileIsACompleteSvg) {
    int count = 0;
    for (auto& entry : fs::directory_iterator(std::string(platform::buildAssetDir()) + "/art")) {
        if (entry.path().extension() != ".svg") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // An empty string means that no problem was found; otherwise the text says what is wrong
        // and appears in the failure.
        EXPECT_EQ(svgProblem(text.str()), "") << entry.path();
        ++count;
    }
    EXPECT_GT(count, 30);
}

TEST_F(ShippedAssets, InstrumentTemplatesAreNotePadsWithTheirParts) {
    using Assets::Scripts::InGameMechanics::PlayNote;
    // The roots must stay in scope for the whole test, because builder and the objects it leads to
    // are reached through them.
    auto roots = SceneBuilder(stage.runtime().assets()).buildScene("scenes/level.json");
    Assets::Scripts::InGameMechanics::LevelBuilder* builder = nullptr;
    for (auto& r : roots)
        r->visit([&](SceneObject& o) {
            if (auto* b = o.tryComponent<Assets::Scripts::InGameMechanics::LevelBuilder>())
                builder = b;
        });
    ASSERT_TRUE(builder);
    // An exact count: adding or dropping an instrument in level.json means changing this number as
    // well.
    EXPECT_EQ(builder->Prefabs.size(), 8u);
    for (auto& t : builder->Prefabs) {
        ASSERT_TRUE(t);
        SceneObject& pad = *t;
        auto& note = pad.component<PlayNote>();
        EXPECT_TRUE(note.Clip && note.RightSequence && note.WrongSequence) << pad.name();
        EXPECT_TRUE(pad.tryComponent<GroupFade>()) << pad.name();
        // Only direct children count, so the Switch button under Blib isn't among the 5 to 13
        // allowed.
        int buttons = 0;
        for (auto& c : pad.children())
            if (c->tryComponent<Button>()) ++buttons;
        EXPECT_GE(buttons, 5) << pad.name();
        EXPECT_LE(buttons, 13) << pad.name();
        EXPECT_TRUE(pad.child("Blib").child("Led").tryComponent<Image>()) << pad.name();
        EXPECT_TRUE(pad.child("Blib").child("Switch").tryComponent<Button>()) << pad.name();
    }
}

}  // namespace
