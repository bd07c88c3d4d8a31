#pragma once
// A silent audio device that also writes down every clip it is asked to play, with the game time,
// so tests can check what the player heard without a journal in the shipped audio path.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/core/runtime.h"

namespace test {

struct PlayRecord {
    std::string clip;
    float pitch;
    double time;
    bool overlay;
};
using SoundJournal = std::vector<PlayRecord>;

class JournalAudioDevice final : public platform::ForwardingAudioDevice {
public:
    JournalAudioDevice(const platform::Runtime& rt, std::shared_ptr<SoundJournal> journal)
        : ForwardingAudioDevice(platform::makeSilentAudioDevice()),
          rt_(rt),
          journal_(std::move(journal)) {}

    void play(Voice voice, const platform::ClipPtr& clip, float pitch) override {
        journal_->push_back({clip ? clip->name : "", pitch, rt_.time(), false});
        ForwardingAudioDevice::play(voice, clip, pitch);
    }
    void playOverlay(const platform::ClipPtr& clip, float pitch) override {
        journal_->push_back({clip ? clip->name : "", pitch, rt_.time(), true});
        ForwardingAudioDevice::playOverlay(clip, pitch);
    }

private:
    const platform::Runtime& rt_;
    std::shared_ptr<SoundJournal> journal_;
};

// Puts a journalling device on rt; the journal outlives the runtime.
inline std::shared_ptr<SoundJournal> installSoundJournal(platform::Runtime& rt) {
    auto journal = std::make_shared<SoundJournal>();
    rt.setAudioDevice(std::make_unique<JournalAudioDevice>(rt, journal));
    return journal;
}

}  // namespace test
