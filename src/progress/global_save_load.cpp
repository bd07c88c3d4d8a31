#include "progress/global_save_load.h"

#include "engine/core/log.h"
#include "engine/core/type_registry.h"
#include "progress/save_file.h"

namespace Assets::Scripts::Utils {

using platform::log;
using platform::Runtime;

platform::Ref<GlobalSaveLoad> GlobalSaveLoad::SaveLoad;

void GlobalSaveLoad::onCreate() {
    Runtime& rt = runtime();
    rt.keepAlive(object());
    if (SaveLoad && SaveLoad.get() != this) {
        rt.destroy(object());
        return;
    }
    SaveLoad = this;
}

std::string GlobalSaveLoad::SavePath() const {
    return runtime().dataDir() + "/sav.sav";
}

PlayerProgress GlobalSaveLoad::LoadPlayerProgress() {
    const std::string path = SavePath();
    LoadResult first = loadSaveFileRetrying(path);
    if (first.outcome == LoadOutcome::Loaded) {
        notSaving_.clear();
        return first.progress;
    }
    PlayerProgress fresh = firstRunProgress();
    if (first.outcome == LoadOutcome::Unreadable) {
        // It may be a good save that a passing fault hides: left where it is, and not written over.
        notSaving_ = first.error + "; it is left as it is";
        log("progress: " + first.error + "; it is left in place and this run plays without saving");
        return fresh;
    }
    if (first.outcome == LoadOutcome::Damaged) {
        std::string aside = moveAside(path);
        if (aside.empty()) {
            // It could not be kept aside, so it is not written over either: play on from memory.
            notSaving_ = first.error + "; it could not be kept aside";
            log("progress: " + first.error +
                "; it cannot be kept aside, so it stays in place and this run plays without saving");
            return fresh;
        }
        log("progress: " + first.error + "; kept as " + aside + " and started afresh");
    }
    notSaving_.clear();
    std::string error;
    if (!saveMerged(path, fresh, &error)) {
        log("progress: cannot create the save file: " + error);
        return fresh;
    }
    LoadResult again = loadSaveFileRetrying(path);
    if (again.outcome == LoadOutcome::Loaded) return again.progress;
    log("progress: cannot read back the new save file: " + again.error);
    return fresh;
}

void GlobalSaveLoad::SavePlayerProgress(const PlayerProgress& pp) {
    if (!notSaving_.empty()) {
        log("progress: not saved: " + notSaving_);
        return;
    }
    std::string error;
    if (!saveMerged(SavePath(), pp, &error)) log("progress: cannot save: " + error);
}

void GlobalSaveLoad::DestroySave() {
    // A copy that is removing itself hands the reset to the live store.
    if (SaveLoad && SaveLoad.get() != this) return SaveLoad->DestroySave();
    if (!notSaving_.empty()) {
        log("progress: not reset: " + notSaving_);
    } else {
        // A reset replaces the record outright: merging would bring the old wins back.
        std::string error;
        if (!writeSaveFile(SavePath(), resetProgress(), &error))
            log("progress: cannot save: " + error);
    }
    runtime().loadScene(0);
}

void registerProgressComponents() {
    platform::registerTypes<GlobalSaveLoad>();
}

}  // namespace Assets::Scripts::Utils
