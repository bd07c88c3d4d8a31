/*
 * Turns the buttons of one instrument into keys a semitone apart. Initialize must run before a
 * note can sound, since it finds the shared audio player and hooks the buttons; both hook
 * callbacks then use GetPitch with the same key and octave shift.
 */
#include "freeplay/play_note_non_game.h"

#include <algorithm>
#include <cmath>

namespace Assets::Scripts::InGameMechanics {

using namespace platform;

void PlayNoteNonGame::Initialize() {
    _myTransform = &object();
    _audioSource = &findWithTag("SoundCtrl").component<AudioPlayer>();
    Buttons.clear();
    for (auto& child : object().children())
        if (Button* b = child->tryComponent<Button>()) Buttons.emplace_back(b);
    // A button's index becomes its note, so the sort has to come before the hooks below capture k;
    // child order alone need not follow the keyboard.
    std::sort(Buttons.begin(), Buttons.end(), [](const Ref<Button>& a, const Ref<Button>& b) {
        return a->object().anchoredPosition().x < b->object().anchoredPosition().x;
    });
    for (size_t k = 0; k < Buttons.size(); ++k) {
        Ref<PlayNoteNonGame> self = this;
        const int note = static_cast<int>(k);
        // A finger landing between frames sounds its key at once; PlayThisNote follows in the
        // frame and keeps that sound.
        Buttons[k]->object().addComponent<PointerHook>().add(
            PointerHook::Event::PointerEnter,
            [self, note] {
                if (PlayNoteNonGame* i = self.get()) i->PlayThisNote(note);
            },
            [self, note] {
                if (PlayNoteNonGame* i = self.get())
                    i->_audioSource->playAhead(i->Clip, GetPitch(note + 12 * i->Id));
            });
    }
}

// Twelve steps double the pitch: key 3 with Id -1 gives 3 - 12 = -9, a factor of about 0.595.
float PlayNoteNonGame::GetPitch(int id) {
    return std::pow(2.f, static_cast<float>(id) / 12.f);
}

void PlayNoteNonGame::PlayThisNote(int id) {
    AudioPlayer& audio = *_audioSource;
    audio.pitch = GetPitch(id + 12 * Id);
    audio.clip = Clip;
    audio.play();
}

}  // namespace Assets::Scripts::InGameMechanics
