#pragma once
// The note pad: an instrument whose child buttons are its notes, left to right. It plays a note on
// each press, follows the player's presses against its phrase and shows the verdict on its lamp.
#include <memory>
#include <vector>

#include "platform/ui.h"

namespace Assets::Scripts::InGameMechanics {

enum class InstrumentSize { Small = 0, Medium = 1, Big = 2 };

class PlayNote : public platform::Component {
public:
    platform::ClipPtr Clip;
    InstrumentSize Size = InstrumentSize::Small;
    platform::ClipPtr WrongSequence;
    platform::ClipPtr RightSequence;
    std::vector<platform::Ref<platform::Button>> Buttons;
    int Id = 0;
    // The pad's phrase: the very array the verse driver keeps for this pad.
    std::shared_ptr<const std::vector<int>> Presses = std::make_shared<std::vector<int>>();
    int ProgresserIterator = 0;

    platform::Ref<platform::AudioPlayer> _audioSource;
    platform::SceneObject* _myTransform = nullptr;
    bool _sequence = false;
    platform::Color _blibColor;
    platform::Ref<platform::Image> _blib;
    platform::Ref<platform::Image> _switch;

    void onStart() override;
    static float GetPitch(int id);
    void CheckCorrection();

    // Reached through the note buttons' pointer hooks (and the demonstration's dispatched presses).
    void PlayThisNote(int id);
    void Progresser(int id);
    void ResetBlib();
};

void registerPlayNote();

}  // namespace Assets::Scripts::InGameMechanics
