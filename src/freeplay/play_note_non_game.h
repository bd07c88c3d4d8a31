#pragma once
// The free-play instrument: the level's note pad without a phrase or a verdict. A note sounds
// whenever the pointer enters one of its buttons, so a sliding finger plays every button it
// crosses; the instrument's place in the row shifts it by whole octaves.
#include <vector>

#include "level/play_note.h"
#include "engine/ui/ui.h"

namespace Assets::Scripts::InGameMechanics {

class PlayNoteNonGame : public platform::Component {
public:
    platform::Ref<platform::Image> Presed;  // carried by the template; not read here
    platform::ClipPtr Clip;
    InstrumentSize Size = InstrumentSize::Small;  // carried by the template; not read here
    std::vector<platform::Ref<platform::Button>> Buttons;
    // Octaves above the clip: the place in the row minus half the number of instruments.
    int Id = 0;

    platform::Ref<platform::AudioPlayer> _audioSource;
    platform::SceneObject* _myTransform = nullptr;

    // Collects the buttons left to right and hooks each one's pointer-enter to its note.
    void Initialize();
    static float GetPitch(int id);

private:
    void PlayThisNote(int id);

public:
    static void describe(auto& d) {
        d.name("PlayNoteNonGame");
        d.template enumeration<InstrumentSize>({{"Small", 0}, {"Medium", 1}, {"Big", 2}});
        ECHO_FIELD(d, Presed);
        ECHO_FIELD(d, Clip);
        ECHO_FIELD(d, Size);
        // Set by the builder and by Initialize.
        ECHO_STATE(d, Buttons);
        ECHO_STATE(d, Id);
        ECHO_STATE(d, _audioSource);
        ECHO_STATE(d, _myTransform);
        ECHO_OPERATION(d, Initialize);
    }
};

}  // namespace Assets::Scripts::InGameMechanics
