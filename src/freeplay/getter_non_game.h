#pragma once
// The free-play loader: created by the instrument picker, it survives the change of scene, loads
// "NoGame" and hands the chosen instrument ids to that scene's builder, then goes away.
#include <vector>

#include "engine/ui/ui.h"

namespace Assets::Scripts::MainMenu {

class GetterNonGame : public platform::Component {
public:
    // The chosen instrument ids in slot order, set before Init.
    std::vector<int> Instruments;
    bool _sceneLoaded = false;  // made by OpenLoaded: the row is built at start, without a load

    // Keeps the loader alive across the scene load and starts loading.
    void Init();

    // What the picker does to open free play: a new object "Non Game" of rt with a loader for ids.
    static GetterNonGame& Open(platform::Runtime& rt, const std::vector<int>& ids);
    // A start in free play: "NoGame" is loaded already, so the row is built as the scene's
    // components start, after them, and the first frame shows it.
    static GetterNonGame& OpenLoaded(platform::Runtime& rt, const std::vector<int>& ids);
    void onStart() override;

private:
    platform::Sequence BuildNonGame();
    void Build();

public:
    static void describe(auto& d) {
        d.name("GetterNonGame");
        ECHO_FIELD(d, Instruments);
        ECHO_STATE(d, _sceneLoaded);
        ECHO_OPERATION(d, Init);
    }
};

}  // namespace Assets::Scripts::MainMenu
