// Portrait screens: the level, the menu with its picker and free play draw larger with their
// portrait layouts; landscape stays as it was; turning the screen keeps every control usable.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/ui_dump.h"
#include "freeplay/getter_non_game.h"
#include "freeplay/instruments_getter.h"
#include "freeplay/non_game_level_builder.h"
#include "game_stage.h"
#include "engine/ui/animation.h"
#include "engine/ui/layout.h"
#include "progress/save_file.h"

namespace test {
namespace {

using Assets::Scripts::InGameMechanics::NonGameLevelBuilder;
using Assets::Scripts::MainMenu::GetterNonGame;
using Assets::Scripts::MainMenu::InstrumentsGetter;

TEST(Canvas, LandscapeKeepsTheReferenceScaleAndPortraitTakesItsOwnSize) {
    Canvas plain, level;
    level.PortraitResolution = {1080, 1920};
    struct Case {
        Vec2 screen;
        float plainScale, levelScale;
    };
    for (Case c : {Case{{1280, 720}, 1280.f / 1920, 1280.f / 1920}, Case{{2560, 1080}, 1, 1},
                   Case{{320, 200}, 320.f / 1920, 320.f / 1920},
                   Case{{1080, 1080}, 1080.f / 1920, 1080.f / 1920},  // square is not portrait
                   Case{{720, 1280}, 720.f / 1920, 720.f / 1080}}) {
        EXPECT_FLOAT_EQ(plain.scaleFor(c.screen), c.plainScale) << c.screen.x << "x" << c.screen.y;
        EXPECT_FLOAT_EQ(level.scaleFor(c.screen), c.levelScale) << c.screen.x << "x" << c.screen.y;
    }
}

TEST(PortraitLayout, TheLevelsTopBarMakesASecondRowInPortraitOnly) {
    auto lampsY = [](Vec2 screen) {
        GameStage g(200, "", 1, screen);
        g.frames(5);
        SceneObject* lamps = findByName("Lamps");
        EXPECT_NE(lamps, nullptr);
        return lamps ? lamps->transform().anchoredPosition.y : 0.f;
    };
    EXPECT_EQ(lampsY({1920, 1080}), -76);
    EXPECT_EQ(lampsY({720, 1280}), -200);
    EXPECT_EQ(lampsY({320, 200}), -76);
}

TEST(PortraitLayout, TurningTheScreenPutsTheLandscapeRectBack) {
    GameStage g(1, "", 1, {720, 1280});
    g.frames(2);
    SceneObject* hint = findByName("Hint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->transform().anchoredPosition.y, -330);
    g.rt().setScreenSize({1280, 720});
    g.frames(2);
    EXPECT_EQ(hint->transform().anchoredPosition.y, -205);
    EXPECT_EQ(hint->transform().sizeDelta.x, 1100);
}

// One entry of the UI dump, as scripts see it.
struct Control {
    std::string path;
    float x = 0, y = 0, w = 0, h = 0;  // canvas units from the lower left
    bool interactable = false;
    std::vector<std::string> calls;
    Vec2 centre() const { return {x + w / 2, y + h / 2}; }
};

std::vector<Control> dumpOf(Runtime& rt) {
    std::vector<Control> out;
    for (const auto& e : nlohmann::json::parse(echoband::uiDumpJson(rt))) {
        Control c;
        c.path = e["path"];
        c.x = e["rect"][0], c.y = e["rect"][1], c.w = e["rect"][2], c.h = e["rect"][3];
        c.interactable = e["interactable"];
        if (e.contains("calls"))
            for (const auto& k : e["calls"]) c.calls.push_back(k);
        out.push_back(c);
    }
    return out;
}

// The control whose path ends with key, or whose click makes the call key.
const Control* find(const std::vector<Control>& dump, const std::string& key) {
    for (const Control& c : dump) {
        if (c.path.size() >= key.size() && c.path.ends_with(key)) return &c;
        for (const std::string& call : c.calls)
            if (call == key) return &c;
    }
    return nullptr;
}

std::string pathOf(const SceneObject& o) {
    return o.parent() ? pathOf(*o.parent()) + "/" + o.name() : o.name();
}

// Every note of the level's fixed row lies on screen, and a tap at its centre reaches it; returns
// how many notes there are.
int expectFixedRowNotesUsable(GameStage& g, const std::string& what) {
    const Vec2 canvas = requireOneOf<Canvas>().object().size();
    int notes = 0;
    for (const Control& c : dumpOf(g.rt())) {
        if (c.path.find("/FixedRow/") == std::string::npos ||
            c.path.find("/Note") == std::string::npos)
            continue;
        SCOPED_TRACE(what + ": " + c.path);
        ++notes;
        EXPECT_GE(c.x, -0.5f);
        EXPECT_LE(c.x + c.w, canvas.x + 0.5f);
        EXPECT_GE(c.y, -0.5f);
        EXPECT_LE(c.y + c.h, canvas.y + 0.5f);
        SceneObject* hit = g.rt().input().hitTest(g.rt().roots(), g.stage().canvasToWorld(c.centre()));
        EXPECT_TRUE(hit && pathOf(*hit).starts_with(c.path)) << (hit ? pathOf(*hit) : "nothing");
    }
    return notes;
}

// Levels up to 64 keep their instruments in a fixed row. Two side by side are wider than a
// portrait screen, so there they stack; at every size each note stays usable.
TEST(PortraitLayout, EveryNoteOfAFixedRowLiesOnScreenWhereATapReachesIt) {
    for (int level : {1, 33, 40, 64})
        for (Vec2 screen : {Vec2{1280, 720}, Vec2{720, 1280}, Vec2{780, 1688}, Vec2{320, 200}}) {
            const std::string what = "level " + std::to_string(level) + " at " + sizeName(screen);
            GameStage g(level, "", 1, screen);
            g.frames(30);  // past the row's centring
            EXPECT_GE(expectFixedRowNotesUsable(g, what), level > 32 ? 10 : 5) << what;
        }
}

// A fixed row with room to spare grows, so its notes are larger to tap, up to a cap: a larger one
// on a portrait screen, a smaller one in landscape. (A single harp or piano fills a portrait
// screen's width at its own size; the xylophone and the celesta have room to grow.)
TEST(PortraitLayout, APortraitFixedRowGrowsIntoTheWidthItHas) {
    auto rowScale = [](int level, Vec2 screen) {
        GameStage g(level, "", 1, screen);
        g.frames(30);
        SceneObject* row = findByName("FixedRow");
        EXPECT_NE(row, nullptr);
        return row ? row->transform().scale.x : 0.f;
    };
    for (int level : {1, 6}) {
        SCOPED_TRACE(level);
        for (Vec2 wide : {Vec2{1280, 720}, Vec2{2560, 1080}}) {
            const float landscape = rowScale(level, wide);
            EXPECT_GE(landscape, 1);
            EXPECT_LE(landscape, 1.4f);
        }
        const float portrait = rowScale(level, {720, 1280});
        EXPECT_GT(portrait, 1.1f);
        EXPECT_LE(portrait, 1.6f);
    }
}

TEST(PortraitLayout, TurningTheScreenInATwoInstrumentLevelStacksTheRowAndLaysItBackOut) {
    GameStage g(40, "", 1, {1280, 720});
    g.frames(30);
    SceneObject* row = findByName("FixedRow");
    ASSERT_NE(row, nullptr);
    const auto wide = row->transform();
    for (Vec2 screen : {Vec2{720, 1280}, Vec2{1280, 720}, Vec2{780, 1688}}) {
        g.rt().setScreenSize(screen);
        g.frames(2);
        expectFixedRowNotesUsable(g, "turned to " + sizeName(screen));
        EXPECT_EQ(row->component<platform::LayoutGroup>().vertical, screen.y > screen.x)
            << sizeName(screen);
    }
    g.rt().setScreenSize({1280, 720});
    g.frames(2);
    EXPECT_EQ(row->transform().scale.x, wide.scale.x);
    EXPECT_EQ(row->transform().anchoredPosition.x, wide.anchoredPosition.x);
}

// The lamp row is as wide as its lamps, and its frame with it, however often the screen turns.
TEST(PortraitLayout, TheLampRowKeepsItsFrameAcrossTurns) {
    for (int level : {1, 40}) {
        SCOPED_TRACE(level);
        GameStage g(level, "", 1, {1280, 720});
        g.frames(150);  // the lamps have grown
        SceneObject* lamps = findByName("Lamps");
        ASSERT_NE(lamps, nullptr);
        const float width = lamps->size().x;
        EXPECT_GT(width, 40);
        for (Vec2 screen : {Vec2{720, 1280}, Vec2{1280, 720}, Vec2{390, 844}, Vec2{844, 390}}) {
            g.rt().setScreenSize(screen);
            g.frames(2);
            EXPECT_EQ(lamps->size().x, width) << sizeName(screen);
        }
    }
}

// The shipped game on a headless stage of a given screen size, from the menu of a new save.
class Screen {
public:
    // wonLevels: a save with that many levels won with three leds each.
    explicit Screen(Vec2 screen, int wonLevels = 0) {
        echoband::registerGameComponents();
        StageOptions o;
        o.scenes = echoband::gameScenes();
        o.screen = screen;
        stage_ = std::make_unique<Stage>(o);
        if (wonLevels > 0) {
            Assets::Scripts::Utils::PlayerProgress pp;
            for (int i = 0; i < wonLevels; ++i) pp.LevelsStars.Add(3);
            std::string error;
            EXPECT_TRUE(writeSaveFile(stage_->dataDir() + "/sav.sav", pp, &error)) << error;
        }
        stage_->loadScene(0);
    }
    Runtime& rt() { return stage_->runtime(); }
    Stage& stage() { return *stage_; }
    void turn(Vec2 screen) { rt().setScreenSize(screen); }
    std::vector<Control> dump() { return dumpOf(rt()); }
    float scale() { return requireOneOf<Canvas>().scaleFor(rt().screenSize()); }
    Vec2 canvasSize() { return requireOneOf<Canvas>().object().size(); }

    // Each of keys names a control that lies wholly on screen, and a tap at its centre reaches
    // it (nothing else lies on top of it).
    void expectUsable(const std::vector<std::string>& keys, const std::string& when) {
        const std::vector<Control> d = dump();
        const Vec2 canvas = canvasSize();
        for (const std::string& key : keys) {
            SCOPED_TRACE(when + ": " + key);
            const Control* c = find(d, key);
            ASSERT_NE(c, nullptr);
            EXPECT_GE(c->x, -0.5f);
            EXPECT_GE(c->y, -0.5f);
            EXPECT_LE(c->x + c->w, canvas.x + 0.5f);
            EXPECT_LE(c->y + c->h, canvas.y + 0.5f);
            EXPECT_TRUE(c->interactable);
            SceneObject* hit = rt().input().hitTest(rt().roots(), stage_->canvasToWorld(c->centre()));
            ASSERT_NE(hit, nullptr);
            const std::string at = pathOf(*hit);
            EXPECT_TRUE(at == c->path || at.starts_with(c->path + "/")) << at;
        }
    }
    void tap(const std::string& key) {
        const std::vector<Control> d = dump();
        const Control* c = find(d, key);
        ASSERT_NE(c, nullptr) << key;
        stage_->tap(c->centre());
        stage_->step();
    }

private:
    std::unique_ptr<Stage> stage_;
};

const std::vector<std::string> kMenuControls = {
    "Levels/Page/Level 1",         "Levels/Page/Level 16",
    "MainMenuController.PlayNext", "MenuDialogs.OpenPicker",
    "MainMenuController.NextPage", "MainMenuController.PreviousPage",
    "MenuDialogs.AskReset",        "MenuDialogs.Back",
    "SoundSwitch.Toggle"};
const std::vector<std::string> kPickerControls = {
    "InstrumentsGetter.Left", "InstrumentsGetter.Right", "InstrumentsGetter.AddInstrument",
    "InstrumentsGetter.OpenNonGame", "InstrumentsGetter.DisAppear"};

struct ScreenCase {
    Vec2 screen;
    float scale;  // pixels per canvas unit in the menu, the picker and free play
};

TEST(PortraitLayout, TheMenuThePickerAndFreePlayDrawLargerInPortraitWithEveryControlOnScreen) {
    for (ScreenCase c :
         {ScreenCase{{1280, 720}, 1280.f / 1920}, ScreenCase{{2560, 1080}, 1},
          ScreenCase{{720, 1280}, 720.f / 1080}, ScreenCase{{320, 200}, 320.f / 1920},
          // A tall phone in portrait (19.5 by 9): the canvas is taller than its reference.
          ScreenCase{{780, 1688}, 780.f / 1080}}) {
        const std::string size =
            std::to_string(int(c.screen.x)) + "x" + std::to_string(int(c.screen.y));
        Screen s(c.screen);
        s.stage().step(60);  // the entrance has played
        EXPECT_FLOAT_EQ(s.scale(), c.scale) << size;
        s.expectUsable(kMenuControls, "menu at " + size);

        s.tap("MenuDialogs.OpenPicker");
        s.stage().step(40);
        s.expectUsable(kPickerControls, "picker at " + size);

        s.tap("InstrumentsGetter.AddInstrument");
        s.stage().step(70);
        s.tap("InstrumentsGetter.OpenNonGame");
        ASSERT_TRUE(s.stage().runUntil([] { return findOneOf<GetterNonGame>() == nullptr; }, 2))
            << size;
        s.stage().step(2);
        ASSERT_EQ(s.rt().activeSceneName(), "NoGame") << size;
        EXPECT_FLOAT_EQ(s.scale(), c.scale) << size;
        // Back, and the instrument's first and last keys.
        s.expectUsable(
            {"NonGameLevelBuilder.MainMenu", "ContentOut/Piano/Note0", "ContentOut/Piano/Note12"},
            "free play at " + size);
    }
}

TEST(PortraitLayout, LandscapeKeepsTheMenusOwnPlacements) {
    Screen s({1920, 1080});
    s.stage().step(60);
    SceneObject* play = findByName("PlayButton");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->anchoredPosition().x, 0);
    EXPECT_EQ(play->anchoredPosition().y, -358);
    EXPECT_EQ(play->size().x, 480);
    SceneObject* levels = findByName("Levels");
    ASSERT_NE(levels, nullptr);
    // The entrance ends 20 below the panel's centre, as the slide always did.
    EXPECT_EQ(levels->anchoredPosition().y + levels->transform().offset.y, -20);
    EXPECT_EQ(levels->size().x, 1500);
    EXPECT_EQ(levels->child("Page").childAt(8)->anchoredPosition().x, -602);
}

// Rects of every control of two dumps agree.
void expectSameRects(const std::vector<Control>& a, const std::vector<Control>& b,
                     const std::string& when) {
    ASSERT_EQ(a.size(), b.size()) << when;
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(when + ": " + a[i].path);
        EXPECT_EQ(a[i].path, b[i].path);
        EXPECT_NEAR(a[i].x, b[i].x, 0.2f);
        EXPECT_NEAR(a[i].y, b[i].y, 0.2f);
        EXPECT_NEAR(a[i].w, b[i].w, 0.2f);
        EXPECT_NEAR(a[i].h, b[i].h, 0.2f);
    }
}

TEST(PortraitLayout, TurningTheScreenDuringAndAfterTheMenusEntranceLeavesTheTurnedLayout) {
    const Vec2 wide{1280, 720}, tall{720, 1280};
    for (bool startWide : {true, false}) {
        const Vec2 from = startWide ? wide : tall, to = startWide ? tall : wide;
        const std::string when = startWide ? "turned to portrait" : "turned to landscape";
        // As the turned screen would have shown it from the start, at the same frame. (One stage
        // at a time: the runtime of the last one made is the current one.)
        auto plain = [](Vec2 screen, int frames) {
            Screen p(screen);
            p.stage().step(frames);
            return p.dump();
        };
        const std::vector<Control> plainTo = plain(to, 71), plainFrom = plain(from, 73);

        Screen s(from);
        s.stage().step(10);  // the entrance is under way: the level panel is sliding in
        ASSERT_EQ((*findByName("Main")).component<AnimationController>().CurrentState(), "MenyIn");
        s.turn(to);
        s.stage().step();
        s.expectUsable(kMenuControls, when + " during the entrance");
        s.stage().step(60);
        expectSameRects(s.dump(), plainTo, when + " during the entrance, once it ended");
        s.turn(from);
        s.stage().step(2);
        expectSameRects(s.dump(), plainFrom, "and back");
        s.expectUsable(kMenuControls, "and back");

        s.turn(to);
        s.stage().step();
        s.expectUsable(kMenuControls, when + " after the entrance");
        s.tap("Levels/Page/Level 1");
        s.stage().step(2);
        EXPECT_EQ(s.rt().preferences().getInt("LevelNumber", 0), 1) << when;
        EXPECT_EQ(s.rt().activeSceneIndex(), 1) << when;
    }
}

TEST(PortraitLayout, TurningTheScreenWithThePickerOpenKeepsItsSlotsAndControlsOnScreen) {
    // 1500 leds: 26 slots, two rows wider than a portrait screen as the landscape card lays them.
    Screen s({1280, 720}, 500);
    s.stage().step(60);
    s.tap("MenuDialogs.OpenPicker");
    s.stage().step(40);
    s.tap("InstrumentsGetter.AddInstrument");
    s.stage().step(10);  // the copy is flying to its slot
    s.turn({720, 1280});
    s.stage().step(70);
    s.expectUsable(kPickerControls, "picker turned to portrait");
    SceneObject& slots = requireOneOf<InstrumentsGetter>().object().child("Cntr");
    ASSERT_EQ(slots.childCount(), 27);
    const Vec2 canvas = s.canvasSize();
    for (int k = 0; k < slots.childCount(); ++k) {
        SCOPED_TRACE("slot block " + std::to_string(k));
        const SceneObject& block = *slots.childAt(k);
        const Rect r = block.localRect();
        for (Vec2 corner : {Vec2{r.x, r.y}, Vec2{r.x + r.w, r.y + r.h}}) {
            const Vec2 at = s.stage().worldToCanvas(block.localToWorld(corner));
            EXPECT_GT(at.x, 0);
            EXPECT_LT(at.x, canvas.x);
            EXPECT_GT(at.y, 0);
            EXPECT_LT(at.y, canvas.y);
        }
    }
    // The copy came to rest on its slot.
    SceneObject& slot = *slots.childAt(0);
    ASSERT_EQ(slot.childCount(), 1);
    const Vec2 copy = s.stage().worldToCanvas(slot.childAt(0)->localToWorld({0, 0}));
    const Vec2 block = s.stage().worldToCanvas(slot.localToWorld({0, 0}));
    EXPECT_NEAR(copy.x, block.x, 1);
    EXPECT_NEAR(copy.y, block.y, 1);
}

// Free play builds its row for the canvas it opens on; a turn of the screen scales a row in
// "ContentOut" by the same rule for the new canvas width, so its keys stay on screen.
TEST(PortraitLayout, TurningTheScreenInFreePlayKeepsTheRowOnScreen) {
    for (bool startWide : {true, false}) {
        const Vec2 wide{2560, 1080}, tall{720, 1280};
        const std::string when = startWide ? "built wide, turned" : "built tall, turned";
        Screen s(startWide ? wide : tall);
        s.stage().step(2);
        GetterNonGame::Open(s.stage().runtime(), {0, 1});  // piano and marimba: 1020 + 910 wide
        ASSERT_TRUE(s.stage().runUntil([] { return findOneOf<GetterNonGame>() == nullptr; }, 2));
        s.stage().step(2);
        SceneObject* row = findByName("ContentOut");
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->childCount(), 2);
        // The middle row holds the two at their own size either way: landscape keeps them side
        // by side, portrait stacks them and grows them into the width (as a level's fixed row
        // does) instead of shrinking them side by side to 1080 / 1940.
        auto expectFitted = [&](Vec2 screen) {
            const bool portrait = screen.y > screen.x;
            EXPECT_EQ(row->component<LayoutGroup>().vertical, portrait) << when;
            if (portrait)
                EXPECT_GE(row->localScale().x, 1.f) << when;
            else
                EXPECT_FLOAT_EQ(row->localScale().x, 1.f) << when;
        };
        expectFitted(startWide ? wide : tall);
        for (Vec2 screen : {startWide ? tall : wide, startWide ? wide : tall}) {
            s.turn(screen);
            // The turn's canvas width shows after the first frame's layout, the builder scales
            // the row for it in the second, and the portrait fit takes over in the third.
            s.stage().step(3);
            expectFitted(screen);
            s.expectUsable({"NonGameLevelBuilder.MainMenu", "ContentOut/Piano/Note0",
                            "ContentOut/Marimba/Note7"},
                           when);
        }
    }
}

// Free play: a band narrower than the screen stands in its middle; two instruments upright stack
// and grow as a level's row does.
TEST(PortraitLayout, FreePlayCentresANarrowBandAndStacksTwoUpright) {
    {
        // Celesta, flute, guitar and xylophone: 2830 units and their gaps, too wide for the
        // middle row's gaps on this canvas (3070), narrower than it on the scrolling row's (2920).
        Screen s({3000, 1080});
        s.stage().step(2);
        GetterNonGame::Open(s.stage().runtime(), {7, 6, 4, 2});
        ASSERT_TRUE(s.stage().runUntil([] { return findOneOf<GetterNonGame>() == nullptr; }, 2));
        s.stage().step(2);
        SceneObject* band = findByName("Wide");
        ASSERT_NE(band, nullptr);
        ASSERT_EQ(band->childCount(), 4);
        const float view = band->parent()->size().x;
        const float width = band->size().x * band->localScale().x;
        ASSERT_LT(width, view);
        const float left = band->anchoredPosition().x;
        EXPECT_NEAR(left, view - (left + width), 1) << "as much room left as right";
    }
    {
        Screen s({720, 1280});
        s.stage().step(2);
        GetterNonGame::Open(s.stage().runtime(), {0, 1});
        ASSERT_TRUE(s.stage().runUntil([] { return findOneOf<GetterNonGame>() == nullptr; }, 2));
        s.stage().step(3);
        SceneObject* piano = findByName("Piano");
        SceneObject* marimba = findByName("Marimba");
        ASSERT_TRUE(piano && marimba);
        // Stacked: the piano above the marimba, both across the middle of the screen.
        EXPECT_GT(piano->worldPosition().y, marimba->worldPosition().y);
        EXPECT_NEAR(piano->worldPosition().x, marimba->worldPosition().x, 1);
        // A key is wider on screen than side by side at 1080 / 1710 (about 22 pixels).
        SceneObject* key = piano->findChild("Note0");
        ASSERT_NE(key, nullptr);
        Vec2 c[4];
        key->worldCorners(c);
        EXPECT_GT(c[2].x - c[0].x, 35) << "pixels across a piano key";
        s.expectUsable({"ContentOut/Piano/Note0", "ContentOut/Piano/Note12",
                        "ContentOut/Marimba/Note0", "ContentOut/Marimba/Note7"},
                       "free play of two upright");
    }
}

}  // namespace
}  // namespace test
