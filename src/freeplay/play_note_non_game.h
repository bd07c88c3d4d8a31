#pragma once
// The free-play instrument: the level's note pad without a phrase or a verdict. A note sounds
// whenever the pointer enters one of its buttons, so a sliding finger plays every button it
// crosses; the instrument's place in the row shifts it by whole octaves.
#include <vector>

#include "level/play_note.h"
#include "platform/ui.h"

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
};

void registerPlayNoteNonGame();

}  // namespace Assets::Scripts::InGameMechanics
