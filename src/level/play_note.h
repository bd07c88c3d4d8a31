#pragma once
// The note pad: an instrument whose child buttons are its notes, left to right. It plays a note on
// each press, follows the player's presses against its phrase and shows the verdict on its lamp.
#include <memory>
#include <vector>

#include "engine/ui/ui.h"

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

    static void describe(auto& d) {
        d.name("PlayNote");
        d.template enumeration<InstrumentSize>({{"Small", 0}, {"Medium", 1}, {"Big", 2}});
        ECHO_FIELD(d, Clip);
        ECHO_FIELD(d, Size);
        ECHO_FIELD(d, WrongSequence);
        ECHO_FIELD(d, RightSequence);
        ECHO_OPERATION(d, CheckCorrection);
        ECHO_OPERATION(d, ResetBlib);
        // Found at start, or handed over by the builder and the verse driver.
        ECHO_STATE(d, Buttons);
        ECHO_STATE(d, Id);
        ECHO_STATE(d, Presses);
        ECHO_STATE(d, ProgresserIterator);
        ECHO_STATE(d, _audioSource);
        ECHO_STATE(d, _myTransform);
        ECHO_STATE(d, _sequence);
        ECHO_STATE(d, _blibColor);
        ECHO_STATE(d, _blib);
        ECHO_STATE(d, _switch);
    }
};

}  // namespace Assets::Scripts::InGameMechanics
