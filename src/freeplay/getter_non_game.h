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

    // Keeps the loader alive across the scene load and starts loading.
    void Init();

    // What the picker does to open free play: a new object "Non Game" of rt with a loader for ids.
    static GetterNonGame& Open(platform::Runtime& rt, const std::vector<int>& ids);

private:
    platform::Sequence BuildNonGame();

public:
    static void describe(auto& d) {
        d.name("GetterNonGame");
        ECHO_FIELD(d, Instruments);
        ECHO_OPERATION(d, Init);
    }
};

}  // namespace Assets::Scripts::MainMenu
