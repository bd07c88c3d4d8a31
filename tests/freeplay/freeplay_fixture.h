#pragma once
// Free play in a headless stage with the game's own scenes and clips, plus small scenes written
// in the test: free-play pads of chosen widths and button places, and a picker panel.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/game.h"
#include "freeplay/canvas_helper.h"
#include "freeplay/getter_non_game.h"
#include "freeplay/instruments_getter.h"
#include "freeplay/non_game_level_builder.h"
#include "freeplay/play_note_non_game.h"
#include "engine/core/log.h"
#include "support/stage_lookups.h"
#include "engine/ui/ui.h"
#include "support/sound_journal.h"

namespace test {

using namespace platform;
using Assets::Scripts::InGameMechanics::NonGameLevelBuilder;
using Assets::Scripts::InGameMechanics::PlayNoteNonGame;
using Assets::Scripts::MainMenu::CanvasHelper;
using Assets::Scripts::MainMenu::GetterNonGame;
using Assets::Scripts::MainMenu::InstrumentsGetter;

// A free-play pad: width x 300, one 40 x 100 note button per x, in the given child order.
Json padJson(const std::string& name, float width, const std::vector<float>& buttonXs);

// A "NoGame"-like scene on a canvas `canvasWidth` wide: the two containers tagged "Contenter"
// (named first and second), the sound control and a builder whose templates are the pads.
Json freePlayScene(float canvasWidth, const std::vector<Json>& pads,
                   const std::string& first = "ContentOut", const std::string& second = "Wide");

class FreePlayFixture {
public:
    FreePlayFixture();
    ~FreePlayFixture();
    // A fresh stage with the game's scene list; the screen is canvas-sized.
    Stage& fresh(Vec2 screen = {1920, 1080});
    Stage& stage() { return *stage_; }
    NonGameLevelBuilder& builder() { return requireOneOf<NonGameLevelBuilder>(); }
    std::vector<PlayNoteNonGame*> instruments() { return findAllOf<PlayNoteNonGame>(); }
    // Builds the row of the loaded scene for ids, as the loader does.
    void build(const std::vector<int>& ids);
    // Every note and sound the stage's audio player was asked to play since fresh().
    SoundJournal& played() { return *journal_; }
    std::vector<std::string> logLines;

private:
    std::unique_ptr<Stage> stage_;
    std::shared_ptr<SoundJournal> journal_ = std::make_shared<SoundJournal>();
    LogSink previous_;
};

}  // namespace test
