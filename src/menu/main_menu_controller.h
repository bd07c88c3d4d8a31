#pragma once
// The level pages of the main menu: pages of 16 level buttons with their numbers, colours and
// leds, page turns, the led total, and the hand-over of the ranks list to the instrument picker.
#include <memory>

#include "engine/core/sequence.h"
#include "engine/ui/ui.h"
#include "progress/player_progress.h"

namespace Assets::Scripts::MainMenu {

class MainMenuController : public platform::Component {
public:
    // Levels per page in the numbering; the page's child count is how many buttons are laid out.
    static constexpr int PageSize = 16;
    // The page of level 999, the largest level the game plays.
    static constexpr int kLastPage = 998 / PageSize;

    platform::Ref<platform::SceneObject> Main;    // the main panel; plays "MenyIn" at start
    platform::Ref<platform::SceneObject> Levels;  // the level panel; its child "Page" holds buttons

    // The record loaded at start. Shared, so the picker holds the ranks list itself, not a copy.
    std::shared_ptr<Utils::PlayerProgress> _playerProgress;
    platform::Ref<platform::SceneObject> _page;
    int _curPage = 0;

    // ---- lifecycle
    void onStart() override;

    // ---- operations
    void NextPage();
    void PreviousPage();
    // Opens level i, counted from 1.
    void LoadLevel(int i);
    // Opens the first level not won yet: the menu's "Play".
    void PlayNext();
    void QuitGame();

    // The level that "Play" opens for a ranks list: a trailing 0 is the new record's level not
    // yet won; every other entry is a won level.
    static int NextLevel(const Utils::IntList& stars);

    static void describe(auto& d) {
        d.name("MainMenuController");
        ECHO_FIELD(d, Main);
        ECHO_FIELD(d, Levels);
        ECHO_OPERATION(d, NextPage);
        ECHO_OPERATION(d, PreviousPage);
        ECHO_OPERATION(d, LoadLevel);
        ECHO_OPERATION(d, PlayNext);
        ECHO_OPERATION(d, QuitGame);
        ECHO_STATE(d, _playerProgress);
        ECHO_STATE(d, _page);
        ECHO_STATE(d, _curPage);
    }

private:
    void SetPage();
    // Writes the led total into its box, set smaller when its digits would not fit.
    static void ShowLedTotal(platform::SceneObject& box, long long total);
    platform::Sequence GetPage(bool next);
};

}  // namespace Assets::Scripts::MainMenu
