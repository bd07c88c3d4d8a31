#include "level/play_note.h"

#include <algorithm>
#include <cmath>

#include "level/play_verse.h"
#include "widgets/palette.h"

namespace Assets::Scripts::InGameMechanics {

using namespace platform;

void PlayNote::onStart() {
    _myTransform = &object();
    _audioSource = &findWithTag("SoundCtrl").component<AudioPlayer>();
    Buttons.clear();
    for (auto& child : object().children())
        if (Button* b = child->tryComponent<Button>()) Buttons.emplace_back(b);
    std::sort(Buttons.begin(), Buttons.end(), [](const Ref<Button>& a, const Ref<Button>& b) {
        return a->object().anchoredPosition().x < b->object().anchoredPosition().x;
    });
    // The last hop of a tap: the key's pointer hook calls this handler, which plays the note
    // (PlayThisNote, then AudioPlayer::play and the audio device) and follows the phrase.
    // A touch that arrives between frames starts its note at once; PlayThisNote follows in the
    // frame, where the same note keeps sounding and the phrase moves on as for any press.
    for (size_t k = 0; k < Buttons.size(); ++k) {
        Ref<PlayNote> self = this;
        int note = static_cast<int>(k);
        Buttons[k]->object().addComponent<PointerHook>().add(
            PointerHook::Event::PointerDown,
            [self, note] {
                if (PlayNote* pad = self.get()) pad->PlayThisNote(note);
            },
            [self, note] {
                if (PlayNote* pad = self.get()) pad->_audioSource->playAhead(pad->Clip, GetPitch(note));
            });
    }
    SceneObject& blib = object().child("Blib");
    _blib = &blib.child("Led").component<Image>();
    _switch = &blib.child("Switch").component<Image>();
}

float PlayNote::GetPitch(int id) {
    return std::pow(2.f, static_cast<float>(id) / 12.f);
}

void PlayNote::PlayThisNote(int id) {
    AudioPlayer& audio = *_audioSource;
    audio.pitch = GetPitch(id);
    audio.clip = Clip;
    audio.play();
    Progresser(id);
}

void PlayNote::Progresser(int id) {
    const int K = static_cast<int>(Presses->size());
    // Before the verse is drawn the pad has no phrase, and a press there completes nothing.
    if (K == 0) return;
    if (ProgresserIterator > K - 1)
        ProgresserIterator = 0;
    else
        ProgresserIterator += 1;
    if (ProgresserIterator >= 1 && (*Presses)[static_cast<size_t>(ProgresserIterator - 1)] != id)
        ProgresserIterator = 0;
    _sequence = ProgresserIterator == K;
    if (_sequence) invoke(&PlayNote::CheckCorrection, 0.13f);
}

void PlayNote::CheckCorrection() {
    if (_sequence) requireOneOf<PlayVerse>().AddSucceeded(Id);
    AudioPlayer& audio = *_audioSource;
    audio.pitch = 1;
    audio.clip = _sequence ? RightSequence : WrongSequence;
    audio.play();
    Image& sw = *_switch;
    sw.object().component<Button>().interactable = false;
    Image& lamp = *_blib;
    _blibColor = lamp.color;
    lamp.color = _sequence ? Utils::palette(preferences()).right : Utils::palette(preferences()).wrong;
    if (!_sequence) invoke(&PlayNote::ResetBlib, 0.5f);
    Utils::showVerdictMark(lamp.object(), _sequence);
}

void PlayNote::ResetBlib() {
    _blib->color = _blibColor;
    Utils::hideVerdictMark(_blib->object());
    _switch->object().component<Button>().interactable = true;
}

}  // namespace Assets::Scripts::InGameMechanics
