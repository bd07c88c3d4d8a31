/*
 * Works from the saved list of ranks: the start shows their sum and the next level's number, and
 * PlayNext stores that number and loads the scene that plays it.
 */
#include "menu/start_menu.h"

#include <numeric>

#include "progress/global_save_load.h"

namespace Assets::Scripts::MainMenu {

using namespace platform;
using Utils::GlobalSaveLoad;

int StartMenu::NextLevel(const std::vector<int32_t>& stars) {
    // A new record holds one 0 for a level not yet won; every other entry is a won level.
    int n = static_cast<int>(stars.size());
    // Ranks {3, 2, 0} and {3, 2} both give level 3, and an empty list gives 1.
    if (n > 0 && stars.back() == 0) --n;
    return n + 1;
}

void StartMenu::onStart() {
    auto progress = (*GlobalSaveLoad::SaveLoad).LoadPlayerProgress();
    const auto& stars = progress.LevelsStars.items();
    int total = std::accumulate(stars.begin(), stars.end(), 0);
    if (SceneObject* leds = findByName("LevelsLeds"))
        leds->component<Text>().text = std::to_string(total);
    if (SceneObject* next = findByName("NextLevelText"))
        next->component<Text>().text = "Level " + std::to_string(NextLevel(stars));
}

void StartMenu::PlayNext() {
    auto progress = (*GlobalSaveLoad::SaveLoad).LoadPlayerProgress();
    // Stored before the load, so the number is in place when the new scene starts.
    preferences().setInt("LevelNumber", NextLevel(progress.LevelsStars.items()));
    Runtime::current().loadScene(1);
}

void StartMenu::QuitGame() {
    Runtime::current().quit();
}

void registerStartMenu() {
    registerTypes<StartMenu>();
}

}  // namespace Assets::Scripts::MainMenu
