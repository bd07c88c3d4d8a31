#include "freeplay/non_game_level_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "freeplay/play_note_non_game.h"
#include "engine/core/log.h"
#include "engine/ui/layout.h"

namespace Assets::Scripts::InGameMechanics {

using namespace platform;

namespace {

// A float in its shortest decimal form ("800", "1.3875"): the fewest decimals that read back as the
// same float. (The browser build's libc++ has no floating-point to_chars.)
std::string shortest(float v) {
    char buf[64];
    for (int decimals = 0; decimals <= 9; ++decimals) {
        std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v) return buf;
    }
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

}  // namespace

std::string NonGameLevelBuilder::WidthLine(long long W, float R) {
    return std::to_string(W) + "  " + shortest(R) + " => " + shortest(static_cast<float>(W) / R);
}

bool NonGameLevelBuilder::fitsUnscaled(Vec2 canvas) const {
    const LayoutGroup* group = _contenter->tryComponent<LayoutGroup>();
    const size_t n = _instruments.size();
    const float gaps = n > 1 && group ? group->spacing * static_cast<float>(n - 1) : 0;
    float widest = 0, across = gaps, down = gaps;
    for (const auto& i : _instruments) {
        const Vec2 size = i->size();
        widest = std::max(widest, size.x);
        across += size.x;
        down += size.y;
    }
    // Upright, the first container stacks the row; it may take three quarters of the height.
    if (canvas.y > canvas.x) return widest <= canvas.x && down <= 0.75f * canvas.y;
    return across <= canvas.x;
}

void NonGameLevelBuilder::Initialize() {
    std::vector<SceneObject*> containers = findAllWithTag("Contenter");
    if (containers.empty()) throw MissingPart("no object tagged \"Contenter\"");
    _contenter = containers[0];

    // Every copy exists before any is attached. An id without a template is left out with a log
    // line, so one bad id does not cost the player the rest of the row.
    _instruments.clear();
    long long W = 0;  // in 64 bits: a long list of wide templates must not wrap round
    for (int id : InstrumentsWanted) {
        if (id < 0 || id >= static_cast<int>(Prefabs.size()) || !Prefabs[id]) {
            log("free play: no instrument template " + std::to_string(id) + " (there are " +
                std::to_string(Prefabs.size()) + "); left out");
            continue;
        }
        const int j = static_cast<int>(_instruments.size());
        SceneObject& copy = runtime().instantiate(*Prefabs[id]);
        _instruments.emplace_back(&copy);
        W += static_cast<long long>(copy.size().x) + 10LL * j;
    }
    const int n = static_cast<int>(_instruments.size());

    const Vec2 canvas = _contenter->root().size();
    const float R = canvas.x;
    debug(WidthLine(W, R));
    if (KeepScale ? !fitsUnscaled(canvas) : static_cast<float>(W) / R > 1.651f) {
        if (containers.size() < 2)
            throw MissingPart("a wide row needs two objects tagged \"Contenter\"");
        _contenter = containers[1];
    }
    _rowWidth = W;
    _canvasWidth = R;
    _sceneScale = _contenter->localScale().x;
    if (static_cast<float>(W) > R && _contenter->name() == "ContentOut") {
        const float s = R / static_cast<float>(W);
        _contenter->setLocalScale({s, s, s});
    }

    for (int j = 0; j < n; ++j) {
        SceneObject& instrument = *_instruments[j];
        instrument.setParent(_contenter.get(), false);
        instrument.setLocalPosition({0, 0, 0});
        instrument.setLocalScale({1, 1, 1});
        GroupFade& fade = instrument.component<GroupFade>();
        fade.alpha = 1;
        fade.interactable = true;
        PlayNoteNonGame& play = instrument.component<PlayNoteNonGame>();
        play.Id = j - n / 2;
        play.Initialize();
    }
    // Laid out at once, so that what places the row after this frame (its scroll limits) sees
    // the row's real width, and the row's first frame shows it in place rather than a frame late.
    runtime().layout();
}

void NonGameLevelBuilder::afterFrame() {
    if (_rowWidth <= 0 || !_contenter || _contenter->name() != "ContentOut") return;
    const float R = _contenter->root().size().x;
    if (R == _canvasWidth) return;
    _canvasWidth = R;
    const float W = static_cast<float>(_rowWidth);
    const float s = W > R ? R / W : _sceneScale;
    _contenter->setLocalScale({s, s, s});
}

void NonGameLevelBuilder::MainMenu() {
    runtime().loadScene(0);
}

}  // namespace Assets::Scripts::InGameMechanics
