#pragma once
// The instrument picker of the menu. The level pages hand it the progress record's ranks list;
// it reads only the list's sum (the led total), which unlocks instruments and slots.
#include <memory>

#include "platform/ui.h"
#include "progress/player_progress.h"

namespace Assets::Scripts::MainMenu {

class InstrumentsGetter : public platform::Component {
public:
    // The record's ranks list itself, shared with the level pages that loaded it; never written.
    std::shared_ptr<const Utils::IntList> Availables = std::make_shared<Utils::IntList>();

    // The led total: the sum of Availables, computed afresh on every use.
    long long LedTotal() const;

    static void describe(auto& d) {
        d.name("InstrumentsGetter");
        ECHO_STATE(d, Availables);
    }
};

}  // namespace Assets::Scripts::MainMenu
