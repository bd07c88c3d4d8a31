#pragma once
// The level stage's builder: turns the stored level number into a row of instruments, captions the
// level, and carries the level scene's navigation.
#include <vector>

#include "engine/ui/ui.h"

namespace Assets::Scripts::InGameMechanics {

class LevelBuilder : public platform::Component {
public:
    int LevelNumber = 1;
    std::vector<platform::Ref<platform::SceneObject>> Prefabs;  // the instrument templates

    platform::Ref<platform::SceneObject> _contenter;
    platform::Ref<platform::Text> _levelNum;

    void onCreate() override;

    void LoadLevel(int level);
    void NextLevel();
    void RetryLevel();
    void MainMenu();

    // The template index of the k-th instrument of level L with C templates.
    static int TemplateIndex(int L, int k, int C);

    static void describe(auto& d) {
        d.name("LevelBuilder");
        ECHO_FIELD(d, Prefabs);
        ECHO_OPERATION(d, LoadLevel);
        ECHO_OPERATION(d, NextLevel);
        ECHO_OPERATION(d, RetryLevel);
        ECHO_OPERATION(d, MainMenu);
        ECHO_STATE(d, LevelNumber);  // read from the preferences at creation
        ECHO_STATE(d, _contenter);
        ECHO_STATE(d, _levelNum);
    }
};

}  // namespace Assets::Scripts::InGameMechanics
