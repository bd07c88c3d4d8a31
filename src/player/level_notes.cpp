#include "player/level_notes.h"

#include <algorithm>

namespace echoband {

using Assets::Scripts::InGameMechanics::PlayVerse;
using Assets::Scripts::Utils::Signal;
using namespace platform;

namespace {

// The verse driver has ranked a win once every pad is repeated.
bool won(const PlayVerse& verse) {
    return !verse.Instruments.empty() && verse.Succeeded.size() >= verse.Instruments.size();
}

}  // namespace

void RankTitle::onFrame() {
    if (!_verse) _verse = findOneOf<PlayVerse>();
    const PlayVerse* verse = _verse.get();
    Text* text = object().tryComponent<Text>();
    if (!verse || !text || Titles.empty() || !won(*verse)) return;
    const int k = std::clamp(verse->_rank, 0, static_cast<int>(Titles.size()) - 1);
    text->text = Titles[static_cast<size_t>(k)];
}

void FirstHint::onStart() {
    if (PlayVerse::StoredLevel() != 1 || preferences().getInt(kDoneKey, 0) != 0) {
        object().setActive(false);
        return;
    }
    _verse = findOneOf<PlayVerse>();
    _signal = findOneOf<Signal>();
}

void FirstHint::onFrame() {
    const PlayVerse* verse = _verse.get();
    if (verse && won(*verse)) {
        preferences().setInt(kDoneKey, 1);
        object().setActive(false);
        return;
    }
    const Signal* signal = _signal.get();
    // Before the first demonstration starts the player has nothing to repeat yet either.
    const bool watching =
        !verse || (signal && signal->_signaling) || verse->InstrumentNotes.empty();
    if (Text* text = object().tryComponent<Text>()) text->text = watching ? Watch : Repeat;
}

}  // namespace echoband
