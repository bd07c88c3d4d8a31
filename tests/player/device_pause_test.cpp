// The sound device held with the app and muted by the player: what reaches the recording.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/audio/audio_device.h"
#include "platform/openal/openal_audio.h"
#include "support/wav_analysis.h"

namespace {

using platform::AudioDevice;
using platform::ClipPtr;

constexpr int kRate = 44100;
constexpr double kFrame = 1.0 / 60.0;

// Builds a mono 16-bit sine: 1.0 s is 44100 samples. The peak of 12000 stays well inside the
// int16_t limit of 32767, so nothing clips.
ClipPtr tone(double hz, double seconds) {
    auto clip = std::make_shared<platform::SoundClip>();
    clip->name = "tone";
    clip->sampleRate = kRate;
    clip->channels = 1;
    const auto frames = static_cast<size_t>(seconds * kRate);
    for (size_t i = 0; i < frames; ++i)
        clip->samples.push_back(
            static_cast<int16_t>(12000 * std::sin(2 * 3.14159265358979 * hz * i / kRate)));
    return clip;
}

// Time moves only through advance, so 60 frames are one second however fast the test runs.
void frames(AudioDevice& d, int n) {
    for (int i = 0; i < n; ++i) d.advance(kFrame);
}

struct Recording {
    Recording() {
        path =
            (std::filesystem::temp_directory_path() /
             ("echoband-device-" + std::to_string(::getpid()) + "-" + std::to_string(n++) + ".wav"))
                .string();
        std::string error;
        device = platform::openRecordingAudioDevice(path, kRate, &error);
        EXPECT_TRUE(device) << error;
    }
    ~Recording() { std::filesystem::remove(path); }
    // Call this once all frames have been advanced: it finishes the recording and then reads the
    // file back for measuring.
    test_support::Sound finish() {
        std::string error;
        EXPECT_TRUE(device->finish(&error)) << error;
        return test_support::readSound(path);
    }
    std::string path;
    std::unique_ptr<AudioDevice> device;
    static inline int n = 0;
};

// The recording should hold tone from 0 to 0.5 s, silence to 1.5 s, the remaining half second of
// tone to 2.0 s, and silence to the end at 2.5 s. The windows measured below keep clear of these
// edges.
TEST(DevicePause, APausedSoundIsSilentAndGoesOnFromWhereItWas) {
    Recording r;
    AudioDevice& d = *r.device;
    const auto voice = d.newVoice();
    d.play(voice, tone(440, 1.0), 1);  // one second of tone
    frames(d, 30);                     // 0.5 s heard
    d.setPaused(true);
    EXPECT_TRUE(d.paused());
    frames(d, 60);  // a second held (a recorder keeps time; the speakers simply stop)
    d.setPaused(false);
    frames(d, 60);
    EXPECT_FALSE(d.isPlaying(voice));  // the other half has played by now
    auto s = r.finish();
    EXPECT_GT(test_support::rms(s, 0.1, 0.3), 0.05);
    EXPECT_LT(test_support::rms(s, 0.6, 0.8), 0.001);   // held
    EXPECT_GT(test_support::rms(s, 1.55, 0.4), 0.05);   // the rest of the second
    EXPECT_LT(test_support::rms(s, 2.05, 0.4), 0.001);  // and no more than the clip holds
}

// Unlike a pause, muting does not hold the clip: it plays on unheard. The 90 frames take 1.5 s,
// less than the 2 s tone, so there is still sound left when the volume returns.
TEST(DevicePause, VolumeZeroSilencesWhatPlaysAndVolumeOneBringsItBack) {
    Recording r;
    AudioDevice& d = *r.device;
    const auto voice = d.newVoice();
    d.play(voice, tone(440, 2.0), 1);
    frames(d, 30);
    d.setVolume(0);
    EXPECT_EQ(d.volume(), 0.f);
    EXPECT_TRUE(d.isPlaying(voice));  // muted is not stopped
    frames(d, 30);
    d.setVolume(1);
    frames(d, 30);
    auto s = r.finish();
    EXPECT_GT(test_support::rms(s, 0.1, 0.3), 0.05);
    // Volume 0 must give exact zeros, hence peak with equality instead of a small rms.
    EXPECT_EQ(test_support::peak(s, 0.55, 0.4), 0.0);
    EXPECT_GT(test_support::rms(s, 1.05, 0.4), 0.05);
}

TEST(DevicePause, TheSilentDeviceKeepsNoTimeWhilePaused) {
    auto d = platform::makeSilentAudioDevice();
    const auto voice = d->newVoice();
    d->play(voice, tone(440, 0.5), 1);
    d->setPaused(true);
    // Two seconds would outlast the half-second tone four times over if paused time counted.
    frames(*d, 120);
    EXPECT_TRUE(d->isPlaying(voice));
    d->setPaused(false);
    // The tone needs 30 frames; one more leaves room for rounding in the summed frame times.
    frames(*d, 31);
    EXPECT_FALSE(d->isPlaying(voice));
}

}  // namespace
