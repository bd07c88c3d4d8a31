// The shipped instruments with their widgets, in the shipped level scene: the verse driver still
// finds exactly the note pads, and every note still sounds under a tap while the widgets are out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/game.h"
#include "freeplay/getter_non_game.h"
#include "freeplay/play_note_non_game.h"
#include "level/level_displays.h"
#include "level/play_note.h"
#include "level/play_verse.h"
#include "engine/core/log.h"
#include "support/stage_lookups.h"
#include "progress/global_save_load.h"
#include "widget_fixture.h"
#include "widgets/my_button.h"
#include "widgets/radial_setter.h"
#include "widgets/rim_animation.h"
#include "widgets/slider_modded.h"

namespace test {
namespace {

using Assets::Scripts::InGameMechanics::PlayNote;
using Assets::Scripts::InGameMechanics::PlayNoteNonGame;
using Assets::Scripts::InGameMechanics::PlayVerse;
using Assets::Scripts::MainMenu::GetterNonGame;
using Assets::Scripts::Utils::MyButton;
using Assets::Scripts::Utils::RadialSetter;
using Assets::Scripts::Utils::RimAnimation;
using Assets::Scripts::Utils::SliderModded;

class ShippedLevel {
public:
    // Free play with these instruments, opened from the menu as the picker does.
    explicit ShippedLevel(const std::vector<int>& freePlay, Vec2 screen = {1280, 720}) {
        open(screen);
        stage_->loadScene(0);
        GetterNonGame::Open(stageRuntime(), freePlay);
        stage_->runUntil(
            [] {
                return stageRuntime().activeSceneName() == "NoGame" &&
                       !findAllOf<PlayNoteNonGame>().empty();
            },
            5);
        stage_->step(2);
    }
    explicit ShippedLevel(int level) {
        open({1280, 720});
        preferences().setInt("LevelNumber", level);
        stage_->loadScene(1);
        // The demonstration over, the pads take touches again.
        stage_->runUntil(
            [] {
                auto* t = findOneOf<Assets::Scripts::Utils::TimeRank>();
                return t && t->runningDrains() > 0;
            },
            60);
    }

private:
    void open(Vec2 screen) {
        echoband::registerGameComponents();
        oldSink_ = setLogSink([](std::string_view) {});
        StageOptions o;
        o.scenes = echoband::gameScenes();
        o.screen = screen;
        stage_ = std::make_unique<Stage>(o);
        // The progress store comes first, as the program makes it.
        stage_->runtime()
            .createObject("Store")
            .addComponent<Assets::Scripts::Utils::GlobalSaveLoad>();
    }

public:
    ~ShippedLevel() {
        stage_.reset();
        setLogSink(oldSink_);
    }
    Stage& stage() { return *stage_; }
    // The scene's one audio player: a note sets its clip and pitch before it plays.
    AudioPlayer& sound() { return findWithTag("SoundCtrl").component<AudioPlayer>(); }
    // The pitch of the note that a tap at a canvas point sounds, or 0 when it sounds none.
    float pitchOfTap(Vec2 canvas) {
        AudioPlayer& audio = sound();
        audio.pitch = 0;
        audio.clip = nullptr;
        stage_->tap(canvas);
        stage_->step();
        const float pitch = audio.clip ? audio.pitch : 0.f;
        stage_->step(9);
        return pitch;
    }

private:
    std::unique_ptr<Stage> stage_;
    LogSink oldSink_;
};

struct InstrumentCase {
    int level;
    const char* name;
    int rims, sliders, pads;
};

class ShippedInstrument : public ::testing::TestWithParam<InstrumentCase> {};

TEST_P(ShippedInstrument, WidgetsAreBuiltAndEveryNoteSoundsUnderATapWithThePadsEnlarged) {
    const InstrumentCase& c = GetParam();
    ShippedLevel level(c.level);
    Stage& st = level.stage();
    PlayVerse& verse = requireOneOf<PlayVerse>();
    ASSERT_EQ(verse.Instruments.size(), 1u);
    PlayNote& pad = *verse.Instruments[0];
    ASSERT_EQ(pad.object().name(), c.name);
    int notes = 0;
    for (auto& child : pad.object().children())
        if (child->name().rfind("Note", 0) == 0) ++notes;
    EXPECT_EQ(static_cast<int>(pad.Buttons.size()), notes);
    for (auto& b : pad.Buttons) EXPECT_TRUE(b->object().tryComponent<MyButton>());

    auto rims = findAllOf<RimAnimation>();
    EXPECT_EQ(static_cast<int>(rims.size()), c.rims);
    for (RimAnimation* rim : rims) EXPECT_EQ(rim->_blibs.size(), 54u);
    EXPECT_EQ(static_cast<int>(findAllOf<SliderModded>().size()), c.sliders);
    auto radials = findAllOf<RadialSetter>();
    EXPECT_EQ(static_cast<int>(radials.size()), c.pads);
    for (RadialSetter* r : radials) {
        ASSERT_TRUE(r->_radial);
        r->Enlarge();
    }
    st.runFor(3);
    for (RadialSetter* r : radials) EXPECT_FALSE(r->_smallend);

    // A phrase no tap can match, so no verdict or win sound comes between the notes.
    pad.Presses = std::make_shared<std::vector<int>>(std::vector<int>{-1});
    for (size_t k = 0; k < pad.Buttons.size(); ++k) {
        float pitch = level.pitchOfTap(st.centreOf(pad.Buttons[k]->object()));
        EXPECT_FLOAT_EQ(pitch, PlayNote::GetPitch(static_cast<int>(k))) << "note " << k;
    }
    st.runFor(1);

    // Taps on the widgets play nothing.
    for (SliderModded* s : findAllOf<SliderModded>())
        EXPECT_EQ(level.pitchOfTap(st.centreOf(s->object())), 0) << s->object().path();
    for (RadialSetter* r : radials)
        EXPECT_EQ(level.pitchOfTap(st.centreOf(r->_switch->object())), 0) << r->object().path();
    for (RimAnimation* rim : rims)
        EXPECT_EQ(level.pitchOfTap(st.centreOf(*rim->_blibs[0]->object().parent())), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryTemplate, ShippedInstrument,
    ::testing::Values(InstrumentCase{1, "Xylophone", 0, 0, 0}, InstrumentCase{2, "Vibes", 0, 1, 0},
                      InstrumentCase{3, "Guitar", 1, 1, 0}, InstrumentCase{4, "Harp", 0, 0, 0},
                      InstrumentCase{5, "Flute", 0, 2, 2}, InstrumentCase{6, "Celesta", 1, 0, 1},
                      InstrumentCase{7, "Piano", 1, 0, 0}, InstrumentCase{8, "Marimba", 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShippedFreePlay, WidgetsComeAlongAndASlideOverTheNotesStillPlaysThemWithThePadsEnlarged) {
    // Guitar, flute and celesta, on a screen wide enough for the three side by side.
    ShippedLevel freePlay({4, 6, 7}, {2560, 1080});
    Stage& st = freePlay.stage();
    auto row = findAllOf<PlayNoteNonGame>();
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(findAllOf<RimAnimation>().size(), 2u);
    EXPECT_EQ(findAllOf<SliderModded>().size(), 3u);
    auto radials = findAllOf<RadialSetter>();
    ASSERT_EQ(radials.size(), 3u);
    for (RadialSetter* r : radials) r->Enlarge();
    st.runFor(3);
    AudioPlayer& audio = freePlay.sound();
    for (PlayNoteNonGame* pad : row) {
        ASSERT_FALSE(pad->Buttons.empty());
        for (size_t k = 0; k < pad->Buttons.size(); ++k) {
            audio.clip = nullptr;
            // The finger goes down on the first note and slides over the others.
            if (k == 0)
                st.down(st.centreOf(pad->Buttons[k]->object()));
            else
                st.move(st.centreOf(pad->Buttons[k]->object()));
            st.step();
            ASSERT_TRUE(audio.clip) << pad->object().name() << " note " << k;
            EXPECT_FLOAT_EQ(audio.pitch,
                            PlayNoteNonGame::GetPitch(static_cast<int>(k) + 12 * pad->Id))
                << pad->object().name() << " note " << k;
        }
        st.up(st.centreOf(pad->Buttons.back()->object()));
        st.step();
    }
    // A slide across the widgets sounds nothing.
    for (SliderModded* s : findAllOf<SliderModded>())
        EXPECT_EQ(freePlay.pitchOfTap(st.centreOf(s->object())), 0) << s->object().path();
    for (RadialSetter* r : radials)
        EXPECT_EQ(freePlay.pitchOfTap(st.centreOf(*r->_radial)), 0) << r->object().path();
}

TEST(ShippedFlute, ItsSlidersFillUnderTheFingerOnAScaledCanvas) {
    ShippedLevel level(5);
    Stage& st = level.stage();
    SliderModded& slider = *findAllOf<SliderModded>().at(0);
    Rect r = canvasRect(st, slider.object());
    // 150 units long, times the scale the row took to fill its room.
    const SceneObject* row = findByName("FixedRow");
    ASSERT_NE(row, nullptr);
    EXPECT_NEAR(r.w, 150 * row->transform().scale.x, 1e-3);
    st.down({r.x + 3, r.y + r.h / 2});
    st.step();
    st.move({r.x + r.w / 2, r.y + r.h / 2});
    st.step();
    EXPECT_EQ(slider._blocks[2]->component<Image>().color, (Color{0.5f, 0.5f, 0, 1}));
    EXPECT_EQ(slider._blocks[3]->component<Image>().color, (Color{0, 0, 0, 1}));
    st.up({r.x + r.w / 2, r.y + r.h / 2});
    st.step();
}

TEST(ShippedLevels, FourInstrumentsOnAScrollingRowAreStillTheOnlyNotePads) {
    ShippedLevel level(100);
    PlayVerse& verse = requireOneOf<PlayVerse>();
    EXPECT_EQ(verse.Instruments.size(), findAllOf<PlayNote>().size());
    EXPECT_EQ(verse.Instruments.size(), 4u);
    for (auto& p : verse.Instruments)
        for (auto& b : p->Buttons) EXPECT_EQ(b->object().parent(), &p->object());
}

}  // namespace
}  // namespace test
