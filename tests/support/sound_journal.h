#pragma once
// A silent audio device that also writes down every clip it is asked to play, with the game time,
// so tests can check what the player heard without a journal in the shipped audio path.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_device.h"
#include "platform/runtime.h"

namespace test {

struct PlayRecord {
    std::string clip;
    float pitch;
    double time;
    bool overlay;
};
using SoundJournal = std::vector<PlayRecord>;

class JournalAudioDevice final : public platform::AudioDevice {
public:
    JournalAudioDevice(const platform::Runtime& rt, std::shared_ptr<SoundJournal> journal)
        : rt_(rt), journal_(std::move(journal)), inner_(platform::makeSilentAudioDevice()) {}

    Voice newVoice() override { return inner_->newVoice(); }
    void releaseVoice(Voice voice) override { inner_->releaseVoice(voice); }
    void play(Voice voice, const platform::ClipPtr& clip, float pitch) override {
        journal_->push_back({clip ? clip->name : "", pitch, rt_.time(), false});
        inner_->play(voice, clip, pitch);
    }
    void stop(Voice voice) override { inner_->stop(voice); }
    bool isPlaying(Voice voice) const override { return inner_->isPlaying(voice); }
    void playOverlay(const platform::ClipPtr& clip, float pitch) override {
        journal_->push_back({clip ? clip->name : "", pitch, rt_.time(), true});
        inner_->playOverlay(clip, pitch);
    }
    void advance(double seconds) override { inner_->advance(seconds); }
    void setPaused(bool paused) override {
        AudioDevice::setPaused(paused);
        inner_->setPaused(paused);
    }
    void setVolume(float volume) override {
        AudioDevice::setVolume(volume);
        inner_->setVolume(volume);
    }

private:
    const platform::Runtime& rt_;
    std::shared_ptr<SoundJournal> journal_;
    std::unique_ptr<platform::AudioDevice> inner_;
};

// Puts a journalling device on rt; the journal outlives the runtime.
inline std::shared_ptr<SoundJournal> installSoundJournal(platform::Runtime& rt) {
    auto journal = std::make_shared<SoundJournal>();
    rt.setAudioDevice(std::make_unique<JournalAudioDevice>(rt, journal));
    return journal;
}

}  // namespace test
