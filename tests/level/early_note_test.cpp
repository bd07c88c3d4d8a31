// A press that arrives between frames sounds at once; its frame then counts it exactly as a press
// delivered with the frame, without starting the note again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "level_fixture.h"
#include "engine/ui/input.h"

namespace test {
namespace {

using ::testing::ElementsAre;

class EarlyNote : public LevelFixture, public ::testing::Test {
protected:
    // A canvas point on note k of pad that no lamp or switch covers.
    Vec2 key(PlayNote& pad, int k) {
        SceneObject& b = pad.Buttons.at(static_cast<size_t>(k))->object();
        const Rect r = b.localRect();
        for (float fy : {0.5f, 0.25f, 0.75f, 0.1f, 0.9f})
            for (float fx : {0.5f, 0.25f, 0.75f}) {
                const Vec2 w = b.localToWorld({r.x + fx * r.w, r.y + fy * r.h});
                if (stage().runtime().input().hitTest(stage().runtime().roots(), w) == &b)
                    return stage().worldToCanvas(w);
            }
        ADD_FAILURE() << b.path() << " cannot be reached";
        return {};
    }
    struct Heard {
        std::string clip;
        float pitch;
        bool operator==(const Heard&) const = default;
    };
    std::vector<Heard> heardSince(size_t from) {
        std::vector<Heard> out;
        for (size_t i = from; i < journal().size(); ++i)
            out.push_back({journal()[i].clip, journal()[i].pitch});
        return out;
    }
};

TEST_F(EarlyNote, APhrasePlayedAheadOfItsFramesSoundsAtEachTouchAndCountsAsBefore) {
    // The same presses, delivered with their frames and arriving ahead of them: the same notes
    // in the same order, the same verdict; only each note starts a frame sooner.
    struct Outcome {
        std::vector<Heard> heard;
        std::vector<int> succeeded;
        Color lamp;
        std::vector<double> noteTimes;
    };
    auto play = [&](bool ahead, bool wrongFirst) {
        start(1);
        runDemonstration();
        PlayNote& pad = *pads()[0];
        const size_t from = journal().size();
        Outcome o;
        std::vector<int> presses = *pad.Presses;
        // A wrong note first (the last key is never in a phrase), then the phrase.
        if (wrongFirst) presses.insert(presses.begin(), static_cast<int>(pad.Buttons.size()) - 1);
        for (int n : presses) {
            const Vec2 at = key(pad, n);
            const size_t before = journal().size();
            const double now = stage().runtime().time();
            if (ahead) {
                stage().arrive(at);
                // Heard now, before its frame runs.
                EXPECT_EQ(journal().size(), before + 1);
                if (journal().size() == before + 1) {
                    EXPECT_FLOAT_EQ(journal().back().pitch, PlayNote::GetPitch(n));
                    EXPECT_EQ(journal().back().time, now);
                }
            } else {
                stage().down(at);
                EXPECT_EQ(journal().size(), before);
            }
            stage().step();
            EXPECT_EQ(journal().size(), before + 1) << "the frame starts the note only once";
            o.noteTimes.push_back(journal().back().time);
            stage().up(at);
            stage().step(11);
        }
        stage().runFor(0.3f);
        o.heard = heardSince(from);
        o.succeeded = verse().Succeeded;
        o.lamp = pad._blib->color;
        return o;
    };
    for (bool wrongFirst : {false, true}) {
        SCOPED_TRACE(wrongFirst ? "a wrong note first" : "the phrase alone");
        const Outcome plain = play(false, wrongFirst);
        const Outcome ahead = play(true, wrongFirst);
        EXPECT_EQ(ahead.heard, plain.heard);
        EXPECT_EQ(ahead.succeeded, plain.succeeded);
        EXPECT_THAT(plain.succeeded, ElementsAre(0));
        EXPECT_EQ(ahead.lamp, plain.lamp);
        ASSERT_EQ(ahead.noteTimes.size(), plain.noteTimes.size());
        for (size_t i = 0; i < plain.noteTimes.size(); ++i)
            EXPECT_NEAR(plain.noteTimes[i] - ahead.noteTimes[i], stage().frameTime(), 1e-6);
    }
}

TEST_F(EarlyNote, TwoFingersLandingAheadSoundBothAndCountInTheOrderTheyTouched) {
    start(3);
    runDemonstration();
    PlayNote& pad = *pads()[0];
    const std::vector<int> phrase = *pad.Presses;
    ASSERT_EQ(phrase.size(), 2u);
    const size_t before = journal().size();
    stage().arrive(key(pad, phrase[0]), 4);
    stage().arrive(key(pad, phrase[1]), 2);
    ASSERT_EQ(journal().size(), before + 2);
    EXPECT_FLOAT_EQ(journal()[before + 1].pitch, PlayNote::GetPitch(phrase[1]));
    stage().step();
    EXPECT_EQ(journal().size(), before + 2);
    // The second finger's note is the one still sounding, as when both land in one frame.
    EXPECT_TRUE(pad._audioSource->isPlaying());
    stage().runFor(0.3f);
    EXPECT_THAT(verse().Succeeded, ElementsAre(0));
}

TEST_F(EarlyNote, ABlockedPadStaysSilentAndANoteItsFrameDoesNotAskForIsStopped) {
    start(1);
    stage().runFor(1.4f);  // the demonstration has begun: the pads take no touch
    PlayNote& pad = *pads()[0];
    ASSERT_FALSE(groupAllowsInput(pad.Buttons[0]->object()));
    size_t before = journal().size();
    stage().arrive(stage().centreOf(pad.Buttons[0]->object()));
    EXPECT_EQ(journal().size(), before);
    stage().step();

    runDemonstration();
    stage().runFor(2.f);  // the last demonstrated note has faded
    // The press arrives, but its frame's input goes elsewhere (here: nowhere): the early note
    // is not what the game plays, so it ends with that frame and counts for nothing.
    before = journal().size();
    const Vec2 w = stage().canvasToWorld(key(pad, 0));
    Runtime& rt = stage().runtime();
    rt.input().arrive(rt.roots(), rt.screenSize(), {w.x, rt.screenSize().y - w.y});
    EXPECT_EQ(journal().size(), before + 1);
    EXPECT_TRUE(pad._audioSource->isPlaying());
    stage().step();
    EXPECT_FALSE(pad._audioSource->isPlaying());
    EXPECT_EQ(pad.ProgresserIterator, 0);
    // The next press is an ordinary one again.
    stage().tap(key(pad, 0));
    stage().step();
    EXPECT_EQ(journal().size(), before + 2);
    EXPECT_EQ(pad.ProgresserIterator, (*pad.Presses)[0] == 0 ? 1 : 0);
}

}  // namespace
}  // namespace test
