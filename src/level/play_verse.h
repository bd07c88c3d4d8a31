#pragma once
// The verse driver: makes up the level's verse, demonstrates it on the note pads, collects the
// pads' correct repetitions and ranks and stores the win.
#include <memory>
#include <vector>

#include "level/level_displays.h"
#include "level/play_note.h"
#include "engine/ui/ui.h"
#include "progress/player_progress.h"

namespace Assets::Scripts::InGameMechanics {

class PlayVerse : public platform::Component {
public:
    platform::ClipPtr Won;
    platform::Ref<platform::SceneObject> End;
    std::vector<std::shared_ptr<std::vector<int>>> InstrumentNotes;
    std::vector<platform::Ref<PlayNote>> Instruments;
    std::vector<int> Succeeded;

    Utils::PlayerProgress _playerProgress;
    bool _playing = false;
    platform::Ref<Utils::Indicator> _indicator;
    float _timeDelta = 1;
    int _rank = 0;

    void onStart() override;
    void Play();
    void Stop();
    void AddSucceeded(int id);

    // The largest level the game plays: its demonstration still ends within two minutes. A larger
    // stored number plays this level.
    static constexpr int MaxLevel = 999;
    // The level number as the level plays it: the one stored in prefs, from 1 to MaxLevel.
    static int StoredLevel(platform::Preferences& prefs);
    // Notes per instrument for level L and N instruments, and the demonstration's note interval.
    static int NotesPerInstrument(int L, int N);
    static float TimeDelta(int L);

    static void describe(auto& d) {
        d.name("PlayVerse");
        ECHO_FIELD(d, Won);
        ECHO_FIELD(d, End);
        ECHO_OPERATION(d, Play);
        ECHO_OPERATION(d, Stop);
        ECHO_STATE(d, InstrumentNotes);
        ECHO_STATE(d, Instruments);
        ECHO_STATE(d, Succeeded);
        ECHO_STATE(d, _playerProgress);
        ECHO_STATE(d, _playing);
        ECHO_STATE(d, _indicator);
        ECHO_STATE(d, _timeDelta);
        ECHO_STATE(d, _rank);
    }

private:
    platform::Sequence Opening();
    platform::Sequence PlayInstruments();
    platform::Sequence Win();
};

}  // namespace Assets::Scripts::InGameMechanics
