// The free-play stage: the loader, the builder's row and containers, and the octave-shifted notes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "freeplay_fixture.h"
#include "engine/ui/input.h"

namespace test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

class FreePlayStage : public FreePlayFixture, public ::testing::Test {};

// X positions 45 apart, running right from the given one: notesAt(-45, 3) gives -45, 0, 45.
std::vector<float> notesAt(float first, int count) {
    std::vector<float> xs;
    for (int k = 0; k < count; ++k) xs.push_back(first + 45.f * k);
    return xs;
}

// Pads narrow enough that any count fits the first container.
std::vector<Json> smallPads(int count, int buttons = 3) {
    std::vector<Json> pads;
    // Centres the buttons on the pad's middle. Three buttons start at -22.5 * 2 = -45 and end at
    // 45, on a pad 45 * 3 + 20 = 155 wide.
    const float first = -22.5f * static_cast<float>(buttons - 1);
    for (int i = 0; i < count; ++i)
        pads.push_back(
            padJson("P" + std::to_string(i), 45.f * buttons + 20, notesAt(first, buttons)));
    return pads;
}

// After a build, Id holds the instrument's octave offset and no longer says which template it came
// from, so tests that need the template look at the object's name.
std::vector<int> idsOf(const std::vector<PlayNoteNonGame*>& instruments) {
    std::vector<int> ids;
    for (auto* i : instruments) ids.push_back(i->Id);
    return ids;
}

// The offset at place j of n is j - n / 2 in integer division. With n = 4 the places give -2, -1,
// 0, 1, and with n = 3 they give -1, 0, 1, so an even row reaches one octave further down than up.
TEST_F(FreePlayStage, OctaveOffsetsCountFromTheRightOfTheTwoMiddlePlaces) {
    const std::vector<std::vector<int>> expected = {{0}, {-1, 0}, {-1, 0, 1}, {-2, -1, 0, 1}};
    for (size_t n = 1; n <= expected.size(); ++n) {
        fresh().loadJson(freePlayScene(1920, smallPads(4)));
        std::vector<int> ids;
        for (size_t j = 0; j < n; ++j) ids.push_back(static_cast<int>(j));
        build(ids);
        EXPECT_THAT(idsOf(instruments()), ElementsAreArray(expected[n - 1])) << n;
    }
}

// A note's pitch is 2 to the power (Id + button / 12). Thirteen buttons are needed so that index
// 12, a whole octave, exists: button 12 at the middle place and button 0 at the right one both
// give 2. Button 7 at the right place gives 2 * 2^(7/12), about 3.
TEST_F(FreePlayStage, ThreeInstrumentsSoundAnOctaveApartPerPlaceAndASemitonePerButton) {
    fresh().loadJson(freePlayScene(1920, smallPads(1, 13)));
    build({0, 0, 0});
    auto row = instruments();
    ASSERT_EQ(row.size(), 3u);
    struct Case {
        int place, button;
        float pitch;
    };
    for (Case c : {Case{0, 0, 0.5f}, Case{1, 0, 1.f}, Case{2, 0, 2.f}, Case{1, 12, 2.f},
                   Case{2, 7, 2.f * std::pow(2.f, 7.f / 12)}}) {
        // Drops the notes of the previous case, so the size check below counts this press alone.
        played().clear();
        PlayNoteNonGame& pad = *row[static_cast<size_t>(c.place)];
        stage().down(stage().centreOf(pad.Buttons.at(static_cast<size_t>(c.button))->object()));
        stage().step();
        ASSERT_EQ(played().size(), 1u) << c.place << " " << c.button;
        EXPECT_FLOAT_EQ(played()[0].pitch, c.pitch) << c.place << " " << c.button;
        EXPECT_EQ(played()[0].clip, "piano");
        // The finger lifts before the next case, which then starts with a new press and not with a
        // second down of a finger still held.
        stage().up(stage().centreOf(pad.Buttons[static_cast<size_t>(c.button)]->object()));
        stage().step();
    }
}

// The row's width W is compared with the canvas width R. W / R up to and including 1.651 keeps the
// first container, and anything larger goes to the second. The log line carries W, R and the
// ratio, so it also pins how W was summed.
TEST_F(FreePlayStage, RowWidthWithItsStepTermPicksAndScalesTheContainer) {
    struct Case {
        float canvas;
        // Fractions are dropped from the sum, and each gap between neighbours adds 10. {990, 0}
        // therefore makes 1000 through its one gap, while a lone pad of 1651 stays at 1651.
        std::vector<float> widths;
        // Name given to the first container. The scaling depends on it: the same widths shrink a
        // container called ContentOut but leave one called Fixed at 1.
        std::string first;
        const char* line;
        const char* holder;
        // Expected scale of the container that holds the row, R / W when it is scaled: 800 / 1110
        // is about 0.72.
        float scale;
    };
    const std::vector<Case> cases = {
        // 500 + 600 + 10 on 800: below 1.651, the first container; scaled when it is ContentOut.
        {800, {500.7f, 600.2f}, "ContentOut", "1110  800 => 1.3875", "ContentOut", 800.f / 1110},
        {800, {500.7f, 600.2f}, "Fixed", "1110  800 => 1.3875", "Fixed", 1},
        // Exactly 1.651 keeps the first container.
        {1000, {1651}, "ContentOut", "1651  1000 => 1.651", "ContentOut", 1000.f / 1651},
        // W = R leaves every scale alone.
        {1000, {990, 0}, "ContentOut", "1000  1000 => 1", "ContentOut", 1},
        // Above 1.651 the second container holds the row and is not scaled.
        {1000, {1000, 652}, "ContentOut", "1662  1000 => 1.662", "Wide", 1},
        // A sum past the range of an int is still a wide row.
        {1000, {2e9f, 2e9f}, "ContentOut", "4000000010  1000 => 4000000", "Wide", 1},
    };
    for (const Case& c : cases) {
        std::vector<Json> pads;
        std::vector<int> ids;
        for (float w : c.widths) {
            // Taken before the push, so the id equals the index the new template is about to get.
            ids.push_back(static_cast<int>(pads.size()));
            pads.push_back(padJson("P" + std::to_string(pads.size()), w, {0}));
        }
        fresh({c.canvas, c.canvas * 0.5625f}).loadJson(freePlayScene(c.canvas, pads, c.first));
        build(ids);
        // ElementsAre wants exactly this one line, so an extra message from the build fails the
        // case too.
        EXPECT_THAT(logLines, ElementsAre(c.line)) << c.line;
        SceneObject* holder = instruments().at(0)->object().parent();
        EXPECT_EQ(holder->name(), c.holder) << c.line;
        EXPECT_FLOAT_EQ(holder->localScale().x, c.scale) << c.line;
        EXPECT_FLOAT_EQ(holder->localScale().z, c.scale) << c.line;
        // The containers that did not receive the row must keep their scale of 1.
        for (SceneObject* row : findAllWithTag("Contenter"))
            if (row != holder) {
                EXPECT_EQ(row->localScale().x, 1) << c.line;
            }
    }
}

// The ids run against the template order here, so a row built in template order would fail the
// name checks.
TEST_F(FreePlayStage, InstrumentsArePlacedShownAndInteractiveInTheOrderOfTheIds) {
    fresh().loadJson(freePlayScene(1920, smallPads(3)));
    build({2, 0});
    auto row = instruments();
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0]->object().name(), "P2");
    EXPECT_EQ(row[1]->object().name(), "P0");
    for (auto* i : row) {
        // Scale, alpha and interactable are checked on the built instruments themselves, since one
        // that is shrunk, faded out or not interactable could not be played even though it is in
        // the row.
        EXPECT_EQ(i->object().localScale().x, 1);
        EXPECT_EQ(i->object().component<GroupFade>().alpha, 1);
        EXPECT_TRUE(i->object().component<GroupFade>().interactable);
    }
    // The container's layout places them side by side.
    EXPECT_LT(row[0]->object().worldPosition().x, row[1]->object().worldPosition().x);
}

// Octaves are counted over the instruments that were really built. P1 and P0 get -1 and 0, as in
// any row of two. Had the two missing ids kept their places in a row of four, the offsets would
// have been -2 and 1.
TEST_F(FreePlayStage, AnIdWithoutATemplateIsLeftOutWithALogLineAndTheRestIsBuilt) {
    fresh().loadJson(freePlayScene(1920, smallPads(2)));
    build({1, 7, -1, 0});
    auto row = instruments();
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0]->object().name(), "P1");
    EXPECT_EQ(row[1]->object().name(), "P0");
    EXPECT_THAT(idsOf(row), ElementsAre(-1, 0));
    EXPECT_THAT(logLines, ::testing::Contains(HasSubstr("no instrument template 7")));
    EXPECT_THAT(logLines, ::testing::Contains(HasSubstr("no instrument template -1")));
}

// The buttons are named in creation order, B0 at 100, B1 at -50 and B2 at 20, so sorting by x has
// to give B1, B2, B0. The note number is the index in that sorted list.
TEST_F(FreePlayStage, ButtonsAreOrderedByTheirX) {
    fresh().loadJson(freePlayScene(1920, {padJson("P", 400, {100, -50, 20})}));
    build({0});
    PlayNoteNonGame& pad = *instruments().at(0);
    ASSERT_EQ(pad.Buttons.size(), 3u);
    EXPECT_EQ(pad.Buttons[0]->object().name(), "B1");
    EXPECT_EQ(pad.Buttons[1]->object().name(), "B2");
    EXPECT_EQ(pad.Buttons[2]->object().name(), "B0");
    played().clear();
    PointerHook& hook = pad.Buttons[0]->object().component<PointerHook>();
    // One entry, on pointer enter, serves both a tap and a slide, which is why the tap below
    // sounds exactly one note.
    ASSERT_EQ(hook.entries.size(), 1u);
    EXPECT_EQ(hook.entries[0].event, PointerHook::Event::PointerEnter);
    stage().tap(stage().centreOf(pad.Buttons[0]->object()));
    stage().step();
    ASSERT_EQ(played().size(), 1u);
    EXPECT_FLOAT_EQ(played()[0].pitch, 1);  // the leftmost plays note 0
}

TEST_F(FreePlayStage, ASlidingFingerPlaysEveryButtonItEntersAndAgainWhenItComesBack) {
    fresh().loadJson(freePlayScene(1920, {padJson("P", 400, {-90, -45, 0, 45})}));
    build({0});
    PlayNoteNonGame& pad = *instruments().at(0);
    auto at = [&](int k) {
        return stage().centreOf(pad.Buttons.at(static_cast<size_t>(k))->object());
    };
    played().clear();
    stage().down(at(0));
    stage().step();
    stage().move(at(1));
    stage().step();
    stage().move(at(2));
    stage().step();
    std::vector<float> pitches;
    for (auto& r : played()) pitches.push_back(r.pitch);
    // The elements are compared for exact float equality, so the expected values are computed in
    // float as well. They are about 1, 1.0595 and 1.1225.
    EXPECT_THAT(pitches, ElementsAre(1.f, std::pow(2.f, 1.f / 12), std::pow(2.f, 2.f / 12)));
    // Moving within a button plays nothing more; coming back plays it again.
    stage().move(at(2) + Vec2{3, 0});
    stage().step();
    EXPECT_EQ(played().size(), 3u);
    stage().move(at(1));
    stage().step();
    ASSERT_EQ(played().size(), 4u);
    EXPECT_FLOAT_EQ(played()[3].pitch, std::pow(2.f, 1.f / 12));
    stage().up(at(1));
    stage().step();
    // A pointer that is not down plays nothing.
    stage().move(at(3));
    stage().step();
    EXPECT_EQ(played().size(), 4u);
}

// The press is heard before any frame has run, and the frame that follows must not sound it a
// second time. The left of two instruments has offset -1, so button 2 plays at 2^((2 - 12) / 12),
// about 0.56.
TEST_F(FreePlayStage, AFingerLandingBetweenFramesSoundsItsKeyAtOnceAndOnlyOnce) {
    fresh().loadJson(freePlayScene(1920, {padJson("L", 400, {-90, -45, 0, 45}),
                                          padJson("R", 400, {-90, -45, 0, 45})}));
    build({0, 1});
    PlayNoteNonGame& left = *instruments().at(0);  // one octave down
    const Vec2 at = stage().centreOf(left.Buttons.at(2)->object());
    played().clear();
    // No step comes between this call and the size check, so the note has to come from the arrival
    // itself.
    stage().arrive(at);
    ASSERT_EQ(played().size(), 1u);
    EXPECT_FLOAT_EQ(played()[0].pitch, std::pow(2.f, (2.f - 12) / 12));
    stage().step();
    EXPECT_EQ(played().size(), 1u);
    // The finger slides on as usual, from the frame.
    stage().move(stage().centreOf(left.Buttons.at(3)->object()));
    stage().step();
    ASSERT_EQ(played().size(), 2u);
    EXPECT_FLOAT_EQ(played()[1].pitch, std::pow(2.f, (3.f - 12) / 12));
}

// The second argument of down, move and up is the finger's number. Each finger is followed
// separately, so the held key must not sound again while the other finger moves.
TEST_F(FreePlayStage, OneFingerHoldsAKeyWhileAnotherSlidesAndAChordSoundsEveryNote) {
    fresh().loadJson(freePlayScene(1920, {padJson("P", 400, {-90, -45, 0, 45})}));
    build({0});
    PlayNoteNonGame& pad = *instruments().at(0);
    auto at = [&](int k) {
        return stage().centreOf(pad.Buttons.at(static_cast<size_t>(k))->object());
    };
    auto pitch = [](int k) { return std::pow(2.f, static_cast<float>(k) / 12); };
    auto pitches = [&] {
        std::vector<float> out;
        for (auto& r : played()) out.push_back(r.pitch);
        return out;
    };
    played().clear();
    stage().down(at(0), 0);  // holds the lowest key
    stage().step();
    stage().down(at(1), 1);
    stage().step();
    stage().move(at(2), 1);
    stage().step();
    stage().move(at(3), 1);
    stage().step();
    // Exactly four notes: the held one once, then one for each key the second finger entered.
    EXPECT_THAT(pitches(), ElementsAre(pitch(0), pitch(1), pitch(2), pitch(3)));
    stage().up(at(3), 1);  // the sliding finger lifts; the holding one slides on
    stage().step();
    stage().move(at(1), 0);
    stage().step();
    EXPECT_EQ(pitches().back(), pitch(1));
    stage().up(at(1), 0);
    stage().step();
    // A three-finger chord in one frame sounds three notes.
    played().clear();
    // All three fingers go down before the single step, so the notes must come from one frame, in
    // the order of the fingers.
    for (int k = 0; k < 3; ++k) stage().down(at(k), k);
    stage().step();
    EXPECT_THAT(pitches(), ElementsAre(pitch(0), pitch(1), pitch(2)));
}

TEST_F(FreePlayStage, TheLoaderSurvivesTheLoadBuildsThePickersIdsAndGoes) {
    fresh();
    stage().loadScene(0);
    GetterNonGame::Open(stageRuntime(), {2, 0});
    // The Ref turns false once its object is destroyed. This lets the test hold on to the loader
    // across the scene change and see it go at the end.
    Ref<SceneObject> loader = findByName("Non Game");
    ASSERT_TRUE(loader);
    // Both conditions are needed, because the scene can be active before its row has been built.
    EXPECT_TRUE(stage().runUntil(
        [&] { return stage().runtime().activeSceneName() == "NoGame" && !instruments().empty(); },
        1));
    auto row = instruments();
    ASSERT_EQ(row.size(), 2u);
    // The shipped templates: 2 is the xylophone, 0 the piano.
    EXPECT_EQ(row[0]->object().name(), "Xylophone");
    EXPECT_EQ(row[0]->Id, -1);
    EXPECT_EQ(row[1]->object().name(), "Piano");
    EXPECT_EQ(row[1]->Id, 0);
    stage().step();
    EXPECT_FALSE(loader);
    EXPECT_EQ(findAllOf<GetterNonGame>().size(), 0u);
}

// Six instruments are too wide for the first container, so they land in Wide, which is moved by
// dragging the Rail.
TEST_F(FreePlayStage, AWideBandScrollsByItsBarAndStaysWithinReach) {
    fresh();
    GetterNonGame::Open(stageRuntime(), {0, 1, 2, 3, 4, 5});
    ASSERT_TRUE(stage().runUntil([&] { return instruments().size() == 6; }, 1));
    SceneObject& row = *instruments()[0]->object().parent();
    ASSERT_EQ(row.name(), "Wide");
    SceneObject& rail = *findByName("Rail");
    const Vec2 from = stage().centreOf(rail);
    stage().step();
    const float x0 = row.worldPosition().x;
    // A slide over the keys plays them and leaves the row where it is.
    stage().down(stage().centreOf(instruments()[1]->Buttons[0]->object()));
    stage().step();
    // The finger jumps straight from button 0 to button 3 without entering those between, hence
    // two notes in all.
    stage().move(stage().centreOf(instruments()[1]->Buttons[3]->object()));
    stage().step();
    stage().up(stage().centreOf(instruments()[1]->Buttons[3]->object()));
    stage().step();
    EXPECT_EQ(row.worldPosition().x, x0);
    EXPECT_EQ(played().size(), 2u);
    // A hard drag on the bar stops where the band's right end meets the margin.
    stage().down(from);
    // Ten moves of 400 make 4000 canvas units, far past the end of the travel. A step before each
    // move gives every stretch of the drag its own frame.
    for (int i = 1; i <= 10; ++i) {
        stage().step();
        stage().move(from - Vec2{400.f * i, 0});
    }
    stage().up(from - Vec2{4000, 0});
    stage().step(2);
    Vec2 c[4];
    row.worldCorners(c);
    // Corner 2 supplies the right edge and corner 0, further down, the left. They are turned into
    // canvas units because the margin of 30 is measured there: 1920 - 30 = 1890.
    const float right = stage().worldToCanvas(c[2]).x;
    EXPECT_NEAR(right, 1920 - 30, 1);
    // And back the other way, to the left margin.
    stage().down(from);
    for (int i = 1; i <= 10; ++i) {
        stage().step();
        stage().move(from + Vec2{400.f * i, 0});
    }
    stage().up(from + Vec2{4000, 0});
    stage().step(2);
    row.worldCorners(c);
    EXPECT_NEAR(stage().worldToCanvas(c[0]).x, 30, 1);
}

TEST_F(FreePlayStage, FreePlayWithoutALoaderBuildsNothingAndItsBackControlReturnsToTheMenu) {
    fresh();
    // The scene is loaded directly, without GetterNonGame::Open, so no ids reach the builder. It
    // has to stay empty and still offer the way back.
    stage().loadScene(2);
    stage().runFor(1);
    EXPECT_TRUE(instruments().empty());
    SceneObject* back = findByName("Back");
    ASSERT_TRUE(back);
    stage().tap(stage().centreOf(*back));
    stage().step(2);
    EXPECT_EQ(stage().runtime().activeSceneIndex(), 0);
}

TEST_F(FreePlayStage, ShippedFreePlayTemplatesArePlayablePadsWithTheirOwnClips) {
    fresh();
    stage().loadScene(2);
    auto& prefabs = builder().Prefabs;
    ASSERT_EQ(prefabs.size(), 8u);
    // A set of pointers, so a clip shared by two templates would count once and the final size
    // would fall below 8.
    std::set<const SoundClip*> clips;
    for (auto& t : prefabs) {
        ASSERT_TRUE(t);
        auto& play = t->component<PlayNoteNonGame>();
        ASSERT_TRUE(play.Clip) << t->name();
        clips.insert(play.Clip.get());
        EXPECT_TRUE(t->tryComponent<GroupFade>()) << t->name();
        int buttons = 0;
        // Only direct children count, so a Button nested deeper would not help a template reach
        // the minimum of five.
        for (auto& c : t->children()) buttons += c->tryComponent<Button>() ? 1 : 0;
        EXPECT_GE(buttons, 5) << t->name();
    }
    EXPECT_EQ(clips.size(), 8u);
}

}  // namespace
}  // namespace test
