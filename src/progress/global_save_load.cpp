#include "progress/global_save_load.h"

#include "platform/log.h"
#include "platform/type_registry.h"
#include "progress/save_file.h"

namespace Assets::Scripts::Utils {

using platform::log;
using platform::Runtime;

platform::Ref<GlobalSaveLoad> GlobalSaveLoad::SaveLoad;

void GlobalSaveLoad::onCreate() {
    Runtime& rt = Runtime::current();
    rt.keepAlive(object());
    if (SaveLoad && SaveLoad.get() != this) {
        rt.destroy(object());
        return;
    }
    SaveLoad = this;
}

std::string GlobalSaveLoad::SavePath() const {
    return Runtime::current().dataDir() + "/sav.sav";
}

PlayerProgress GlobalSaveLoad::LoadPlayerProgress() {
    const std::string path = SavePath();
    LoadResult first = loadSaveFile(path);
    if (first.outcome == LoadOutcome::Loaded) return first.progress;
    PlayerProgress fresh = firstRunProgress();
    if (first.outcome == LoadOutcome::Damaged) {
        std::string aside = moveAside(path);
        if (aside.empty()) {
            // It could not be kept aside, so it is not written over either: play on from memory.
            log("progress: " + first.error + "; it stays in place and this run starts afresh");
            return fresh;
        }
        log("progress: " + first.error + "; kept as " + aside + " and started afresh");
    }
    std::string error;
    if (!writeSaveFile(path, fresh, &error)) {
        log("progress: cannot create the save file: " + error);
        return fresh;
    }
    LoadResult again = loadSaveFile(path);
    if (again.outcome == LoadOutcome::Loaded) return again.progress;
    log("progress: cannot read back the new save file: " + again.error);
    return fresh;
}

void GlobalSaveLoad::SavePlayerProgress(const PlayerProgress& pp) {
    std::string error;
    if (!writeSaveFile(SavePath(), pp, &error)) log("progress: cannot save: " + error);
}

void GlobalSaveLoad::DestroySave() {
    // A copy that is removing itself hands the reset to the live store.
    if (SaveLoad && SaveLoad.get() != this) return SaveLoad->DestroySave();
    SavePlayerProgress(resetProgress());
    Runtime::current().loadScene(0);
}

void registerProgressComponents() {
    platform::registerTypes<GlobalSaveLoad>();
}

}  // namespace Assets::Scripts::Utils
