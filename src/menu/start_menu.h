#pragma once
// A simple start screen until the level pages arrive: shows the led total and opens the next
// level to play.
#include "platform/ui.h"

namespace Assets::Scripts::MainMenu {

class StartMenu : public platform::Component {
public:
    void onStart() override;
    // The level after the last one won (level 1 on a new record).
    void PlayNext();
    void QuitGame();
    // The level to open for a list of best ranks.
    static int NextLevel(const std::vector<int32_t>& stars);

    static void describe(auto& d) {
        d.name("StartMenu");
        ECHO_OPERATION(d, PlayNext);
        ECHO_OPERATION(d, QuitGame);
    }
};

void registerStartMenu();

}  // namespace Assets::Scripts::MainMenu
