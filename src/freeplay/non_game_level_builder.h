#pragma once
// The free-play builder: one instrument per wanted id from its own templates, placed in the
// container that the row's width calls for and prepared to play. It waits for the loader.
#include <string>
#include <vector>

#include "engine/ui/ui.h"

namespace Assets::Scripts::InGameMechanics {

class NonGameLevelBuilder : public platform::Component {
public:
    // The free-play instrument templates; an instrument id indexes this list.
    std::vector<platform::Ref<platform::SceneObject>> Prefabs;
    // The ids to build, in order; set by the loader.
    std::vector<int> InstrumentsWanted;
    // The container is chosen by whether the first one holds the row at its own size (side by
    // side on a landscape canvas, stacked on an upright one) instead of by its width alone: a row
    // it could hold only scaled down goes to the second one, which scrolls, so that its notes
    // keep their size under a finger.
    bool KeepScale = false;

    std::vector<platform::Ref<platform::SceneObject>> _instruments;
    platform::Ref<platform::SceneObject> _contenter;
    long long _rowWidth = 0;  // W of the build; 0 before it
    float _canvasWidth = 0;  // the canvas width the row was last scaled for
    float _sceneScale = 1;   // the container's scale before the build

    // Builds the row once; called by the loader when "NoGame" is loaded.
    void Initialize();
    // After a turn of the screen the canvas has another width: a row in "ContentOut" is scaled
    // again by the build's rule for the new width, so it still fits the screen.
    void afterFrame() override;
    // Loads the menu (scene 0).
    void MainMenu();

    // The build's debug line: W, two blanks, R, " => " and W / R.
    static std::string WidthLine(long long W, float R);

    static void describe(auto& d) {
        d.name("NonGameLevelBuilder");
        ECHO_FIELD(d, Prefabs);
        ECHO_FIELD(d, KeepScale);
        // Handed over by the loader, or made by the build.
        ECHO_STATE(d, InstrumentsWanted);
        ECHO_STATE(d, _instruments);
        ECHO_STATE(d, _contenter);
        ECHO_STATE(d, _rowWidth);
        ECHO_STATE(d, _canvasWidth);
        ECHO_STATE(d, _sceneScale);
        ECHO_OPERATION(d, Initialize);
        ECHO_OPERATION(d, MainMenu);
    }

private:
    // Whether the built row fits the first container on this canvas at its own size.
    bool fitsUnscaled(platform::Vec2 canvas) const;
};

}  // namespace Assets::Scripts::InGameMechanics
