/*
 * Plays single levels on a test stage and checks their phrases, note handling, verdicts, timing,
 * ranks, saving and end panel. A typical test starts a level, lets the demonstration run out,
 * presses pads, and then reads the journal of played clips, the lamps, the verse's list of
 * repeated pads or the save file. Stage time moves by explicit stepping, so the waits are part of
 * the checks: a verdict or a win can be read only after enough frames have passed. Demonstration
 * and presses write to the same journal, so checks filter it by clip, count from a remembered size
 * or clear it first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "level_fixture.h"
#include "engine/ui/input.h"
#include "progress/save_file.h"

namespace test {
namespace {

using ::testing::ElementsAre;

class Verse : public LevelFixture, public ::testing::Test {
protected:
    // Copies the matching records in journal order, so the result stays valid when the journal is
    // cleared or grows, and indexes such as tones[3] follow the order of sounding.
    std::vector<PlayRecord> plays(const std::string& clip) {
        std::vector<PlayRecord> out;
        for (auto& r : journal())
            if (r.clip == clip) out.push_back(r);
        return out;
    }
    // Reads the file on disk rather than the live store, so a rank that was set in memory but not
    // written makes the check fail.
    std::vector<int32_t> savedStars() {
        auto r = loadSaveFile(stage().dataDir() + "/sav.sav");
        EXPECT_EQ(r.outcome, LoadOutcome::Loaded) << r.error;
        return r.progress.LevelsStars.items();
    }
    // Wins the level at once with the given time left of the allowance.
    void winWith(float left) {
        runDemonstration();
        TimeRank& tr = timeRank();
        // The demonstration ends by starting the drain. It has to stop before Ta is set, or the
        // stepping below would take time off the value and could shift a rank at a boundary.
        tr.stopAllSequences();
        tr.Ta = left;
        // Reports each pad of the level as repeated, without any key press; the last report
        // completes the set and the short run lets the win steps happen.
        for (size_t i = 0; i < verse().Instruments.size(); ++i)
            verse().AddSucceeded(static_cast<int>(i));
        stage().runFor(0.1f);
    }
};

TEST(VerseSizes, NotesPerInstrumentByLevelAndPadCount) {
    struct Row {
        int L, m1, m2, m3, m4;
    };
    // In these rows the count for p pads is the one-pad count divided by p, rounded up, and not
    // below 2. Level 100 gives 15, then 15/2 = 8, 15/3 = 5 and 15/4 = 4; level 17 gives 4/4 = 1,
    // raised to 2.
    for (Row r : {Row{1, 2, 2, 2, 2}, Row{16, 3, 2, 2, 2}, Row{17, 4, 2, 2, 2}, Row{33, 6, 3, 2, 2},
                  Row{58, 9, 5, 3, 3}, Row{100, 15, 8, 5, 4}, Row{200, 28, 14, 10, 7}}) {
        EXPECT_EQ(PlayVerse::NotesPerInstrument(r.L, 1), r.m1) << r.L;
        EXPECT_EQ(PlayVerse::NotesPerInstrument(r.L, 2), r.m2) << r.L;
        EXPECT_EQ(PlayVerse::NotesPerInstrument(r.L, 3), r.m3) << r.L;
        EXPECT_EQ(PlayVerse::NotesPerInstrument(r.L, 4), r.m4) << r.L;
    }
}

TEST(VerseSizes, NoteIntervalRestartsEverySixteenLevels) {
    // The values follow 1 - ((L - 1) mod 16) / 24. Level 16 gives 1 - 15/24 = 0.375, level 17
    // starts again at 1, and level 30 gives 1 - 13/24 = 11/24.
    EXPECT_FLOAT_EQ(PlayVerse::TimeDelta(1), 1);
    EXPECT_FLOAT_EQ(PlayVerse::TimeDelta(2), 23.f / 24);
    EXPECT_FLOAT_EQ(PlayVerse::TimeDelta(16), 0.375f);
    EXPECT_FLOAT_EQ(PlayVerse::TimeDelta(17), 1);
    EXPECT_FLOAT_EQ(PlayVerse::TimeDelta(30), 11.f / 24);
}

TEST_F(Verse, OpeningDrawsPhrasesFromAllButTheRightmostButtonAndSetsTheAllowance) {
    start(200);
    stage().runFor(1.3f);
    PlayVerse& v = verse();
    ASSERT_EQ(v.Instruments.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        PlayNote& pad = *v.Instruments[i];
        EXPECT_EQ(pad.Id, static_cast<int>(i));
        // Pad and verse must hold the same list object, not equal copies, so what the
        // demonstration plays and what the pad compares presses with cannot drift apart.
        EXPECT_EQ(pad.Presses.get(), v.InstrumentNotes[i].get());
        ASSERT_EQ(pad.Presses->size(), 7u);
        for (int n : *pad.Presses) {
            EXPECT_GE(n, 0);
            EXPECT_LE(n, 2);  // four buttons: notes 0 to 2
        }
    }
    // Three seconds are allowed per note: 4 pads with 7 notes each make 28 notes, so 84 s. The
    // interval is that of level 200, where 199 mod 16 is 7.
    EXPECT_FLOAT_EQ(timeRank().TimeAllowed, 3 * 28);
    EXPECT_FLOAT_EQ(v._timeDelta, 1 - 7.f / 24);
}

TEST_F(Verse, PadSortsItsButtonsLeftToRightAndPlaysSemitones) {
    start(1);
    stage().step();
    PlayNote& pad = *pads()[0];
    std::vector<float> xs;
    for (auto& b : pad.Buttons) xs.push_back(b->object().anchoredPosition().x);
    // The order matters because a button's index is also its note: index 3 is the rightmost key
    // and sounds three semitones up.
    EXPECT_THAT(xs, ElementsAre(-100, 0, 100, 200));
    journal().clear();
    press(pad, 3);
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_EQ(journal()[0].clip, "tone");
    EXPECT_NEAR(journal()[0].pitch, std::pow(2.f, 3 / 12.f), 1e-6);
    // Twelve semitones are an octave, which doubles the pitch.
    EXPECT_FLOAT_EQ(PlayNote::GetPitch(12), 2);
}

TEST_F(Verse, PhraseFollowingResetsOnAWrongNoteAndDoesNotRetryItAsTheFirst) {
    start(1);
    stage().step();
    PlayNote& pad = *pads()[0];
    // Replaces only this pad's pointer, before the opening has drawn anything. Note 3 is the
    // rightmost key, which the opening does not draw, but a pad accepts it in a phrase.
    pad.Presses = std::make_shared<std::vector<int>>(std::vector<int>{2, 3});
    // The first 2 moves the progress to 1, the second 2 is wrong and resets it to 0, and 3 does
    // not match the expected 2. Had the wrong 2 been retried as a first note, the 3 would have
    // completed the phrase and left 2 here.
    for (int n : {2, 2, 3}) press(pad, n);
    EXPECT_EQ(pad.ProgresserIterator, 0);
    press(pad, 2);
    press(pad, 3);
    EXPECT_EQ(pad.ProgresserIterator, 2);
    EXPECT_TRUE(pad._sequence);
}

TEST_F(Verse, DemonstrationPlaysEveryPhraseBlocksInputAndEndsWithTheDrain) {
    start(33);
    stage().runFor(1.2f);  // the opening has drawn the verse and is starting the demonstration
    stage().step();
    for (PlayNote* p : pads()) EXPECT_FALSE(p->object().component<GroupFade>().catchesInput);
    EXPECT_TRUE(findByName("Signal")->component<Signal>()._signaling);
    runDemonstration();
    std::vector<float> pitches;
    // Both lists take their pitches from GetPitch, so they can be compared exactly. The expected
    // one goes through the pads in order and through each phrase in full, which also rules out
    // extra or repeated tones.
    for (auto& r : plays("tone")) pitches.push_back(r.pitch);
    std::vector<float> expected;
    for (auto& notes : verse().InstrumentNotes)
        for (int n : *notes) expected.push_back(PlayNote::GetPitch(n));
    EXPECT_EQ(pitches, expected);
    for (PlayNote* p : pads()) {
        EXPECT_TRUE(p->object().component<GroupFade>().catchesInput);
        EXPECT_EQ(p->ProgresserIterator, 0);
    }
    EXPECT_FALSE(findByName("Stop")->component<Image>().enabled());
    EXPECT_TRUE(findByName("Play")->component<Image>().enabled());
    EXPECT_FALSE(strip()._focusing);
    // 1 s + m x interval per instrument: 2 x (1 + 3 x 1)... level 33 has m = 3, interval 1 s.
    auto tones = plays("tone");
    // tones[0] and tones[3] are the first notes of pad 0 and pad 1. Between them lie three note
    // waits of 1 s and the 1 s lead of the second pad, so 4 s, with some frames of tolerance.
    EXPECT_NEAR(tones[3].time - tones[0].time, 1 + 3 * 1, 0.05);
}

TEST_F(Verse, CorrectRepetitionLightsBothLampsAfterTheVerdictDelay) {
    start(33);
    runDemonstration();
    // The second pad is used so that its Id, 1, differs from the number of successes so far; the
    // list entry and the lamp must both go by the Id.
    PlayNote& pad = *pads()[1];
    playPhrase(pad);
    EXPECT_EQ(pad._blib->color, kLit);
    EXPECT_FALSE(pad._switch->object().component<Button>().interactable);
    EXPECT_THAT(verse().Succeeded, ElementsAre(1));
    EXPECT_EQ(lamps()._indicators[1]->sprite.name, "on");
    EXPECT_EQ(plays("right").size(), 1u);
    // The press right after a positive verdict only resets the progress.
    press(pad, (*pad.Presses)[0]);
    EXPECT_EQ(pad.ProgresserIterator, 0);
}

TEST_F(Verse, TwoFingersOnTwoNotesCountBothInTheOrderTheyTouched) {
    for (bool inOrder : {false, true}) {
        SCOPED_TRACE(inOrder ? "in the phrase's order" : "the second note's finger first");
        start(3);
        runDemonstration();
        PlayNote& pad = *pads()[0];
        const std::vector<int> phrase = *pad.Presses;
        ASSERT_EQ(phrase.size(), 2u);
        if (phrase[0] == phrase[1]) continue;  // no order to tell
        auto at = [&](int note) {
            return stage().centreOf(pad.Buttons.at(static_cast<size_t>(note))->object());
        };
        // Both fingers land in one frame; the first to touch stays down while the other lands.
        const int first = inOrder ? phrase[0] : phrase[1];
        const int second = inOrder ? phrase[1] : phrase[0];
        const size_t before = journal().size();
        // The finger that touches first has the larger id, 4. Handling touches by id instead of by
        // arrival would swap the two notes.
        stage().down(at(first), 4);
        stage().down(at(second), 2);
        stage().step();
        // Both sound, in the order they touched.
        ASSERT_EQ(journal().size(), before + 2);
        EXPECT_FLOAT_EQ(journal()[before].pitch, std::pow(2.f, first / 12.f));
        EXPECT_FLOAT_EQ(journal()[before + 1].pitch, std::pow(2.f, second / 12.f));
        // Long enough for the verdict. In the wrong order, a phrase of 0 and 2 gets 2 first, which
        // resets, and then 0, which brings the progress to 1 of 2, so no success may be listed.
        stage().runFor(0.3f);
        if (inOrder)
            EXPECT_THAT(verse().Succeeded, ElementsAre(0));
        else
            EXPECT_TRUE(verse().Succeeded.empty());
        // Both fingers are lifted so that the next round does not begin with touches still down.
        stage().up(at(first), 4);
        stage().up(at(second), 2);
        stage().step();
    }
}

TEST_F(Verse, AChordAcrossTwoPadsCountsForBoth) {
    start(33);
    runDemonstration();
    PlayNote& left = *pads()[0];
    PlayNote& right = *pads()[1];
    // The loop below indexes both phrases with the left pad's length, so unequal lengths have to
    // stop the test here.
    ASSERT_EQ(left.Presses->size(), right.Presses->size());
    // The test pads' lamps cover some of their keys: out of the way, so fingers reach them all.
    for (PlayNote* p : {&left, &right}) p->_blib->object().parent()->setActive(false);
    for (size_t j = 0; j < left.Presses->size(); ++j) {
        // A point of the key that no lamp or switch lies over.
        auto key = [&](PlayNote& p) {
            SceneObject& b = p.Buttons.at(static_cast<size_t>((*p.Presses)[j]))->object();
            const Rect r = b.localRect();
            for (float fy : {0.5f, 0.25f, 0.75f})
                for (float fx : {0.5f, 0.25f, 0.75f}) {
                    const Vec2 w = b.localToWorld({r.x + fx * r.w, r.y + fy * r.h});
                    // A point counts only if the hit test returns the key itself. The centre is
                    // tried first, then points a quarter of the way in from the edges.
                    if (stage().runtime().input().hitTest(stage().runtime().roots(), w) == &b)
                        return stage().worldToCanvas(w);
                }
            ADD_FAILURE() << b.path() << " cannot be reached";
            return Vec2{};
        };
        stage().down(key(left), 0);
        stage().down(key(right), 1);
        stage().step(12);
        stage().up(key(left), 0);
        stage().up(key(right), 1);
        stage().step();
    }
    stage().runFor(0.2f);
    // The pads finish in the same frame, yet both successes must be listed, pad 0 first.
    EXPECT_THAT(verse().Succeeded, ElementsAre(0, 1));
}

TEST_F(Verse, APressWithinTheVerdictDelayGivesTheNegativeVerdict) {
    start(1);
    runDemonstration();
    PlayNote& pad = *pads()[0];
    for (int n : *pad.Presses) press(pad, n);
    stage().step(3);  // 0.05 s later
    // The phrase is complete and its verdict pending, so any further key spoils it, whether or not
    // key 0 begins the phrase. The pad must then give one wrong sound and no success.
    press(pad, 0);
    stage().runFor(0.1f);
    EXPECT_EQ(plays("wrong").size(), 1u);
    EXPECT_EQ(pad._blib->color, kRed);
    EXPECT_FALSE(pad._switch->object().component<Button>().interactable);
    EXPECT_TRUE(verse().Succeeded.empty());
    // The negative verdict is temporary: after the red phase the lamp goes out and the switch can
    // be used again, unlike after a success.
    stage().runFor(0.5f);
    EXPECT_EQ(pad._blib->color, kUnlit);
    EXPECT_TRUE(pad._switch->object().component<Button>().interactable);
}

TEST_F(Verse, RepeatingAPadThatIsAlreadyRightDoesNotWin) {
    start(33);
    runDemonstration();
    PlayNote& first = *pads()[0];
    playPhrase(first);
    stage().step(12);
    // The level has two pads. If the repeat were added to the list again, its size would reach 2
    // and the level would be won with pad 1 untouched.
    playPhrase(first);
    stage().step(12);
    EXPECT_THAT(verse().Succeeded, ElementsAre(0));
    EXPECT_FALSE(verse().End->activeSelf());
    playPhrase(*pads()[1]);
    stage().runFor(0.5f);
    EXPECT_TRUE(verse().End->activeSelf());
    EXPECT_EQ(plays("win").size(), 2u);  // the overlay and the player's own clip, once
}

TEST_F(Verse, StoredLevelZeroPlaysLevelOneWithTwoNotes) {
    start(0);
    stage().runFor(1.3f);
    ASSERT_EQ(verse().InstrumentNotes.size(), 1u);
    EXPECT_EQ(verse().InstrumentNotes[0]->size(), 2u);
    winWith(3);
    EXPECT_THAT(savedStars(), ElementsAre(2));  // ceil(3 x 3 / 6) for level 1's 6 s
}

TEST_F(Verse, RankFromTheShareOfTimeLeft) {
    // The rank is ceil(3 x left / allowance): 25 of 30 s gives 2.5, so 3; 15 gives 1.5, so 2; 5
    // gives 0.5, so 1. Time just below zero gives 0.
    for (auto [left, rank] : {std::pair{25.f, 3}, {15.f, 2}, {5.f, 1}, {-0.01f, 0}}) {
        start(1);
        runDemonstration();
        timeRank().TimeAllowed = 30;
        winWith(left);
        EXPECT_EQ(verse()._rank, rank) << left;
    }
}

TEST_F(Verse, TheWinStoresTheBestRankPerLevelAndTheMenuPage) {
    start(1);
    auto dir = stage().dataDir();
    winWith(4);  // level 1, 6 s: rank 2
    EXPECT_THAT(savedStars(), ElementsAre(2));
    restart(2);
    timeRank();
    winWith(6);  // level 2 also has 6 s: rank 3
    EXPECT_THAT(savedStars(), ElementsAre(2, 3));
    restart(1);
    winWith(1);  // rank 1 leaves the better 2
    EXPECT_THAT(savedStars(), ElementsAre(2, 3));
    restart(1);
    winWith(6);
    EXPECT_THAT(savedStars(), ElementsAre(3, 3));
    // The stored page is the one holding the next level. Pages have 16 levels, so winning 15 leads
    // to level 16 on page 0, while winning 16 leads to level 17 on page 1.
    for (auto [level, page] : {std::pair{15, 0}, {16, 1}, {31, 1}, {32, 2}}) {
        restart(level);
        winWith(1);
        EXPECT_EQ(preferences().getInt("CurrentPage", -1), page) << level;
    }
}

// A level opened past the record's end (--level 6 on a new record) keeps its rank at its own
// entry, not at the first free one, where it would be credited to level 1 or 2.
TEST_F(Verse, AWinPastTheRecordsEndIsStoredAtItsOwnLevel) {
    start(6);
    winWith(6);
    // The five levels skipped are filled with 0, and the later win of level 2 overwrites its own 0
    // without changing the list's length.
    EXPECT_THAT(savedStars(), ElementsAre(0, 0, 0, 0, 0, 3));
    restart(2);
    winWith(6);
    EXPECT_THAT(savedStars(), ElementsAre(0, 3, 0, 0, 0, 3));
}

TEST_F(Verse, EndPanelShowsTheRankAndFadesIn) {
    start(1);
    winWith(3);  // rank 2 of 3
    SceneObject& end = *verse().End;
    EXPECT_TRUE(end.activeSelf());
    SceneObject& rank = end.child("Rank");
    EXPECT_EQ(rank.childAt(0)->component<Image>().color, kLit);
    EXPECT_EQ(rank.childAt(1)->component<Image>().color, kLit);
    EXPECT_EQ(rank.childAt(2)->component<Image>().color, kUnlit);
    // The panel is active from the win on but starts transparent; its fade takes about a second.
    stage().runFor(1.1f);
    EXPECT_GE(end.component<GroupFade>().alpha, 1);
}

TEST_F(Verse, RankZeroLightsNoLed) {
    start(1);
    winWith(-0.01f);
    SceneObject& rank = verse().End->child("Rank");
    for (int k = 0; k < 3; ++k) EXPECT_EQ(rank.childAt(k)->component<Image>().color, kUnlit);
}

TEST_F(Verse, StopDuringANoteWaitEndsTheDemonstrationAfterThatWait) {
    start(33);                           // two pads, three notes each, one second apart
    stage().runFor(1.2f + 1.0f + 0.5f);  // first note of pad 0 sounded half a second ago
    ASSERT_EQ(plays("tone").size(), 1u);
    verse().Stop();
    // Passes the remaining half second of the wait. The second note was due then, so a count still
    // at 1 shows that Stop took effect.
    stage().runFor(0.6f);
    EXPECT_EQ(plays("tone").size(), 1u);
    EXPECT_GT(timeRank().runningDrains(), 0);  // the end steps followed the wait at once
}

TEST_F(Verse, AReplayDemonstratesOnlyThePadsNotYetRepeated) {
    start(65);  // three pads
    runDemonstration();
    playPhrase(*pads()[0]);
    playPhrase(*pads()[2]);
    stage().step(12);
    ASSERT_THAT(verse().Succeeded, ElementsAre(0, 2));
    // The demonstration sends pointer events to the keys, so hooks on the buttons count which pads
    // it plays. Pads 0 and 2 must stay at 0, and pad 1 must get one press per note.
    std::vector<int> downs(3, 0);
    for (int i = 0; i < 3; ++i)
        for (auto& b : pads()[i]->Buttons)
            b->object().addComponent<PointerHook>().add(PointerHook::Event::PointerDown,
                                                        [&downs, i] { ++downs[i]; });
    verse().Play();
    stage().runUntil([&] { return timeRank().runningDrains() == 2; }, 60);
    EXPECT_THAT(downs, ElementsAre(0, static_cast<int>(pads()[1]->Presses->size()), 0));
    EXPECT_EQ(timeRank().runningDrains(), 2);  // the new drain runs beside the first
}

TEST_F(Verse, WithoutAProgressStoreNothingIsDrawn) {
    start(1);
    // Remove the store before the opening sequence starts.
    stage().runtime().destroyNow(GlobalSaveLoad::SaveLoad->object());
    // Log output is swallowed for this run only; the former sink has to be put back for the tests
    // that follow.
    auto old = setLogSink([](std::string_view) {});
    // Well past the 1.3 s by which the other tests find the phrases drawn, so an empty list means
    // not drawn rather than not yet drawn.
    stage().runFor(2);
    setLogSink(old);
    EXPECT_TRUE(verse().InstrumentNotes.empty());
}

}  // namespace
}  // namespace test
