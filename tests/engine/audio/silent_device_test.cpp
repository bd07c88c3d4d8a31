/*
 * Checks the timekeeping of the silent audio device, then the two wrappers that stand in front of
 * another device: one forwards calls, the other opens its device late. No sound hardware is
 * needed, because a voice's end depends on the time passed to advance() and on the clip's length
 * and pitch. Tests start a voice, advance in frames of 1/60 s and ask isPlaying(). For the
 * wrappers, a raw pointer to the inner device shows what got through to it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/audio/audio_device.h"

namespace {

using platform::AudioDevice;
using platform::ClipPtr;
using platform::SoundClip;

constexpr double kFrame = 1.0 / 60.0;

// Silent samples are enough, since the length is what counts. The sample total is frames times
// channels: 0.5 s at 22050 Hz in stereo is 11025 frames and 22050 samples.
ClipPtr clipOfSeconds(double seconds, int rate = 44100, int channels = 1) {
    auto clip = std::make_shared<SoundClip>();
    clip->sampleRate = rate;
    clip->channels = channels;
    clip->samples.assign(static_cast<size_t>(std::lround(seconds * rate)) * channels, 0);
    return clip;
}

// The number of 1/60 s frames after which the voice stops.
int framesPlaying(AudioDevice& device, AudioDevice::Voice voice) {
    int frames = 0;
    // The cap ends the loop if a voice never stops, so such a failure shows as a count of 10000
    // instead of a hang.
    while (device.isPlaying(voice) && frames < 10000) {
        device.advance(kFrame);
        ++frames;
    }
    return frames;
}

// Partial frames round up: 0.25 s at pitch 4 lasts 0.0625 s, which is 3.75 frames, so the voice is
// first found stopped after the fourth. The stereo case would last 60 frames instead of 30 if its
// samples were counted without dividing by the channels.
TEST(SilentAudioDevice, VoicePlaysForClipLengthOverPitch) {
    struct Case {
        double seconds;
        float pitch;
        int rate;
        int channels;
        int frames;
    };
    const Case cases[] = {
        {1.0, 1.f, 44100, 1, 60}, {1.0, 2.f, 44100, 1, 30}, {1.0, 0.5f, 44100, 1, 120},
        {0.5, 1.f, 22050, 2, 30}, {0.25, 4.f, 48000, 1, 4}, {0.01, 1.f, 44100, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at pitch " << c.pitch);
        auto device = platform::makeSilentAudioDevice();
        const auto voice = device->newVoice();
        EXPECT_FALSE(device->isPlaying(voice));
        device->play(voice, clipOfSeconds(c.seconds, c.rate, c.channels), c.pitch);
        EXPECT_TRUE(device->isPlaying(voice));
        EXPECT_EQ(framesPlaying(*device, voice), c.frames);
    }
}

TEST(SilentAudioDevice, PlayingAgainRestartsAndStopEnds) {
    auto device = platform::makeSilentAudioDevice();
    const auto voice = device->newVoice();
    device->play(voice, clipOfSeconds(0.5), 1.f);
    for (int i = 0; i < 20; ++i) device->advance(kFrame);
    device->play(voice, clipOfSeconds(0.5), 1.f);
    // The first note had 10 frames left when it was replaced, so 30 shows a start from the
    // beginning rather than a continuation.
    EXPECT_EQ(framesPlaying(*device, voice), 30);

    device->play(voice, clipOfSeconds(0.5), 1.f);
    device->stop(voice);
    EXPECT_FALSE(device->isPlaying(voice));
}

// The overlay is started without a voice, so stopping b and releasing a are checked while it is
// still running.
TEST(SilentAudioDevice, VoicesAndOverlaysAreIndependent) {
    auto device = platform::makeSilentAudioDevice();
    const auto a = device->newVoice();
    const auto b = device->newVoice();
    EXPECT_NE(a, b);
    device->play(a, clipOfSeconds(1.0), 1.f);
    device->play(b, clipOfSeconds(0.5), 1.f);
    device->playOverlay(clipOfSeconds(2.0), 1.f);
    device->stop(b);
    EXPECT_TRUE(device->isPlaying(a));
    device->releaseVoice(a);
    EXPECT_FALSE(device->isPlaying(a));
    // A released or unknown voice is ignored rather than revived.
    device->play(a, clipOfSeconds(1.0), 1.f);
    EXPECT_FALSE(device->isPlaying(a));
    EXPECT_FALSE(device->isPlaying(12345));
}

// A good clip is already playing on the voice when the bad request comes. The request must
// therefore end the old sound, not merely fail to start a new one.
TEST(SilentAudioDevice, WhatCannotSoundLeavesTheVoiceStopped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        ClipPtr clip;
        float pitch;
    };
    const Case cases[] = {
        {"no clip", nullptr, 1.f},
        {"empty clip", clipOfSeconds(0.0), 1.f},
        {"pitch 0", clipOfSeconds(1.0), 0.f},
        {"negative pitch", clipOfSeconds(1.0), -1.f},
        {"NaN pitch", clipOfSeconds(1.0), nan},
        {"infinite pitch", clipOfSeconds(1.0), inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto device = platform::makeSilentAudioDevice();
        const auto voice = device->newVoice();
        device->play(voice, clipOfSeconds(1.0), 1.f);
        device->play(voice, c.clip, c.pitch);
        EXPECT_FALSE(device->isPlaying(voice));
    }
}

TEST(SilentAudioDevice, TimeOnlyMovesForward) {
    auto device = platform::makeSilentAudioDevice();
    const auto voice = device->newVoice();
    device->play(voice, clipOfSeconds(0.1), 1.f);
    // If this counted, the clip would have 5.1 s left and the final 0.1 s could not end it.
    device->advance(-5.0);
    // A NaN added to a position would make every later ordered comparison with it false, so the
    // end of the clip could not be detected.
    device->advance(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(device->isPlaying(voice));
    // Exactly the clip's length: a voice that has reached its end counts as stopped.
    device->advance(0.1);
    EXPECT_FALSE(device->isPlaying(voice));
}

// A device that watches the sound (the journal, --stats) must not swallow the pause or the
// volume: the real device behind it is what the player hears.
TEST(ForwardingAudioDevice, PassesPauseVolumeAndPlayToTheDeviceBehindIt) {
    auto inner = platform::makeSilentAudioDevice();
    // Taken before the move, as inner is empty afterwards. The pointer stays usable because the
    // forwarding device now owns the object.
    AudioDevice* behind = inner.get();
    platform::ForwardingAudioDevice device(std::move(inner));
    device.setVolume(0.4f);
    device.setPaused(true);
    EXPECT_FLOAT_EQ(behind->volume(), 0.4f);
    EXPECT_TRUE(behind->paused());
    EXPECT_FLOAT_EQ(device.volume(), 0.4f);
    auto clip = std::make_shared<SoundClip>();
    clip->samples.assign(44100, 1000);
    AudioDevice::Voice voice = device.newVoice();
    device.play(voice, clip, 1.f);
    // True although the device is paused: a paused voice has not stopped.
    EXPECT_TRUE(behind->isPlaying(voice));
}

// The speakers open after the first picture, or at once when a sound is wanted sooner; what was
// set before they opened reaches them.
TEST(DeferredAudioDevice, OpensAtTheSecondFrameOrTheFirstSoundAndPassesOnPauseAndVolume) {
    struct Case {
        const char* what;
        bool soundFirst;  // a voice is asked for in the first frame
        int opensAt;      // the advance() call at which the device is open (1-based)
    };
    for (const Case& c : {Case{"quiet start", false, 2}, Case{"sound in frame one", true, 1}}) {
        SCOPED_TRACE(c.what);
        int opened = 0;
        AudioDevice* behind = nullptr;
        // The opener counts its calls and keeps a raw pointer to the device it hands over, so the
        // test can see both when the opening happens and what state the new device receives.
        auto device = platform::makeDeferredAudioDevice([&] {
            ++opened;
            auto d = platform::makeSilentAudioDevice();
            behind = d.get();
            return d;
        });
        device->setVolume(0.3f);
        device->setPaused(true);
        // Pausing and resuming before the opening must leave the device unpaused: the last state
        // counts, not the fact that a pause was once asked for.
        device->setPaused(false);
        EXPECT_EQ(opened, 0);
        // Asking about a voice is not a request for sound. In the quiet case the device is still
        // unopened after the first advance() that follows.
        EXPECT_FALSE(device->isPlaying(0));
        AudioDevice::Voice voice = -1;
        if (c.soundFirst) {
            voice = device->newVoice();
            device->play(voice, clipOfSeconds(0.5), 1.f);
            EXPECT_EQ(opened, 1);
        }
        for (int frame = 1; frame <= 3; ++frame) {
            device->advance(kFrame);
            // Comparing with exactly 1 also shows that later frames do not open a second device.
            EXPECT_EQ(opened, frame >= c.opensAt ? 1 : 0) << "after frame " << frame;
        }
        ASSERT_TRUE(behind);
        EXPECT_FLOAT_EQ(behind->volume(), 0.3f);
        EXPECT_FALSE(behind->paused());
        if (c.soundFirst) {
            // Three frames are 0.05 s of a 0.5 s clip, so the voice must still be running.
            EXPECT_TRUE(device->isPlaying(voice));
        }
        device->setPaused(true);
        EXPECT_TRUE(behind->paused());
    }
}

// When the opener returns null, voices must still end on time, or code that waits for a sound to
// finish would wait for ever. The 0.5 s clip takes the usual 30 frames, and finish() reports
// success.
TEST(DeferredAudioDevice, NoDeviceToOpenLeavesASilentOneThatKeepsTime) {
    auto device = platform::makeDeferredAudioDevice([] { return nullptr; });
    const auto voice = device->newVoice();
    device->play(voice, clipOfSeconds(0.5), 1.f);
    EXPECT_TRUE(device->isPlaying(voice));
    EXPECT_EQ(framesPlaying(*device, voice), 30);
    std::string error;
    EXPECT_TRUE(device->finish(&error));
}

}  // namespace
