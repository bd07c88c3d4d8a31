/*
 * Plays generated sine clips through the recording audio device, then reads the WAV file back and
 * measures what was heard and when. Time moves only as a test advances the device by frame times,
 * so a call made after n frames belongs at n/60 s in the recording. The file has to be finished,
 * by finish() or by destroying the device, before it is read. Tests place their measuring windows
 * between the known starts and ends of the clips. The last test opens the real speaker device
 * instead and checks only its state, not its sound.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/core/app_pause.h"
#include "engine/core/runtime.h"
#include "platform/openal/openal_audio.h"
#include "support/stage_lookups.h"
#include "support/wav_analysis.h"
#include "support/temp_dir.h"

namespace {

using platform::AudioDevice;
using platform::ClipPtr;
using platform::SoundClip;
using test_support::Sound;

// At this rate a frame of 1/60 s is exactly 735 samples, a number the length checks further down
// use.
constexpr int kRate = 44100;
constexpr double kFrame = 1.0 / 60.0;
constexpr double kPi = 3.14159265358979323846;

// A sine of hz, with 5 ms ramps so that its ends do not click.
ClipPtr sineClip(double hz, double seconds, double amplitude = 0.5, int channels = 1,
                 bool rightSilent = false) {
    auto clip = std::make_shared<SoundClip>();
    clip->name = "sine" + std::to_string(static_cast<int>(hz));
    clip->sampleRate = kRate;
    clip->channels = channels;
    const size_t frames = static_cast<size_t>(std::lround(seconds * kRate));
    // 5 ms is 220.5 samples at 44100 Hz.
    const double ramp = 0.005 * kRate;
    for (size_t i = 0; i < frames; ++i) {
        // The gain is the smallest of full level, the rise from the start and the fall to the end.
        // The first and last samples both get 1/220.5, and everything further in than the ramp
        // gets 1.
        const double edge = std::min({1.0, (i + 1) / ramp, (frames - i) / ramp});
        const auto v = static_cast<int16_t>(
            std::lround(32767.0 * amplitude * edge * std::sin(2.0 * kPi * hz * i / kRate)));
        clip->samples.push_back(v);
        // Stereo samples are interleaved, left then right, so a silent right side still needs its
        // zero to keep the pairs aligned.
        if (channels == 2) clip->samples.push_back(rightSilent ? int16_t{0} : v);
    }
    return clip;
}

class RecordingDeviceTest : public TempDirTest {
protected:
    void SetUp() override {
#ifdef ECHOBAND_NO_LOOPBACK
        // Skipping inside SetUp keeps the test body from running, so no test opens a device in
        // such a build. The macro's value is the reason that is printed.
        GTEST_SKIP() << ECHOBAND_NO_LOOPBACK;
#endif
        TempDirTest::SetUp();
    }

    // Opens a recording in the test's own directory. A failed open is reported here with the
    // device's reason, and the caller then receives null.
    std::unique_ptr<AudioDevice> open(const std::string& file, int rate = kRate) {
        std::string error;
        auto device = platform::openRecordingAudioDevice(path(file), rate, &error);
        EXPECT_TRUE(device) << error;
        return device;
    }

    static void frames(AudioDevice& device, int count) {
        for (int i = 0; i < count; ++i) device.advance(kFrame);
    }

    // Closes the recording before reading it, since the samples are complete only then. One
    // channel view is returned; a test that wants another reads the same file again.
    Sound finish(AudioDevice& device, const std::string& file,
                 test_support::Channel channel = test_support::Channel::Mix) {
        std::string error;
        EXPECT_TRUE(device.finish(&error)) << error;
        return test_support::readSound(path(file), channel);
    }
};

TEST_F(RecordingDeviceTest, PitchIsAPlaybackRateAndTheNoteStartsInItsFrame) {
    struct Case {
        float pitch;
        int frame;  // the frame in which play() is called
    };
    // The last pitch is 2^(7/12), about 1.498: seven semitones up. Its play() comes after 33
    // frames, at 0.55 s.
    const Case cases[] = {{1.f, 0}, {2.f, 10}, {0.5f, 7}, {std::pow(2.f, 7.f / 12.f), 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch);
        auto device = open("pitch.wav");
        const auto voice = device->newVoice();
        frames(*device, c.frame);
        device->play(voice, sineClip(440.0, 0.6), c.pitch);
        // True at once, before any frame has been advanced.
        EXPECT_TRUE(device->isPlaying(voice));
        const double length = 0.6 / c.pitch;
        // At pitch 0.5 the clip lasts 1.2 s, about 72 frames. The 20 extra frames add a third of a
        // second, which leaves room for the silence measured after the end.
        frames(*device, static_cast<int>(std::ceil(length / kFrame)) + 20);
        EXPECT_FALSE(device->isPlaying(voice));
        const Sound sound = finish(*device, "pitch.wav");

        const auto onset = test_support::onsetTime(sound, 0.0, 0.01);
        ASSERT_TRUE(onset);
        // The note has to begin inside the frame that follows play(): for frame 10 that is from
        // 0.167 s up to 0.183 s.
        EXPECT_GE(*onset, c.frame * kFrame);
        EXPECT_LT(*onset, (c.frame + 1) * kFrame);
        // Starts 50 ms into the note, well past the fade-in, which at pitch 0.5 is stretched to 10
        // ms.
        const auto hz = test_support::fundamental(sound, *onset + 0.05, 0.1);
        ASSERT_TRUE(hz);
        // One percent is much finer than a semitone, which is about 6 percent, so a neighbouring
        // note would fail.
        EXPECT_NEAR(*hz, 440.0 * c.pitch, 440.0 * c.pitch * 0.01);
        // It lasts clip length / pitch, and no longer.
        EXPECT_GT(test_support::rms(sound, *onset + length - 0.03, 0.02), 0.05);
        EXPECT_LT(test_support::peak(sound, *onset + length + 0.01, 0.2), 0.001);
    }
}

TEST_F(RecordingDeviceTest, IsPlayingEndsWithinAFrameOfTheSound) {
    auto device = open("end.wav");
    const auto voice = device->newVoice();
    device->play(voice, sineClip(440.0, 0.5), 2.f);  // 0.25 s: 15 frames
    // 14 frames are 0.233 s, still inside the 0.25 s sound. Two more make 0.267 s, so the state
    // may change up to one frame after the end.
    frames(*device, 14);
    EXPECT_TRUE(device->isPlaying(voice));
    frames(*device, 2);
    EXPECT_FALSE(device->isPlaying(voice));
}

TEST_F(RecordingDeviceTest, PlayingOnTheSameVoiceCutsTheFirstSound) {
    auto device = open("replace.wav");
    const auto voice = device->newVoice();
    device->play(voice, sineClip(440.0, 1.0), 1.f);
    frames(*device, 20);
    // Comes at 0.333 s, while the first clip still has two thirds of a second to go. Any 440 Hz
    // left in the later window would mean that it was not cut.
    device->play(voice, sineClip(660.0, 1.0), 1.f);
    frames(*device, 70);
    const Sound sound = finish(*device, "replace.wav");

    // This window, 0.1 to 0.3 s, closes before the replacement starts. Checking both tones also
    // shows that the measurement tells them apart.
    EXPECT_GT(test_support::toneAmplitude(sound, 0.1, 0.2, 440.0), 0.1);
    EXPECT_LT(test_support::toneAmplitude(sound, 0.1, 0.2, 660.0), 0.002);
    // The replacement starts in its own frame, and nothing of the first sound is left after it.
    const double cut = 20 * kFrame;
    EXPECT_GT(test_support::toneAmplitude(sound, cut + 0.01, 0.2, 660.0), 0.1);
    EXPECT_LT(test_support::toneAmplitude(sound, cut + 0.01, 0.2, 440.0), 0.002);
}

TEST_F(RecordingDeviceTest, AnOverlayPlaysBesideTheVoiceAndEndsByItself) {
    auto device = open("overlay.wav");
    const auto voice = device->newVoice();
    device->play(voice, sineClip(440.0, 1.5), 1.f);
    frames(*device, 10);
    // Sounds from 0.167 s to 0.767 s, so it spans the moment at 0.5 s when the voice's clip is
    // replaced.
    device->playOverlay(sineClip(660.0, 0.6), 1.f);
    frames(*device, 20);
    // Replacing the voice's sound leaves the overlay alone.
    device->play(voice, sineClip(550.0, 1.0), 1.f);
    frames(*device, 60);
    const Sound sound = finish(*device, "overlay.wav");

    const double overlayStart = 10 * kFrame, replaced = 30 * kFrame;
    EXPECT_GT(test_support::toneAmplitude(sound, overlayStart + 0.01, 0.15, 440.0), 0.1);
    EXPECT_GT(test_support::toneAmplitude(sound, overlayStart + 0.01, 0.15, 660.0), 0.1);
    EXPECT_GT(test_support::toneAmplitude(sound, replaced + 0.01, 0.2, 550.0), 0.1);
    EXPECT_GT(test_support::toneAmplitude(sound, replaced + 0.01, 0.2, 660.0), 0.1);
    // The first clip would have run to 1.5 s, so its absence here comes from the replacement.
    EXPECT_LT(test_support::toneAmplitude(sound, replaced + 0.01, 0.2, 440.0), 0.002);
    // The overlay ends 0.6 s after it started; the voice goes on.
    EXPECT_LT(test_support::toneAmplitude(sound, overlayStart + 0.62, 0.2, 660.0), 0.002);
    // The window from 0.787 s to 0.987 s lies after the overlay's end and well within the 550 Hz
    // clip, which runs until 1.5 s.
    EXPECT_GT(test_support::toneAmplitude(sound, overlayStart + 0.62, 0.2, 550.0), 0.1);
}

TEST_F(RecordingDeviceTest, ManyOverlaysAtOnceKeepTheNewest) {
    auto device = open("many.wav");
    // The tones run from 300 Hz for the oldest to 850 Hz for the newest, so each overlay can be
    // recognised by its pitch. At amplitude 0.05 all twelve together would reach no more than 0.6
    // of full scale.
    for (int i = 0; i < 12; ++i) device->playOverlay(sineClip(300.0 + 50.0 * i, 1.0, 0.05), 1.f);
    frames(*device, 12);
    const Sound sound = finish(*device, "many.wav");
    // The newest always sounds; the pool is smaller than twelve, so the oldest gave way.
    EXPECT_GT(test_support::toneAmplitude(sound, 0.02, 0.15, 850.0), 0.01);
    EXPECT_LT(test_support::toneAmplitude(sound, 0.02, 0.15, 300.0), 0.002);
}

TEST_F(RecordingDeviceTest, MonoIsCentredAndStereoKeepsItsSides) {
    auto device = open("sides.wav");
    const auto voice = device->newVoice();
    device->play(voice, sineClip(440.0, 0.3), 1.f);
    // 30 frames put the stereo clip at 0.5 s, after the 0.3 s mono clip has ended. The windows at
    // 0.05 s and 0.55 s therefore see one clip each.
    frames(*device, 30);
    device->play(voice, sineClip(440.0, 0.3, 0.5, 2, /*rightSilent=*/true), 1.f);
    frames(*device, 30);
    const Sound left = finish(*device, "sides.wav", test_support::Channel::Left);
    const Sound right = test_support::readSound(path("sides.wav"), test_support::Channel::Right);

    // Levels are after the device's master gain (0.55), which keeps overlapping clips from
    // clipping.
    const double monoLeft = test_support::rms(left, 0.05, 0.2);
    // Must hold before the sides are compared: two silent channels would also be equal.
    EXPECT_GT(monoLeft, 0.05);
    EXPECT_NEAR(test_support::rms(right, 0.05, 0.2), monoLeft, monoLeft * 0.01);
    EXPECT_GT(test_support::rms(left, 0.55, 0.2), 0.1);
    EXPECT_LT(test_support::rms(right, 0.55, 0.2), 0.001);
}

TEST_F(RecordingDeviceTest, RendersExactlyTheRoundedTotalOfFrameTimes) {
    struct Case {
        int rate;
        int fps;  // frame time 1/fps
        int frames;
    };
    // 44100/61 and 22050/61 are not whole: rounding each frame on its own would drift.
    const Case cases[] = {{44100, 60, 60}, {44100, 61, 61},  {44100, 61, 200},
                          {22050, 61, 7},  {48000, 90, 333}, {8000, 60, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, " << c.frames << " frames of 1/" << c.fps << " s");
        std::string error;
        auto device = platform::openRecordingAudioDevice(path("count.wav"), c.rate, &error);
        // Stops the test on a failed open, because the next line uses the device.
        ASSERT_TRUE(device) << error;
        for (int i = 0; i < c.frames; ++i) device->advance(1.0 / c.fps);
        ASSERT_TRUE(device->finish(&error)) << error;
        const auto clip = platform::loadWav(path("count.wav"), &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->channels, 2);
        EXPECT_EQ(clip->sampleRate, c.rate);
        // Kept in whole numbers so that the expected value has no floating-point error. For 200
        // frames of 1/61 s at 44100 Hz the exact total is 144590.16, so 144590 is expected;
        // rounding each frame to 723 would give 144600.
        const long long exact2 = 2LL * c.frames * c.rate;  // twice frames x rate / fps, rounded
        // Adding fps before dividing by 2 x fps rounds to the nearest whole number. The sample
        // count is halved because the file holds two channels.
        EXPECT_EQ(static_cast<long long>(clip->samples.size() / 2), (exact2 + c.fps) / (2 * c.fps));
    }
}

TEST_F(RecordingDeviceTest, FramesTheGameHoldsOrPausesAreRecordedAsSilenceInTheirPlace) {
    // 0.5 s of a tone, 1 s under a pause panel, 1 s in the background, 0.5 s more: a recording of
    // 180 frames lasts 3 s, and the tone goes on after the silence where it stopped.
    platform::Stage stage;
    platform::Runtime& rt = stage.runtime();
    auto owned = open("held.wav");
    ASSERT_TRUE(owned);
    // The reference is taken before ownership moves to the runtime, so the test can still play on
    // the device and finish it. It stays valid only while the runtime keeps the device.
    AudioDevice& device = *owned;
    rt.setAudioDevice(std::move(owned));
    const auto voice = device.newVoice();
    device.play(voice, sineClip(440.0, 2.0), 1.f);
    using platform::AppPause;
    AppPause pause;
    // Drives the runtime through the pause object instead of advancing the device directly, so the
    // recording follows what a held or paused frame does.
    auto run = [&](int count) {
        for (int i = 0; i < count; ++i) pause.frame(rt, static_cast<float>(kFrame), {});
    };
    run(30);
    pause.setHeld(true);
    run(60);
    // The hold is released before the focus is lost, so each cause has to produce its own second
    // of silence.
    pause.setHeld(false);
    pause.set(AppPause::kFocusLost, true);
    run(60);
    pause.set(AppPause::kFocusLost, false);
    run(30);
    const Sound sound = finish(device, "held.wav");
    // 180 frames of 735 samples are 132300, or 3 s; one sample of difference is allowed.
    EXPECT_NEAR(sound.duration(), 3.0, 1.0 / kRate);
    EXPECT_GT(test_support::rms(sound, 0.1, 0.3), 0.1);
    // Covers 0.6 to 2.4 s, just inside the silence that runs from 0.5 to 2.5 s.
    EXPECT_LT(test_support::peak(sound, 0.6, 1.8), 1e-3);
    // If the 2 s tone had kept running during the silence, it would have ended at 2.0 s and this
    // window would be empty. Sound here shows that it was suspended and resumed.
    EXPECT_GT(test_support::rms(sound, 2.6, 0.3), 0.1);
}

// Plays a fixed mix of replaced, overlaid and stopped sounds for 120 frames and returns the bytes
// of the finished file. A failure comes back as its message in place of the bytes, so the caller
// has to tell the two apart.
std::string runScript(const std::string& file) {
    std::string error;
    auto device = platform::openRecordingAudioDevice(file, kRate, &error);
    if (!device) return "open failed: " + error;
    const auto a = device->newVoice();
    const auto b = device->newVoice();
    const ClipPtr low = sineClip(220.0, 0.8), high = sineClip(880.0, 0.3, 0.3, 2);
    for (int frame = 0; frame < 120; ++frame) {
        // Restarts voice a every 17 frames, before its clip can end, at a changing pitch: frame 17
        // gives 17 % 12 = 5, so 2^(5/12), about 1.335.
        if (frame % 17 == 0) device->play(a, low, std::pow(2.f, (frame % 12) / 12.f));
        if (frame % 23 == 5) device->playOverlay(high, 1.5f);
        if (frame == 40) device->play(b, high, 0.75f);
        // At pitch 0.75 the clip on b would last 0.4 s, or 24 frames; this stops it after 10.
        if (frame == 50) device->stop(b);
        device->advance(kFrame);
    }
    if (!device->finish(&error)) return "finish failed: " + error;
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(RecordingDeviceTest, TheSameRunGivesTheSameFile) {
    const std::string first = runScript(path("one.wav"));
    const std::string second = runScript(path("two.wav"));
    // Two failed runs could return the same message and compare equal. The lower bound on size
    // rules that out, and the start of the text is printed to show the reason.
    ASSERT_GT(first.size(), 44u + 2 * 4 * 44000u) << first.substr(0, 100);
    // Compared as a plain bool, so a mismatch does not print two whole binary files.
    EXPECT_TRUE(first == second);
}

TEST_F(RecordingDeviceTest, FinishIsIdempotentAndTheDestructorFinishesToo) {
    {
        // The inner scope ends without a call to finish(), so the file read below was completed by
        // the destructor.
        auto device = open("dtor.wav");
        device->play(device->newVoice(), sineClip(440.0, 0.2), 1.f);
        frames(*device, 6);
    }
    std::string error;
    auto clip = platform::loadWav(path("dtor.wav"), &error);
    ASSERT_TRUE(clip) << error;
    // Two channels, 6 frames, 735 samples per frame: 8820.
    EXPECT_EQ(clip->samples.size(), 2u * 6 * 735);

    auto device = open("twice.wav");
    frames(*device, 3);
    EXPECT_TRUE(device->finish(&error)) << error;
    frames(*device, 3);  // ignored: the file is closed
    EXPECT_TRUE(device->finish(&error)) << error;
    clip = platform::loadWav(path("twice.wav"), &error);
    ASSERT_TRUE(clip) << error;
    // The count stays at the first three frames, 4410 samples; the three sent after finish() would
    // have doubled it.
    EXPECT_EQ(clip->samples.size(), 2u * 3 * 735);
}

TEST_F(RecordingDeviceTest, OpeningFailsWithAReason) {
    std::string error;
    // The parent directory does not exist. The message must name the full path as well as the
    // cause.
    EXPECT_FALSE(platform::openRecordingAudioDevice(path("no/dir/x.wav"), kRate, &error));
    EXPECT_NE(error.find(path("no/dir/x.wav") + ": cannot create file"), std::string::npos)
        << error;
    // The path is usable here, so the rate is what makes the open fail.
    EXPECT_FALSE(platform::openRecordingAudioDevice(path("x.wav"), 0, &error));
    EXPECT_NE(error.find("sample rate 0"), std::string::npos) << error;
}

TEST_F(RecordingDeviceTest, WhatCannotSoundLeavesTheVoiceSilent) {
    auto device = open("nothing.wav");
    const auto voice = device->newVoice();
    auto empty = std::make_shared<SoundClip>();
    device->play(voice, sineClip(440.0, 1.0), 1.f);
    // A null clip still replaces what the voice was playing, so the voice stops at once. No frame
    // has been advanced yet, so none of the first tone reaches the file.
    device->play(voice, nullptr, 1.f);
    EXPECT_FALSE(device->isPlaying(voice));
    device->play(voice, empty, 1.f);
    // A pitch of zero, and the NaN on the next line, give no playback rate, so a good clip stays
    // silent too.
    device->play(voice, sineClip(440.0, 1.0), 0.f);
    device->play(voice, sineClip(440.0, 1.0), std::nanf(""));
    device->playOverlay(nullptr, 1.f);
    // newVoice() did not return this number; playing on it must neither sound nor make isPlaying()
    // true.
    device->play(777, sineClip(440.0, 1.0), 1.f);
    EXPECT_FALSE(device->isPlaying(voice));
    EXPECT_FALSE(device->isPlaying(777));
    frames(*device, 10);
    const Sound sound = finish(*device, "nothing.wav");
    // Exactly zero, with no tolerance: not one sample of any of these calls may be heard.
    EXPECT_EQ(test_support::peak(sound, 0.0, 1.0), 0.0);
}

}  // namespace

namespace {

// Without a sound card there is no device (the game then runs silent); with one, or with OpenAL's
// null output that the test environment selects, a voice plays at once and stops when told.
TEST(SpeakerAudioDevice, OpensOrReportsNone) {
    auto device = platform::openSpeakerAudioDevice();
    if (!device) GTEST_SKIP() << "no sound device on this machine";
    const auto voice = device->newVoice();
    // Two seconds is far longer than the test takes, so the voice falls silent below because of
    // stop() and not because the clip ran out.
    device->play(voice, sineClip(440.0, 2.0, 0.01), 1.f);
    EXPECT_TRUE(device->isPlaying(voice));
    device->playOverlay(sineClip(660.0, 0.1, 0.01), 1.f);
    device->advance(kFrame);
    device->stop(voice);
    EXPECT_FALSE(device->isPlaying(voice));
    std::string error;
    EXPECT_TRUE(device->finish(&error));
}

}  // namespace
