#pragma once
// The sound backend behind the scene's audio player. A voice plays one clip at a time; starting a
// clip on a voice replaces what it plays. Overlays play on voices of their own and end by
// themselves.
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/sound_clip.h"

namespace platform {

class AudioDevice {
public:
    using Voice = int;
    virtual ~AudioDevice() = default;

    virtual Voice newVoice() = 0;
    virtual void releaseVoice(Voice voice) = 0;
    // Starts clip on voice at pitch (a playback-rate factor: 2 is an octave up and twice as fast).
    virtual void play(Voice voice, const ClipPtr& clip, float pitch) = 0;
    virtual void stop(Voice voice) = 0;
    virtual bool isPlaying(Voice voice) const = 0;
    // Plays clip once beside everything else, on a voice that frees itself at the end.
    virtual void playOverlay(const ClipPtr& clip, float pitch) = 0;
    // Called once at the end of every frame with the frame time; a recording device renders exactly
    // that much sound here, so a recording follows the game's own timeline.
    virtual void advance(double seconds) = 0;
    // Called for a frame in which the game held still (its clock stopped) with the loop's frame
    // time: a recording writes that much of the held sound (silence), so its times stay the
    // frames' times.
    virtual void holdFor(double seconds) { (void)seconds; }
    // Holds every sound where it is while the app is in the background, and lets it go on after.
    virtual void setPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }
    // The master volume from 0 (silent) to 1: what the game asks to play stays the same, only
    // what reaches the speakers (or the recording) is scaled.
    virtual void setVolume(float volume) { volume_ = volume; }
    float volume() const { return volume_; }
    // What the device is, with its sample rate and period where it has them, for --stats.
    virtual std::string describe() const { return {}; }
    // Finishes a recording (writes the WAV). Safe to call more than once.
    virtual bool finish(std::string* error) {
        (void)error;
        return true;
    }

protected:
    bool paused_ = false;
    float volume_ = 1;
};

// A device that passes everything to another one; devices that watch the sound (timing it,
// writing it down) derive from it and override what they watch.
class ForwardingAudioDevice : public AudioDevice {
public:
    explicit ForwardingAudioDevice(std::unique_ptr<AudioDevice> inner) : inner_(std::move(inner)) {}

    Voice newVoice() override { return inner_->newVoice(); }
    void releaseVoice(Voice voice) override { inner_->releaseVoice(voice); }
    void play(Voice voice, const ClipPtr& clip, float pitch) override {
        inner_->play(voice, clip, pitch);
    }
    void stop(Voice voice) override { inner_->stop(voice); }
    bool isPlaying(Voice voice) const override { return inner_->isPlaying(voice); }
    void playOverlay(const ClipPtr& clip, float pitch) override {
        inner_->playOverlay(clip, pitch);
    }
    void advance(double seconds) override { inner_->advance(seconds); }
    void holdFor(double seconds) override { inner_->holdFor(seconds); }
    void setPaused(bool paused) override {
        AudioDevice::setPaused(paused);
        inner_->setPaused(paused);
    }
    void setVolume(float volume) override {
        AudioDevice::setVolume(volume);
        inner_->setVolume(volume);
    }
    std::string describe() const override { return inner_->describe(); }
    bool finish(std::string* error) override { return inner_->finish(error); }

protected:
    AudioDevice& inner() const { return *inner_; }

private:
    std::unique_ptr<AudioDevice> inner_;
};

// A device opened only when the game first needs it: at its first voice or overlay, or at the
// second frame's advance(), so a slow sound system (a browser's audio context, a sound server)
// does not hold back the first picture. Pause and volume given before are passed on at opening.
// When open() gives no device, the silent device below stands in.
std::unique_ptr<AudioDevice> makeDeferredAudioDevice(
    std::function<std::unique_ptr<AudioDevice>()> open);

// Plays through inner, except that a clip still pending (its samples not read yet) is held: hurry
// is asked to read it, and if it cannot yet, the play (or overlay) starts at the first advance()
// that finds the clip in. A note asked for before its clip has arrived sounds late, not never.
// Until then the voice counts as playing; a stop or a new play on it drops the held one.
std::unique_ptr<AudioDevice> makeClipWaitingAudioDevice(
    std::unique_ptr<AudioDevice> inner, std::function<void(const SoundClip&)> hurry);

// A device that plays nothing but keeps time: a voice is playing until its clip's length divided by
// its pitch has passed in advance() calls. Headless tests use it; it needs no sound card.
std::unique_ptr<AudioDevice> makeSilentAudioDevice();

}  // namespace platform
