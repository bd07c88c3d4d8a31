/*
 * Provides three audio devices behind one interface: one that only counts down how long each voice
 * would sound, one that puts off opening another device until it is needed, and one that holds
 * back sounds whose clip is still pending. All three lean on a regular advance call, which runs
 * the silent voices down, triggers a late opening and starts held sounds. The deferred device
 * falls back on the silent one when opening yields nothing.
 */
#include "engine/audio/audio_device.h"

#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

namespace platform {
namespace {

// Keeps only what can be observed of a voice: how much of its sound is left to play.
class SilentAudioDevice final : public AudioDevice {
public:
    Voice newVoice() override {
        // Numbers only go up, so a released voice is not mistaken for a newer one: play and stop
        // ignore it and isPlaying says false.
        const Voice voice = nextVoice_++;
        remaining_[voice] = 0.0;
        return voice;
    }

    void releaseVoice(Voice voice) override { remaining_.erase(voice); }

    void play(Voice voice, const ClipPtr& clip, float pitch) override {
        auto it = remaining_.find(voice);
        if (it == remaining_.end()) return;
        // A clip that cannot sound leaves the voice stopped, as a real device would.
        const bool audible = clip && clip->channels > 0 && clip->sampleRate > 0 &&
                             !clip->samples.empty() && std::isfinite(pitch) && pitch > 0.f;
        // In double: a float length would end a clip a few microseconds late.
        it->second = audible ? static_cast<double>(clip->samples.size() / clip->channels) /
                                   clip->sampleRate / pitch
                             : 0.0;
    }

    void stop(Voice voice) override {
        auto it = remaining_.find(voice);
        if (it != remaining_.end()) it->second = 0.0;
    }

    bool isPlaying(Voice voice) const override {
        auto it = remaining_.find(voice);
        return it != remaining_.end() && it->second > 0.0;
    }

    // Nothing can ask about an overlay, so a silent one needs no bookkeeping.
    void playOverlay(const ClipPtr&, float) override {}

    void advance(double seconds) override {
        // Written as a negated test so that NaN is turned away along with zero and negative steps.
        // While paused, voices keep what they have left.
        if (!(seconds > 0.0) || paused_) return;
        for (auto& [voice, left] : remaining_)
            left = left - seconds > kEpsilon ? left - seconds : 0.0;
    }

private:
    // Frame times summed in binary fractions miss a clip's end by a rounding error; this absorbs
    // it.
    static constexpr double kEpsilon = 1e-9;
    Voice nextVoice_ = 1;
    std::unordered_map<Voice, double> remaining_;
};

}  // namespace

std::unique_ptr<AudioDevice> makeSilentAudioDevice() {
    return std::make_unique<SilentAudioDevice>();
}

namespace {

// Opening happens on the first newVoice, play or playOverlay, or on the second advance. The other
// calls must not open it: before that no voice has been handed out, so there is nothing to stop or
// release, and finish reports success.
class DeferredAudioDevice : public AudioDevice {
public:
    explicit DeferredAudioDevice(std::function<std::unique_ptr<AudioDevice>()> open)
        : open_(std::move(open)) {}

    Voice newVoice() override { return device().newVoice(); }
    void releaseVoice(Voice voice) override {
        if (real_) real_->releaseVoice(voice);
    }
    void play(Voice voice, const ClipPtr& clip, float pitch) override {
        device().play(voice, clip, pitch);
    }
    void stop(Voice voice) override {
        if (real_) real_->stop(voice);
    }
    bool isPlaying(Voice voice) const override { return real_ && real_->isPlaying(voice); }
    void playOverlay(const ClipPtr& clip, float pitch) override {
        device().playOverlay(clip, pitch);
    }
    // Nothing plays before the device opens, so the first frame's advance has nothing to do.
    void advance(double seconds) override {
        // The first call counts to 1 and returns, the second reaches 2 and opens the device. Once
        // it is open the count is no longer touched.
        if (!real_ && ++advances_ < 2) return;
        device().advance(seconds);
    }
    void holdFor(double seconds) override {
        if (real_) real_->holdFor(seconds);
    }
    void setPaused(bool paused) override {
        // The base call comes first so that a setting made before opening is kept for device() to
        // apply.
        AudioDevice::setPaused(paused);
        if (real_) real_->setPaused(paused);
    }
    void setVolume(float volume) override {
        AudioDevice::setVolume(volume);
        if (real_) real_->setVolume(volume);
    }
    // Empty until opened, which callers can take as a sign to ask again later.
    std::string describe() const override { return real_ ? real_->describe() : std::string(); }
    bool finish(std::string* error) override { return !real_ || real_->finish(error); }

private:
    AudioDevice& device() {
        if (!real_) {
            real_ = open_ ? open_() : nullptr;
            // Covers both a missing opener and one that returns null, so real_ is set from here on
            // and opening is tried only once.
            if (!real_) real_ = makeSilentAudioDevice();
            // Lets go of whatever the opener captured, as it is not called again.
            open_ = nullptr;
            real_->setPaused(paused_);
            real_->setVolume(volume_);
        }
        return *real_;
    }

    std::function<std::unique_ptr<AudioDevice>()> open_;
    std::unique_ptr<AudioDevice> real_;
    int advances_ = 0;
};

}  // namespace

std::unique_ptr<AudioDevice> makeDeferredAudioDevice(
    std::function<std::unique_ptr<AudioDevice>()> open) {
    return std::make_unique<DeferredAudioDevice>(std::move(open));
}

namespace {

// A voice has at most one sound waiting, while overlays belong to no voice and queue up without
// limit. Held clips are kept alive by their ClipPtr until they start or are dropped.
class ClipWaitingAudioDevice final : public ForwardingAudioDevice {
public:
    ClipWaitingAudioDevice(std::unique_ptr<AudioDevice> inner,
                           std::function<void(const SoundClip&)> hurry)
        : ForwardingAudioDevice(std::move(inner)), hurry_(std::move(hurry)) {}

    void releaseVoice(Voice voice) override {
        // Without this, a later advance would play on a voice that has been given back.
        held_.erase(voice);
        inner().releaseVoice(voice);
    }
    void play(Voice voice, const ClipPtr& clip, float pitch) override {
        // Whatever waited on this voice is superseded; left in place, it would start over the new
        // sound once its clip was ready.
        held_.erase(voice);
        if (!ready(clip)) {
            inner().stop(voice);  // the new sound replaces the old one even while it waits
            held_[voice] = {clip, pitch};
            return;
        }
        inner().play(voice, clip, pitch);
    }
    void stop(Voice voice) override {
        held_.erase(voice);
        inner().stop(voice);
    }
    bool isPlaying(Voice voice) const override {
        // A waiting sound counts as playing, so a caller that polls for the end does not take it
        // for finished before it began.
        return held_.count(voice) || inner().isPlaying(voice);
    }
    void playOverlay(const ClipPtr& clip, float pitch) override {
        if (!ready(clip)) {
            heldOverlays_.push_back({clip, pitch});
            return;
        }
        inner().playOverlay(clip, pitch);
    }
    void advance(double seconds) override {
        // Held sounds start before the inner device advances, so this step already counts towards
        // them. Erasing yields the next entry, which is why the iterator moves on by hand only
        // when nothing was erased.
        for (auto it = held_.begin(); it != held_.end();) {
            if (ready(it->second.clip)) {
                inner().play(it->first, it->second.clip, it->second.pitch);
                it = held_.erase(it);
            } else {
                ++it;
            }
        }
        // Overlays that become ready in the same call start in the order they were asked for.
        for (auto it = heldOverlays_.begin(); it != heldOverlays_.end();) {
            if (ready(it->clip)) {
                inner().playOverlay(it->clip, it->pitch);
                it = heldOverlays_.erase(it);
            } else {
                ++it;
            }
        }
        inner().advance(seconds);
    }

private:
    struct Held {
        ClipPtr clip;
        float pitch = 1;
    };
    bool ready(const ClipPtr& clip) {
        // Pending is read again after the hurry call, so a clip that it completes on the spot
        // plays without waiting. A null clip counts as ready and is left to the inner device. Each
        // advance asks again for clips still held.
        if (clip && clip->pending && hurry_) hurry_(*clip);
        return !clip || !clip->pending;
    }
    std::function<void(const SoundClip&)> hurry_;
    std::map<Voice, Held> held_;
    std::vector<Held> heldOverlays_;
};

}  // namespace

std::unique_ptr<AudioDevice> makeClipWaitingAudioDevice(
    std::unique_ptr<AudioDevice> inner, std::function<void(const SoundClip&)> hurry) {
    return std::make_unique<ClipWaitingAudioDevice>(std::move(inner), std::move(hurry));
}

}  // namespace platform
