#include "level/play_verse.h"

#include <algorithm>
#include <cmath>

#include "level/instrument_snap.h"
#include "engine/ui/input.h"
#include "progress/global_save_load.h"
#include "widgets/palette.h"

namespace Assets::Scripts::InGameMechanics {

using namespace platform;
using Utils::GlobalSaveLoad;
using Utils::InstrumentSnap;
using Utils::Signal;
using Utils::TimeRank;

int PlayVerse::StoredLevel(Preferences& prefs) {
    return std::clamp(prefs.getInt("LevelNumber", 1), 1, MaxLevel);
}

float PlayVerse::TimeDelta(int L) {
    const long long r = (static_cast<long long>(L) - 1) % 16;
    return 1.f - static_cast<float>(r) / 24.f;
}

int PlayVerse::NotesPerInstrument(int L, int N) {
    // In 64 bits, so that no level number can overflow the sum.
    const long long a = (static_cast<long long>(L) + 12) / 14;
    const long long b = (static_cast<long long>(L) + 15) / 16;  // L / 16 rounded up, for L >= 1
    int m = static_cast<int>(std::ceil(static_cast<float>(a + b) / static_cast<float>(N)));
    if (m == 1) m = 2;
    return m;
}

void PlayVerse::onStart() {
    startSequence(Opening());
}

Sequence PlayVerse::Opening() {
    GlobalSaveLoad& store = *GlobalSaveLoad::SaveLoad;
    _playerProgress = store.LoadPlayerProgress();
    co_await seconds(0.2f);

    Instruments.clear();
    for (PlayNote* pad : findAllOf<PlayNote>()) Instruments.emplace_back(pad);
    const int N = static_cast<int>(Instruments.size());
    _indicator = &requireOneOf<Utils::Indicator>();
    const int L = StoredLevel(preferences());
    _timeDelta = TimeDelta(L);
    const int m = NotesPerInstrument(L, std::max(1, N));
    _indicator->Initialize(N);
    for (int i = 0; i < N; ++i) {
        PlayNote& pad = *Instruments[i];
        pad.Id = i;
        auto notes = std::make_shared<std::vector<int>>(static_cast<size_t>(m));
        const int buttons = static_cast<int>(pad.Buttons.size());
        // The rightmost button is never drawn.
        for (int& n : *notes) n = random().range(0, buttons - 1);
        InstrumentNotes.push_back(notes);
        pad.Presses = notes;
    }
    requireOneOf<Signal>().StopSignal();
    requireOneOf<TimeRank>().TimeAllowed = 3.f * static_cast<float>(N * m);
    co_await seconds(1.f);
    Play();
}

void PlayVerse::Play() {
    _playing = true;
    startSequence(PlayInstruments());
}

void PlayVerse::Stop() {
    _playing = false;
}

Sequence PlayVerse::PlayInstruments() {
    // Across every wait the strip, the signal and the pads are held as checked handles: any of
    // them may be destroyed meanwhile, and following an empty one ends this sequence with a log.
    Ref<InstrumentSnap> strip = &requireOneOf<InstrumentSnap>();
    Ref<Signal> signal = &requireOneOf<Signal>();
    signal->StartSignal();
    for (auto& pad : strip->Instruments) pad->object().component<GroupFade>().catchesInput = false;
    strip->FocusInstrument();
    const int N = static_cast<int>(Instruments.size());
    for (int i = 0; i < N && _playing; ++i) {
        if (std::find(Succeeded.begin(), Succeeded.end(), i) != Succeeded.end()) continue;
        strip->HeldInstrument = i;
        strip->FocusInstrument();
        co_await seconds(1.f);
        Ref<PlayNote> pad = Instruments[static_cast<size_t>(i)];
        const std::shared_ptr<std::vector<int>> notes = InstrumentNotes.at(static_cast<size_t>(i));
        for (size_t j = 0; j < notes->size(); ++j) {
            SceneObject& key = pad->Buttons.at(static_cast<size_t>((*notes)[j]))->object();
            PointerInput::sendPointerDown(key);
            PointerInput::sendSubmit(key);
            pad->ProgresserIterator = 0;
            co_await seconds(_timeDelta);
            if (!_playing) break;
        }
    }
    auto firstNamed = [this](const char* name) -> Button& {
        for (Button* b : findAllOf<Button>())
            if (b->object().name() == name) return *b;
        throw MissingPart(std::string("no active button named \"") + name + "\"");
    };
    firstNamed("Stop").object().component<Image>().setEnabled(false);
    firstNamed("Play").object().component<Image>().setEnabled(true);
    signal->StopSignal();
    requireOneOf<TimeRank>().Init();
    for (auto& pad : strip->Instruments) pad->object().component<GroupFade>().catchesInput = true;
    strip->StopFocus();
}

void PlayVerse::AddSucceeded(int id) {
    // Each pad counts once toward the win: repeating a pad that is already right adds nothing.
    if (std::find(Succeeded.begin(), Succeeded.end(), id) != Succeeded.end()) return;
    // No report counts before the verse is drawn, nor one whose lamp cannot light yet: a lamp that
    // failed to light would leave the pad counted but dark, and the level could not be won.
    if (id < 0 || id >= static_cast<int>(Instruments.size())) return;
    _indicator->Succed(id);
    Succeeded.push_back(id);
    if (Succeeded.size() >= Instruments.size()) {
        TimeRank& timeRank = requireOneOf<TimeRank>();
        timeRank.stopAllSequences();
        _rank = static_cast<int>(std::ceil(timeRank.Ta / timeRank.TimeAllowed * 3.f));
        startSequence(Win());
    }
}

Sequence PlayVerse::Win() {
    co_await nextFrame();
    co_await nextFrame();
    Ref<AudioPlayer> audio = &findWithTag("SoundCtrl").component<AudioPlayer>();
    audio->clip = Won;
    audio->pitch = 1;
    audio->playOverlay(Won);
    audio->play();

    const int L = StoredLevel(preferences());
    Utils::IntList& stars = _playerProgress.LevelsStars;
    if (stars.Count() > L - 1) {
        if (stars[L - 1] < _rank) stars.Set(L - 1, _rank);
    } else {
        // A level opened past the record's end (by --level or an edited preference) keeps its own
        // entry: the levels before it are recorded unwon, so its rank is not credited to another.
        while (stars.Count() < L - 1) stars.Add(0);
        stars.Add(_rank);
    }
    (*GlobalSaveLoad::SaveLoad).SavePlayerProgress(_playerProgress);
    preferences().setInt("CurrentPage", L / 16);

    SceneObject& end = *End;
    end.setActive(true);
    SceneObject& rank = end.child("Rank");
    for (int k = 0; k < rank.childCount(); ++k)
        rank.childAt(k)->component<Image>().color = k < _rank ? Utils::palette(preferences()).right : kUnlit;
    Ref<GroupFade> fade = &end.component<GroupFade>();
    while (fade->alpha < 1) {
        fade->alpha += frameTime();
        co_await nextFrame();
    }
    co_await seconds(0.1f);
    // Named before the wait: a capturing lambda written inside the co_await is miscompiled.
    auto quiet = [audio] { return !audio || !audio->isPlaying(); };
    co_await until(quiet);
}

}  // namespace Assets::Scripts::InGameMechanics
