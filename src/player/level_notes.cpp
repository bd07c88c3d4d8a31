#include "player/level_notes.h"

#include <algorithm>

#include "engine/ui/messages.h"

namespace echoband {

using Assets::Scripts::InGameMechanics::PlayVerse;
using Assets::Scripts::Utils::Signal;
using Assets::Scripts::Utils::TimeRank;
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

void RankTitle::translateTexts() {
    for (std::string& title : Titles) title = tr(title);
}

void FirstHint::translateTexts() {
    Watch = tr(Watch);
    Repeat = tr(Repeat);
}

void FirstHint::onStart() {
    if (PlayVerse::StoredLevel(preferences()) != 1 || preferences().getInt(kDoneKey, 0) != 0) {
        object().setActive(false);
        return;
    }
    _verse = findOneOf<PlayVerse>();
    _signal = findOneOf<Signal>();
    _time = findOneOf<TimeRank>();
}

void FirstHint::onFrame() {
    const PlayVerse* verse = _verse.get();
    Text* text = object().tryComponent<Text>();
    if (!_known) {
        // The verse driver reads the progress record first; until it has, say nothing.
        if (text) text->text.clear();
        if (!verse || verse->InstrumentNotes.empty()) return;
        _known = true;
        // A record from before this hint existed may already hold a win. A first run's record
        // holds one entry of 0 already, which a win with no leds would also leave.
        const auto& stars = verse->_playerProgress.LevelsStars;
        _doneBefore = stars.Count() > 1 || (stars.Count() == 1 && stars[0] > 0);
    }
    if (verse && (_doneBefore || won(*verse))) {
        preferences().setInt(kDoneKey, 1);
        object().setActive(false);
        return;
    }
    const Signal* signal = _signal.get();
    const TimeRank* time = _time.get();
    // The player's turn: the allowance drains, and no demonstration is playing.
    const bool repeating = time && time->runningDrains() > 0 && !(signal && signal->_signaling);
    if (text) text->text = repeating ? Repeat : Watch;
}

}  // namespace echoband
