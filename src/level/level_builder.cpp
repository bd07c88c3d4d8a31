/*
 * Fills the level's row with instrument copies on creation and switches levels through the stored
 * "LevelNumber". The navigation methods write that preference before loading a scene, because
 * onCreate takes its level from there.
 */
#include "level/level_builder.h"

#include <algorithm>

#include "level/instrument_snap.h"
#include "level/play_verse.h"
#include "engine/core/log.h"
#include "engine/ui/messages.h"

namespace Assets::Scripts::InGameMechanics {

using namespace platform;
using Utils::InstrumentSnap;

// C must be above zero, which onCreate checks first. With L = 25, C = 5 and k = 1, 29 % 5 gives 4,
// and the range 20 to 39 turns that into 0.
int LevelBuilder::TemplateIndex(int L, int k, int C) {
    int i = static_cast<int>((1 + 3 * static_cast<long long>(k) + L) % C);
    if (4 * C <= L && L < 8 * C) i = i % 4;  // these levels draw only on the first four templates
    return i;
}

void LevelBuilder::onCreate() {
    const int stored = preferences().getInt("LevelNumber", 1);
    const int L = PlayVerse::StoredLevel(preferences());
    if (stored > L)
        log("level " + std::to_string(stored) + " is beyond the largest level; playing level " +
            std::to_string(L));
    LevelNumber = L;
    const int C = static_cast<int>(Prefabs.size());
    if (C == 0)
        throw MissingPart(object().path() + ": the level builder has no instrument templates");

    std::vector<SceneObject*> rows = findAllWithTag("Contenter");
    // Up to 8 * C the loop below makes at most two copies, so the first row serves without
    // scrolling.
    if (L > 8 * C) {
        if (rows.size() < 2)
            throw MissingPart("a scrolling level needs two objects tagged \"Contenter\"");
        _contenter = rows[1];
    } else {
        if (rows.empty()) throw MissingPart("no object tagged \"Contenter\"");
        _contenter = rows[0];
        // No width is known yet; unless the call after the loop supplies one, CenterContent
        // measures the content itself.
        requireOneOf<InstrumentSnap>().Disable(0);
    }

    _levelNum = &findWithTag("LevelText").component<Text>();
    _levelNum->text = tr("Level {n}", {{"n", std::to_string(L)}});

    float W = 0;
    for (int k = 0;; ++k) {
        const int i = TemplateIndex(L, k, C);
        SceneObject& copy = runtime().instantiate(*Prefabs[i]);
        copy.setParent(_contenter.get(), true);
        copy.setLocalPosition({0, 0, 0});
        copy.setLocalScale({1, 1, 1});
        W += copy.size().x;
        if (k >= 1) {
            W += 90;
            if (4 * C * k > 64) break;
        }
        // One copy per 4 * C levels, rounded up: C = 5 and L = 45 stop at k = 2 with three copies.
        // The break above caps long rows, here at five.
        if (4 * C * (k + 1) >= L) break;
    }
    if (W < 0.9f * screenSize().x) requireOneOf<InstrumentSnap>().Disable(W);
}

void LevelBuilder::LoadLevel(int level) {
    preferences().setInt("LevelNumber", level);
    runtime().loadScene(1);
}

void LevelBuilder::NextLevel() {
    // This may pass the largest level; onCreate then plays the level StoredLevel returns.
    preferences().setInt("LevelNumber", LevelNumber + 1);
    runtime().loadScene(1);
}

void LevelBuilder::RetryLevel() {
    preferences().setInt("LevelNumber", LevelNumber);
    runtime().loadScene(1);
}

void LevelBuilder::MainMenu() {
    preferences().setInt("LevelNumber", LevelNumber + 1);
    runtime().loadScene(0);
}

}  // namespace Assets::Scripts::InGameMechanics
