// The instrument picker: unlocks by the led total, the slot row, adds and removals with their
// flights, the fades, the refusal popup and the hand-over to free play.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>

#include "freeplay_fixture.h"

namespace test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Utils = Assets::Scripts::Utils::IntList;

// A menu of the test's own: the shipped picker panel and message popup on a plain canvas.
Json pickerScene() {
    return {{"objects",
             {{{"name", "Canvas"},
               {"components", {{{"type", "Canvas"}}}},
               {"children",
                {{{"use", "picker/panel"}, {"id", "picker"}},
                 {{"name", "Messages"},
                  {"components",
                   {{{"type", "CanvasHelper"}, {"Helper", {{"template", "picker/popup"}}}}}}}}}}}}};
}

class Picker : public FreePlayFixture, public ::testing::Test {
protected:
    // A fresh menu whose record's ranks add up to leds.
    InstrumentsGetter& open(int leds) {
        fresh().loadJson(pickerScene());
        auto ranks = std::make_shared<Utils>();
        for (int left = leds; left > 0; left -= std::min(left, 3)) ranks->Add(std::min(left, 3));
        if (leds == 0) ranks->Add(0);
        InstrumentsGetter& g = picker();
        g.Availables = ranks;
        stage().step();
        return g;
    }
    InstrumentsGetter& picker() { return requireOneOf<InstrumentsGetter>(); }
    SceneObject& row() { return picker().object().child("Cntr"); }
    SceneObject& block(int k) { return *row().childAt(k); }
    SceneObject& lock() { return picker().object().child("Locked"); }
    SceneObject* popup() { return requireOneOf<CanvasHelper>().Helper.get(); }
    std::string popupText() {
        return popup()->child("Box").child("Message").component<Text>().text;
    }
    // Adds the template id (paging to it) and lets the flight finish.
    void add(int id, bool settle = true) {
        InstrumentsGetter& g = picker();
        while (g._curInstrument < id) g.Right();
        while (g._curInstrument > id) g.Left();
        g.AddInstrument();
        if (settle) stage().runFor(1.2f);
    }
    std::string heldBy(int k) {
        SceneObject& b = block(k);
        return b.childCount() ? b.childAt(0)->name() : "";
    }
};

TEST_F(Picker, SlotsAndTheNextSlotsLedsFollowTheLedTotal) {
    struct Case {
        int leds, slots;
        const char* next;
    };
    for (Case c : {Case{0, 1, " 60"}, Case{59, 1, " 1"}, Case{60, 2, " 60"}, Case{125, 3, " 55"}}) {
        InstrumentsGetter& g = open(c.leds);
        EXPECT_EQ(g.LedTotal(), c.leds);
        EXPECT_EQ(row().childCount(), 0);
        g.Appear();
        ASSERT_EQ(row().childCount(), c.slots + 1) << c.leds;
        EXPECT_EQ(g.Instruments, std::vector<int>(static_cast<size_t>(c.slots), -1)) << c.leds;
        for (int k = 0; k < c.slots; ++k) {
            EXPECT_EQ(block(k).name(), "Image");
            EXPECT_EQ(block(k).size().x, 60);
            EXPECT_EQ(block(k).size().y, 35);
            EXPECT_TRUE(block(k).tryComponent<PointerHook>()) << c.leds << " slot " << k;
        }
        SceneObject& last = block(c.slots);
        EXPECT_FALSE(last.tryComponent<PointerHook>());
        EXPECT_EQ(last.component<Image>().color, (Color{0.4f, 0.4f, 0.4f, 0.7f}));
        EXPECT_EQ(last.child("Text").component<Text>().text, c.next) << c.leds;
        EXPECT_EQ(last.child("Text").component<Text>().fontSize, 21);
        EXPECT_EQ(last.child("Led").size().x, 25);
        EXPECT_EQ(last.child("Led").component<Image>().sprite,
                  lock().childAt(1)->component<Image>().sprite);
        // Built once: a second Appear adds nothing.
        g.DisAppear();
        g.Appear();
        EXPECT_EQ(row().childCount(), c.slots + 1);
    }
}

// x, y, w, h in canvas units.
Rect canvasRect(Stage& stage, const SceneObject& o) {
    Vec2 c[4];
    o.worldCorners(c);
    Vec2 lo = stage.worldToCanvas(c[0]), hi = stage.worldToCanvas(c[2]);
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

TEST_F(Picker, AnySlotCountFitsTheCardAndAHugeTotalBuildsOnlyWhatTheCardShows) {
    struct Case {
        std::vector<int32_t> ranks;
        long long slots;  // as the picker computes them: one, plus one per 60 leds
        bool clamped;
        const char* next;
    };
    const std::vector<int32_t> huge(100, std::numeric_limits<int32_t>::max());
    for (const Case& c :
         {Case{{3, 2}, 1, false, " 55"}, Case{std::vector<int32_t>(240, 3), 13, false, " 60"},
          Case{std::vector<int32_t>(1000, 3), 51, false, " 60"},
          // Once the row is capped there is no next slot to earn, so its block shows no number.
          Case{std::vector<int32_t>(20000, 3), 1001, true, ""},
          // A damaged save's ranks count as 0 to 3.
          Case{huge, 6, false, " 60"}}) {
        fresh().loadJson(pickerScene());
        InstrumentsGetter& g = picker();
        auto ranks = std::make_shared<Utils>();
        for (int32_t r : c.ranks) ranks->Add(r);
        g.Availables = ranks;
        stage().step();
        logLines.clear();
        g.Appear();
        stage().runFor(0.5f);
        const long long total = std::accumulate(
            c.ranks.begin(), c.ranks.end(), 0LL,
            [](long long sum, int32_t r) { return sum + std::clamp(r, 0, 3); });
        SCOPED_TRACE(std::to_string(total) + " leds");
        EXPECT_EQ(g.LedTotal(), total);
        const int blocks = row().childCount();
        EXPECT_LE(blocks, g.SlotBlocksShown());
        if (c.clamped) {
            EXPECT_EQ(blocks, g.SlotBlocksShown());
            EXPECT_THAT(logLines, ElementsAre("picker: " + std::to_string(c.slots) + " slots for " +
                                              std::to_string(total) + " leds; the card shows " +
                                              std::to_string(blocks - 1)));
        } else {
            EXPECT_EQ(blocks, c.slots + 1);
            EXPECT_THAT(logLines, ::testing::IsEmpty());
        }
        EXPECT_EQ(g.Instruments.size(), static_cast<size_t>(blocks - 1));
        EXPECT_EQ(block(blocks - 1).child("Text").component<Text>().text, c.next);

        // Every block lies on the card, clear of the buttons and of every other block.
        const Rect card = canvasRect(stage(), picker().object().child("Card"));
        const Rect add = canvasRect(stage(), picker().object().child("Add"));
        std::vector<Rect> seen;
        for (int k = 0; k < blocks; ++k) {
            const Rect r = canvasRect(stage(), block(k));
            EXPECT_GE(r.x, card.x + 40) << "block " << k;
            EXPECT_LE(r.x + r.w, card.x + card.w - 40) << "block " << k;
            EXPECT_GE(r.y, add.y + add.h) << "block " << k;
            EXPECT_GE(r.w, 60 * 0.8f - 0.01f) << "block " << k << " is still a target";
            for (const Rect& o : seen)
                EXPECT_FALSE(r.x < o.x + o.w - 0.01f && o.x < r.x + r.w - 0.01f &&
                             r.y < o.y + o.h - 0.01f && o.y < r.y + r.h - 0.01f)
                    << "block " << k;
            seen.push_back(r);
        }
    }
}

TEST_F(Picker, ANegativeRankFromADamagedSaveLocksNothing) {
    fresh().loadJson(pickerScene());
    InstrumentsGetter& g = picker();
    auto ranks = std::make_shared<Utils>();
    ranks->Add(-100);
    g.Availables = ranks;
    stage().step();
    EXPECT_EQ(g.LedTotal(), 0);
    EXPECT_FALSE(lock().activeSelf());
    g.Appear();
    ASSERT_EQ(row().childCount(), 2);
    EXPECT_EQ(block(1).child("Text").component<Text>().text, " 60");
    add(0);
    EXPECT_EQ(g.Instruments, std::vector<int>{0});
    EXPECT_FALSE(popup()->activeSelf());
}

TEST_F(Picker, ALockedInstrumentShowsItsLabelAndRefusesWithThePopup) {
    InstrumentsGetter& g = open(100);
    g.Appear();
    EXPECT_FALSE(lock().activeSelf());
    EXPECT_FALSE(popup()->activeSelf());
    g.Right();
    g.Right();
    g.Right();
    ASSERT_EQ(g._curInstrument, 3);
    EXPECT_TRUE(g._locked);
    EXPECT_TRUE(lock().activeSelf());
    EXPECT_EQ(lock().child("Text").component<Text>().text, "20 leds needed");
    EXPECT_EQ(lock().size().x, g._instrumentsPrefabs[3]->size().x + 40);
    // Only the shown template is opaque.
    for (size_t i = 0; i < g._instrumentsPrefabs.size(); ++i)
        EXPECT_EQ(g._instrumentsPrefabs[i]->component<GroupFade>().alpha, i == 3 ? 1 : 0) << i;
    g.AddInstrument();
    EXPECT_TRUE(popup()->activeSelf());
    EXPECT_EQ(popupText(), "You need 20 more leds.");
    EXPECT_THAT(g.Instruments, ElementsAre(-1, -1));
    // Each message replaces the one before.
    g.OpenNonGame();
    EXPECT_EQ(popupText(), "Add at least one instrument.");
    g.AddInstrument();
    EXPECT_EQ(popupText(), "You need 20 more leds.");
    // The popup's own control hides it.
    stage().step();
    stage().tap(stage().centreOf(popup()->child("Box").child("Ok")));
    stage().step();
    EXPECT_FALSE(popup()->activeSelf());
    g.Left();
    EXPECT_FALSE(g._locked);  // id 2 needs 80
    EXPECT_FALSE(lock().activeSelf());
    g.AddInstrument();
    EXPECT_THAT(g.Instruments, ElementsAre(2, -1));
}

TEST_F(Picker, PagingStopsAtBothEnds) {
    InstrumentsGetter& g = open(0);
    g.Left();
    EXPECT_EQ(g._curInstrument, 0);
    for (int i = 0; i < 20; ++i) g.Right();
    EXPECT_EQ(g._curInstrument, 7);
    EXPECT_EQ(lock().child("Text").component<Text>().text, "280 leds needed");
}

TEST_F(Picker, AddsFillTheSlotsInTurnAndReplaceTheOldestOnceFull) {
    InstrumentsGetter& g = open(100);  // two slots, ids 0 to 2 open
    g.Appear();
    stage().runFor(0.5f);
    add(0);
    EXPECT_THAT(g.Instruments, ElementsAre(0, -1));
    add(1);
    EXPECT_THAT(g.Instruments, ElementsAre(0, 1));
    EXPECT_EQ(heldBy(0), "Piano");
    EXPECT_EQ(heldBy(1), "Marimba");
    // The third replaces slot 0: the piano's copy rises out of it and is gone after a second.
    add(2, false);
    EXPECT_THAT(g.Instruments, ElementsAre(2, 1));
    EXPECT_EQ(heldBy(0), "Xylophone");
    SceneObject* leaving = g.object().children().back().get();
    EXPECT_EQ(leaving->name(), "Piano");
    Ref<SceneObject> gone = leaving;
    const float y0 = leaving->worldPosition().y, s0 = leaving->localScale().x;
    stage().runFor(0.5f);
    ASSERT_TRUE(gone);
    EXPECT_GT(gone->worldPosition().y, y0 + 10);
    EXPECT_LT(gone->localScale().x, s0);
    stage().runFor(0.7f);
    EXPECT_FALSE(gone);
    add(0);
    EXPECT_THAT(g.Instruments, ElementsAre(2, 0));
    EXPECT_EQ(heldBy(1), "Piano");
    // The copies sit in their blocks at the fitted scale, and let touches through to the block.
    SceneObject& copy = *block(1).childAt(0);
    const float s = 0.9f * std::min(60.f / copy.size().x, 35.f / copy.size().y);
    EXPECT_NEAR(copy.localScale().x, s, 1e-5);
    EXPECT_NEAR(copy.worldPosition().x, block(1).worldPosition().x, 1e-3);
    EXPECT_FALSE(copy.component<GroupFade>().catchesInput);
}

TEST_F(Picker, ARemovedSlotIsTheNextOneFilledAndTouchingASlotEmptiesIt) {
    InstrumentsGetter& g = open(100);
    g.Appear();
    stage().runFor(0.5f);
    add(0);
    add(1);
    // A touch on the copy in slot 0 reaches the block's hook.
    stage().tap(stage().centreOf(block(0)));
    stage().step();
    EXPECT_THAT(g.Instruments, ElementsAre(-1, 1));
    stage().runFor(1.2f);
    EXPECT_EQ(block(0).childCount(), 0);
    // Touching an empty slot does nothing.
    g.RemoveInstrument(0);
    EXPECT_THAT(g.Instruments, ElementsAre(-1, 1));
    add(2);
    EXPECT_THAT(g.Instruments, ElementsAre(2, 1));
    add(0);
    EXPECT_THAT(g.Instruments, ElementsAre(2, 0));
}

TEST_F(Picker, PagingWhileACopyFliesMovesWhereItsFlightStarts) {
    InstrumentsGetter& g = open(100);
    g.Appear();
    stage().runFor(0.5f);
    // Template 1 stands elsewhere, so the start of the flight shows which template it follows.
    g._instrumentsPrefabs[1]->setAnchoredPosition({-400, 300});
    stage().step();
    g.AddInstrument();
    SceneObject& copy = *block(0).childAt(0);
    stage().step(5);
    g.Right();
    stage().step();
    const float timer = 7 * stage().frameTime();
    const Vec2 from = g._instrumentsPrefabs[1]->worldPosition().xy();
    const Vec2 to = block(0).worldPosition().xy();
    EXPECT_NEAR(copy.worldPosition().x, from.x + (to.x - from.x) * timer, 0.5);
    EXPECT_NEAR(copy.worldPosition().y, from.y + (to.y - from.y) * timer, 0.5);
    stage().runFor(1);
    EXPECT_NEAR(copy.worldPosition().x, to.x, 1e-3);
}

TEST_F(Picker, AFadeStartedMidFlightEndsTheFlightSoTheSlotShowsWhatItHolds) {
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed mid-flight" : "opened again mid-flight");
        InstrumentsGetter& g = open(0);
        g.Appear();
        stage().runFor(0.5f);
        g.AddInstrument();
        stage().step(9);  // about 0.15 s into the flight
        SceneObject& copy = *block(0).childAt(0);
        const Vec2 size = copy.size();
        const float s = 0.9f * std::min(60 / size.x, 35 / size.y);
        if (close)
            g.DisAppear();
        else
            g.Appear();
        // The copy sits on its slot at its full scale at once, and stays there.
        for (int check = 0; check < 2; ++check) {
            EXPECT_NEAR(copy.worldPosition().x, block(0).worldPosition().x, 1e-3);
            EXPECT_NEAR(copy.worldPosition().y, block(0).worldPosition().y, 1e-3);
            EXPECT_FLOAT_EQ(copy.localScale().x, s);
            EXPECT_EQ(copy.parent(), &block(0));
            stage().runFor(1);
        }
        EXPECT_THAT(g.Instruments, ElementsAre(0));
    }
}

TEST_F(Picker, AFadeStartedMidRemovalTakesTheLeavingCopyAway) {
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed mid-removal" : "opened again mid-removal");
        InstrumentsGetter& g = open(0);
        g.Appear();
        stage().runFor(0.5f);
        add(0);
        const size_t children = g.object().children().size();
        g.RemoveInstrument(0);
        stage().step(6);  // 0.1 s into the removal
        ASSERT_EQ(g.object().children().size(), children + 1);  // the copy rises over the row
        if (close) {
            g.DisAppear();
            stage().runFor(0.5f);
            g.Appear();
        } else {
            g.Appear();
        }
        stage().runFor(0.5f);
        EXPECT_EQ(g.object().children().size(), children);
        EXPECT_EQ(block(0).childCount(), 0);
        EXPECT_THAT(g.Instruments, ElementsAre(-1));
        // The slot takes a new copy as usual.
        add(0);
        EXPECT_EQ(heldBy(0), block(0).childAt(0)->name());
        EXPECT_THAT(g.Instruments, ElementsAre(0));
    }
}

TEST_F(Picker, OnlyTheShownTemplateTakesTouches) {
    InstrumentsGetter& g = open(200);
    g.Appear();
    stage().runFor(0.5f);
    for (int shown : {0, 2}) {
        while (g._curInstrument < shown) g.Right();
        stage().step(2);
        for (size_t k = 0; k < g._instrumentsPrefabs.size(); ++k) {
            SceneObject& t = *g._instrumentsPrefabs[k];
            const bool expected = static_cast<int>(k) == shown;
            EXPECT_EQ(groupAllowsInput(t), expected) << "template " << k << ", shown " << shown;
        }
    }
}

TEST_F(Picker, FadesTakeAThirdOfASecondAndSwitchInputAtTheEnd) {
    InstrumentsGetter& g = open(0);
    GroupFade& fade = g.object().component<GroupFade>();
    g.Appear();
    stage().runFor(0.2f);
    EXPECT_GT(fade.alpha, 0.4f);
    EXPECT_LT(fade.alpha, 1);
    EXPECT_FALSE(fade.interactable);  // keeps its state while it fades
    stage().runFor(0.2f);
    EXPECT_EQ(fade.alpha, 1);
    EXPECT_TRUE(fade.interactable);
    EXPECT_TRUE(fade.catchesInput);
    g.DisAppear();
    stage().runFor(0.1f);
    EXPECT_TRUE(fade.interactable);
    stage().runFor(0.3f);
    EXPECT_EQ(fade.alpha, 0);
    EXPECT_FALSE(fade.interactable);
    EXPECT_FALSE(fade.catchesInput);
}

TEST_F(Picker, OpeningHandsTheFilledSlotsInOrderToOneLoader) {
    InstrumentsGetter& g = open(125);  // three slots, ids 0 to 3 open
    g.Appear();
    stage().runFor(0.5f);
    add(2);
    add(1);
    add(0);
    g.RemoveInstrument(1);
    ASSERT_THAT(g.Instruments, ElementsAre(2, -1, 0));
    // A double tap on the open control.
    g.OpenNonGame();
    g.OpenNonGame();
    auto loaders = findAllOf<GetterNonGame>();
    ASSERT_EQ(loaders.size(), 1u);
    EXPECT_EQ(loaders[0]->object().name(), "Non Game");
    EXPECT_THAT(loaders[0]->Instruments, ElementsAre(2, 0));
    EXPECT_THAT(g.Instruments, ElementsAre(2, 0));
    EXPECT_THAT(logLines, ::testing::Contains(HasSubstr("already opening")));
    // Adds and removals before the scene changes no longer touch the shortened list.
    g.RemoveInstrument(2);
    g.AddInstrument();
    EXPECT_THAT(g.Instruments, ElementsAre(2, 0));
    ASSERT_TRUE(stage().runUntil(
        [&] { return stage().runtime().activeSceneName() == "NoGame" && !instruments().empty(); },
        1));
    auto row = instruments();
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0]->object().name(), "Xylophone");
    EXPECT_EQ(row[1]->object().name(), "Piano");
    stage().step();
    EXPECT_TRUE(findAllOf<GetterNonGame>().empty());
}

TEST_F(Picker, OpeningWithNoInstrumentAsksForOneAndStartsNoLoader) {
    // Before the first Appear the slot list is empty.
    InstrumentsGetter& g = open(0);
    g.OpenNonGame();
    EXPECT_TRUE(popup()->activeSelf());
    EXPECT_EQ(popupText(), "Add at least one instrument.");
    EXPECT_TRUE(findAllOf<GetterNonGame>().empty());
    // An add before the first Appear has no slot to go to.
    g.AddInstrument();
    EXPECT_TRUE(g.Instruments.empty());
    g.Appear();
    g.OpenNonGame();
    EXPECT_TRUE(findAllOf<GetterNonGame>().empty());
    EXPECT_THAT(g.Instruments, ElementsAre(-1));
}

TEST_F(Picker, APickerWithoutItsTemplatesLogsWhatIsMissingAndTheMenuGoesOn) {
    // A bare picker object, as a menu may hold before its panel is filled in.
    fresh().loadJson(Json::parse(R"({"objects": [{"name": "Canvas",
        "components": [{"type": "Canvas"}],
        "children": [{"name": "Bare",
            "components": [{"type": "GroupFade"}, {"type": "InstrumentsGetter"}],
            "children": [{"name": "Locked", "children": [{"name": "Text"}]}, {"name": "Cntr"}]}]}]})"));
    stage().step();
    InstrumentsGetter& g = picker();
    // As the scene's controls call them: a missing part stops the call and is logged.
    for (const char* op : {"Right", "Left", "Appear", "AddInstrument", "OpenNonGame", "DisAppear"})
        stage().runtime().guarded([&] { callOperation(g, op); });
    stage().runFor(0.5f);
    EXPECT_THAT(logLines, ::testing::Contains(HasSubstr("no instrument template 0")));
    EXPECT_THAT(logLines, ::testing::Contains(HasSubstr("Locked/Text: no component Text")));
}

TEST_F(Picker, TheMenusPickerShowsFreePlaysTemplatesInFreePlaysOrder) {
    fresh();
    stage().loadScene(0);
    stage().step();
    std::vector<std::string> shown;
    for (auto& t : picker()._instrumentsPrefabs) shown.push_back(t->name());
    stage().loadScene(2);
    std::vector<std::string> built;
    for (auto& t : builder().Prefabs) built.push_back(t->name());
    EXPECT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown, built);
}

}  // namespace
}  // namespace test
