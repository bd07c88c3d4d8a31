#pragma once
// The progress store: the one component that reads and writes the save file. The first one
// created lives for the whole run; a later copy removes itself.
#include <string>

#include "engine/core/runtime.h"
#include "progress/player_progress.h"

namespace Assets::Scripts::Utils {

class GlobalSaveLoad : public platform::Component {
public:
    // The live store; empty until the menu scene has created one.
    static platform::Ref<GlobalSaveLoad> SaveLoad;

    void onCreate() override;

    // A new record read from the save file. A missing file is replaced by a first-run record; a
    // damaged one is kept aside under a new name first, so nothing the player earned is lost. A
    // damaged one that cannot be kept aside, or one that cannot be read (after a few tries), is
    // left in place and the run plays on without saving until a load reads a save again.
    PlayerProgress LoadPlayerProgress();
    // Writes pp to the save file, keeping the better rank of each level that another run on the
    // same folder saved meanwhile. A failed write is logged and leaves the old file.
    void SavePlayerProgress(const PlayerProgress& pp);
    // Resets the progress to an empty record and reloads the menu.
    void DestroySave();

    std::string SavePath() const;

    static void describe(auto& d) {
        d.name("GlobalSaveLoad");
        ECHO_OPERATION(d, DestroySave);
        ECHO_STATE(d, notSaving_);
    }

private:
    std::string notSaving_;  // why this run does not save, or empty while it does
};

// Registers the store for scene files.
void registerProgressComponents();

}  // namespace Assets::Scripts::Utils
