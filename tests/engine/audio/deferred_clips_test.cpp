/*
 * Runs a real runtime with deferred clip loading and checks when clips are read and when the
 * sounds that need them reach the device. Each test requests clips by name, steps frames at 1/60 s
 * and may copy in the missing file between steps. A recording device at the bottom notes each play
 * with the frame index and the sample count at that moment. The fixture owns that record and the
 * frame counter, and the device holds references to both. A clip handed out while pending is
 * filled in place, so a pointer taken early shows the later state.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/build_paths.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::AudioDevice;
using platform::ClipPtr;

// What reached the device under the clip-waiting one, with the samples the clip had by then.
struct Heard {
    // Copied at the moment of the call, since the clip object itself can change after the sound
    // was recorded.
    std::string clip;
    float pitch;
    size_t samples;
    bool overlay;
    long frame;
};

// Records first and then forwards to a silent device, so voices still start, run out and stop as
// usual beneath the runtime.
class HearingDevice final : public platform::ForwardingAudioDevice {
public:
    HearingDevice(std::vector<Heard>& heard, const long& frame)
        : ForwardingAudioDevice(platform::makeSilentAudioDevice()), heard_(heard), frame_(frame) {}
    void play(Voice voice, const ClipPtr& clip, float pitch) override {
        heard_.push_back({clip->name, pitch, clip->samples.size(), false, frame_});
        ForwardingAudioDevice::play(voice, clip, pitch);
    }
    void playOverlay(const ClipPtr& clip, float pitch) override {
        heard_.push_back({clip->name, pitch, clip->samples.size(), true, frame_});
        ForwardingAudioDevice::playOverlay(clip, pitch);
    }

private:
    std::vector<Heard>& heard_;
    // A reference, so each record sees the fixture's current frame rather than its value at
    // construction.
    const long& frame_;
};

// Clips read after the first frame: "here" is in the clip folder from the start, "late" arrives
// when the test copies it in, as the browser's fetch does.
class DeferredClips : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        source_ = fs::path(platform::buildClipDir()) / "marimba.ogg";
        // Skipping here also keeps the test body from running, so no test meets an unset rt_.
        if (!fs::exists(source_)) GTEST_SKIP() << "clips not built in " << platform::buildClipDir();
        clips_ = path("clips");
        fs::create_directories(clips_);
        fs::copy_file(source_, clips_ / "here.ogg");
        platform::RuntimeOptions o;
        o.clipDir = clips_.string();
        o.seed = 1;
        o.deferClips = true;
        // Names a clip whose file may be absent when it is requested. Without this entry, asking
        // for "late" would throw, as "nowhere" does in the last test.
        o.clipsToCome = {"late"};
        rt_ = std::make_unique<platform::Runtime>(std::move(o));
        rt_->setAudioDevice(std::make_unique<HearingDevice>(heard_, frame_));
    }
    ClipPtr clip(const std::string& name) {
        platform::LoadContext ctx("test", rt_->assets());
        return rt_->assets().clip(name, ctx);
    }
    void step(int frames = 1) {
        // The counter moves after the runtime's step, so a sound that starts during the first step
        // is recorded as frame 0.
        for (int i = 0; i < frames; ++i, ++frame_) rt_->step(1.f / 60);
    }
    // copy_file throws if the target exists, so this can be called once in a test, and not after a
    // test has written its own late.ogg.
    void arrive() { fs::copy_file(source_, clips_ / "late.ogg"); }

    fs::path source_, clips_;
    std::unique_ptr<platform::Runtime> rt_;
    std::vector<Heard> heard_;
    long frame_ = 0;
};

TEST_F(DeferredClips, NoClipIsReadForTheFirstFrameAndTheArrivedOnesAfterIt) {
    const ClipPtr here = clip("here"), late = clip("late");
    EXPECT_TRUE(here->pending && late->pending);
    EXPECT_EQ(rt_->assets().pendingClips(), 2u);
    step();
    EXPECT_EQ(rt_->assets().pendingClips(), 2u) << "the first frame read a clip";
    // The second frame reads "here", whose file is present, while "late" stays pending without an
    // error.
    step();
    EXPECT_FALSE(here->pending);
    EXPECT_GT(here->samples.size(), 10000u);
    step(30);
    EXPECT_TRUE(late->pending) << "a clip whose file is not there yet cannot be read";
    arrive();
    step();
    EXPECT_FALSE(late->pending);
    // Both files are copies of the same source, so equal samples show that the late clip was
    // decoded in full.
    EXPECT_EQ(late->samples, here->samples);
    // Reading a clip makes no sound by itself; nothing was asked to play in this test.
    EXPECT_TRUE(heard_.empty());
}

TEST_F(DeferredClips, ANoteAskedBeforeItsClipArrivesSoundsWhenItDoes) {
    AudioDevice& audio = rt_->audio();
    const AudioDevice::Voice voice = audio.newVoice();
    step();
    audio.play(voice, clip("late"), 1.5f);
    EXPECT_TRUE(audio.isPlaying(voice)) << "a waiting note counts as playing";
    step(20);
    EXPECT_TRUE(heard_.empty());
    EXPECT_TRUE(audio.isPlaying(voice));
    arrive();
    step();
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_EQ(heard_[0].clip, "late");
    EXPECT_EQ(heard_[0].pitch, 1.5f);
    EXPECT_GT(heard_[0].samples, 10000u) << "it was played before its samples were in";
    // Frame 0 ran before the note was asked and frames 1 to 20 while it waited, so the step after
    // the arrival is frame 21.
    EXPECT_EQ(heard_[0].frame, 21);
}

// No step is taken here, so both records must come from the play calls themselves.
TEST_F(DeferredClips, AClipThereIsReadAtOnceWhenASoundAsksForIt) {
    // Even in the first frame: a note's clip is read rather than the note waiting.
    rt_->audio().play(rt_->audio().newVoice(), clip("here"), 1.f);
    rt_->audio().playOverlay(clip("here"), 2.f);
    ASSERT_EQ(heard_.size(), 2u);
    EXPECT_GT(heard_[0].samples, 10000u);
    EXPECT_TRUE(heard_[1].overlay);
    EXPECT_EQ(heard_[1].pitch, 2.f);
}

// Four sounds are requested and two are heard: the stopped note and the first note on the replaced
// voice are dropped, while the overlay has no voice and so replaces nothing. The two that remain
// sound in the order they were asked.
TEST_F(DeferredClips, WhatReplacesOrStopsAWaitingNoteWins) {
    AudioDevice& audio = rt_->audio();
    const AudioDevice::Voice stopped = audio.newVoice(), replaced = audio.newVoice();
    audio.play(stopped, clip("late"), 1.f);
    audio.stop(stopped);
    EXPECT_FALSE(audio.isPlaying(stopped));
    audio.play(replaced, clip("late"), 1.f);
    audio.play(replaced, clip("late"), 2.f);  // the later note on a voice replaces the earlier
    audio.playOverlay(clip("late"), 0.5f);
    step(3);
    arrive();
    step();
    ASSERT_EQ(heard_.size(), 2u);
    EXPECT_EQ(heard_[0].pitch, 2.f);
    EXPECT_FALSE(heard_[0].overlay);
    EXPECT_EQ(heard_[1].pitch, 0.5f);
    EXPECT_TRUE(heard_[1].overlay);
}

TEST_F(DeferredClips, ABrokenClipIsLoggedAndLeavesItsNoteSilentNotWaiting) {
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the note is asked for.
    std::ofstream(clips_ / "late.ogg", std::ios::binary) << "OggS but nothing after";
    const AudioDevice::Voice voice = rt_->audio().newVoice();
    rt_->audio().play(voice, clip("late"), 1.f);
    step(2);
    const ClipPtr late = clip("late");
    // A failed read also ends the pending state. If it did not, the note would count as playing
    // for ever and pendingClips() would not reach 0.
    EXPECT_FALSE(late->pending);
    EXPECT_TRUE(late->samples.empty());
    EXPECT_EQ(rt_->assets().pendingClips(), 0u);
    EXPECT_FALSE(rt_->audio().isPlaying(voice));
}

TEST_F(DeferredClips, AClipNeitherThereNorToComeFailsTheLoadAsBefore) {
    EXPECT_THROW(clip("nowhere"), platform::SceneFileError);
}

}  // namespace
