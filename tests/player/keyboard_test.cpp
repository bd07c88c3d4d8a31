// The keyboard plays a level and free play, moves its frame and presses controls; the colour-safe
// palette and reduced motion change what is shown, never what the rules count.
#include "app/keyboard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/storage/files.h"
#include "support/temp_dir.h"
#include "engine/ui/animation.h"
#include "freeplay/getter_non_game.h"
#include "freeplay/play_note_non_game.h"
#include "game_stage.h"
#include "player/motion.h"
#include "player/pause_panel.h"
#include "player/preference_switch.h"
#include "widgets/palette.h"

namespace test {
namespace {

using echoband::KeyFocus;
using echoband::PausePanel;
using platform::Key;
using platform::KeyPress;

// Level 40 with seed 1 holds two pads, so Tab has somewhere to go.
constexpr int kTwoPads = 40;

// The key at a note's place: Q is 0, A is 12, Z is 24.
Key keyFor(int note) {
    // Relies on the Key values running in note order from Q without gaps, so note 12 is the value
    // twelve after Q. Notes 0 to 33 have a key.
    return static_cast<Key>(static_cast<int>(Key::Q) + note);
}

void press(GameStage& g, KeyPress k) {
    // As the frame loop does: the frame's keys, then the frame.
    echoband::pressKey(g.rt(), k);
    // A key may open or close the pause panel, so the hold is worked out again after the key and
    // before the frames. Otherwise the frames would run with the old state.
    g.pause().setHeld(echoband::gameHeld());
    g.frames(6);
}
void press(GameStage& g, Key k, bool shift = false) {
    // The last field marks an automatic repeat of a held key; this overload sends first presses
    // only.
    press(g, KeyPress{k, shift, false});
}

// Counts every note in the journal since the stage began, the demonstration's included, so tests
// compare it with an earlier count. Overlay sounds and clips with "Sequence" in their name are
// left out.
int notesPlayed(GameStage& g) {
    int n = 0;
    for (const PlayRecord& r : g.journal())
        if (!r.overlay && r.clip.find("Sequence") == std::string::npos) ++n;
    return n;
}

// What the frame is drawn round now, or null when it is hidden.
const SceneObject* framed() {
    // The frame is a child of the object it surrounds, so its parent is the answer. A missing
    // KeyFocus, a missing frame and an inactive one all give null.
    const KeyFocus* f = findOneOf<KeyFocus>();
    if (!f || !f->_frame || !f->_frame->activeInHierarchy()) return nullptr;
    return f->_frame->parent();
}

TEST(Keyboard, TheLetterRowsAreTheNotesLeftToRight) {
    // Each letter row is checked at its ends: Q to the right bracket is 0 to 11, A to backslash 12
    // to 23, Z to slash 24 to 33. Keys that are no note give -1.
    const std::pair<Key, int> cases[] = {
        {Key::Q, 0},          {Key::P, 9},      {Key::RightBracket, 11}, {Key::A, 12},
        {Key::Backslash, 23}, {Key::Z, 24},     {Key::Slash, 33},        {Key::Tab, -1},
        {Key::Space, -1},     {Key::Enter, -1}, {Key::Unknown, -1},
    };
    for (auto [key, note] : cases) EXPECT_EQ(echoband::noteOfKey(key), note);
}

TEST(Keyboard, ALevelIsWonFromTheKeyboardAloneAndTabMovesTheFrame) {
    GameStage g(kTwoPads);
    g.runDemonstration();
    auto& pads = g.verse().Instruments;
    ASSERT_EQ(pads.size(), 2u);
    for (size_t i = 0; i < pads.size(); ++i) {
        // The first pad needs no Tab, since the keyboard starts on it.
        if (i > 0) press(g, Key::Tab);
        for (int n : *pads[i]->Presses) press(g, keyFor(n));
        EXPECT_EQ(framed(), &pads[i]->object()) << "pad " << i;
    }
    g.runFor(1);
    EXPECT_TRUE(g.won());
    // Shift+Tab goes back, and past the first wraps round to the last.
    press(g, Key::Tab, true);
    // The frame is on pad 1 here. The first Shift+Tab goes to 0 and this one wraps round to 1, so
    // only a working wrap ends on 1.
    press(g, Key::Tab, true);
    EXPECT_EQ(requireOneOf<KeyFocus>()._instrument, 1);
}

// Each step takes the count before a key and expects it unchanged. The one press that should
// sound, in the middle, shows that the pads were really listening by then.
TEST(Keyboard, ARepeatTheDemonstrationAPauseOrAKeyPastTheLastNotePlaysNothing) {
    GameStage g(1);
    g.runFor(1.5f);  // the demonstration is on: the pads take no input
    const int before = notesPlayed(g);
    press(g, Key::Q);
    EXPECT_EQ(notesPlayed(g), before);
    g.runDemonstration();

    const int ready = notesPlayed(g);
    press(g, KeyPress{Key::Q, false, true});
    EXPECT_EQ(notesPlayed(g), ready) << "a repeat";
    // Slash is note 33, the last one the keyboard can name, and this level's pad has no such note.
    press(g, Key::Slash);
    EXPECT_EQ(notesPlayed(g), ready) << "no 34th note";
    press(g, Key::Q);
    EXPECT_EQ(notesPlayed(g), ready + 1);

    requireOneOf<PausePanel>().Open();
    press(g, Key::W);
    EXPECT_EQ(notesPlayed(g), ready + 1) << "behind the pause panel";
    EXPECT_EQ(framed(), nullptr) << "the frame is hidden behind the panel";
}

TEST(Keyboard, SpacePlaysTheDemonstrationAgain) {
    GameStage g(1);
    g.runDemonstration();
    const int before = notesPlayed(g);
    press(g, Key::Space);
    g.runFor(4);
    // The phrase's two notes are demonstrated once more.
    EXPECT_EQ(notesPlayed(g), before + 2);
}

TEST(Keyboard, ArrowsMoveAmongThePanelsControlsAndEnterPressesTheFramedOne) {
    GameStage g(1);
    g.runDemonstration();
    requireOneOf<PausePanel>().Open();
    g.frames(2);
    // The walk is Softer, Resume, Menu and back to Resume, so Enter lands on Resume and closes the
    // panel.
    press(g, Key::Down);  // the first arrow shows the frame on the first control
    ASSERT_NE(framed(), nullptr);
    EXPECT_EQ(framed()->name(), "Softer");
    press(g, Key::Down);
    EXPECT_EQ(framed()->name(), "Resume");
    press(g, Key::Right);
    EXPECT_EQ(framed()->name(), "Menu");
    press(g, Key::Left);
    press(g, Key::Enter);
    EXPECT_FALSE(PausePanel::anyOpen());
    EXPECT_EQ(framed(), nullptr) << "the pressed control is gone with its panel";
}

// No level is loaded here, so the test drives its own Stage and has its own key helper in place of
// press, which needs a GameStage.
TEST(Keyboard, FreePlaySoundsTheFramedInstrumentsKeysAnOctaveApart) {
    echoband::registerGameComponents();
    StageOptions o;
    o.scenes = echoband::gameScenes();
    o.seed = 1;
    Stage stage(o);
    auto journal = installSoundJournal(stage.runtime());
    Assets::Scripts::MainMenu::GetterNonGame::Open(stage.runtime(), {0, 1});
    AppPause pause;
    for (int i = 0; i < 30; ++i) pause.frame(stage.runtime(), stage.frameTime(), {});
    ASSERT_EQ(findAllOf<Assets::Scripts::InGameMechanics::PlayNoteNonGame>().size(), 2u);
    auto key = [&](Key k) {
        echoband::pressKey(stage.runtime(), {k, false, false});
        for (int i = 0; i < 6; ++i) pause.frame(stage.runtime(), stage.frameTime(), {});
    };
    key(Key::Q);
    key(Key::Tab);
    key(Key::Q);
    ASSERT_EQ(journal->size(), 2u);
    // Doubling the pitch raises a note by one octave. The ratio is checked because the pitch of
    // the first note itself does not matter.
    EXPECT_NEAR((*journal)[1].pitch / (*journal)[0].pitch, 2.f, 1e-4f);
}

// The level played back from the keyboard: what was heard and when, and the save it left.
struct Played {
    // Clip, pitch and time of each sound. Runs are compared with ==, floating-point values
    // included, so they must match exactly and not just closely.
    std::vector<std::tuple<std::string, float, double>> heard;
    std::string save;
};

// Plays the whole level with the given display settings and returns what must not depend on them.
// Each call has a new directory and the same level and seed, so the settings are the only
// difference between runs.
Played playLevel(bool reduced, bool colourSafe) {
    TempDir dir{"echoband-keys"};
    // The file has to exist before the GameStage opens the directory. Streamed bools come out as 0
    // and 1, the numbers these preferences use.
    std::ofstream(dir.path + "/prefs.json")
        << "{\"ReducedMotion\": " << reduced << ", \"ColourSafe\": " << colourSafe << "}\n";
    GameStage g(kTwoPads, dir.path);
    echoband::applyMotionPreference(g.rt().preferences(), false);
    float spin = 0;
    auto watch = [&] {
        // Keeps the largest turn seen in any frame, because a look at the end alone could miss a
        // signal that has come and gone.
        if (SceneObject* s = findByName("Signal"))
            spin = std::max(spin, std::fabs(s->childAt(0)->localRotation()));
        return g.timeRank().runningDrains() > 0;
    };
    EXPECT_TRUE(g.runUntil(watch, 60));
    EXPECT_EQ(spin == 0, reduced) << "the signal spins only with full motion";
    auto& pads = g.verse().Instruments;
    for (size_t i = 0; i < pads.size(); ++i) {
        if (i > 0) press(g, Key::Tab);
        for (int n : *pads[i]->Presses) press(g, keyFor(n));
    }
    g.runFor(3);
    EXPECT_TRUE(g.won());
    Played out;
    for (const PlayRecord& r : g.journal()) out.heard.emplace_back(r.clip, r.pitch, r.time);
    std::ifstream save(dir.path + "/sav.sav", std::ios::binary);
    out.save.assign(std::istreambuf_iterator<char>(save), {});
    // The reduced motion setting lives outside the stage, so it is put back here or it would carry
    // over into later tests.
    platform::setReducedMotion(false);
    return out;
}

TEST(ReducedMotion, TheSameKeysGiveTheSameSoundsTimesVerdictsAndSaveBytes) {
    const Played full = playLevel(false, false);
    const Played still = playLevel(true, false);
    const Played safe = playLevel(true, true);
    // Without this, three runs that saved nothing would compare equal and pass.
    ASSERT_FALSE(full.save.empty());
    EXPECT_EQ(still.heard, full.heard);
    EXPECT_EQ(still.save, full.save);
    EXPECT_EQ(safe.heard, full.heard);
    EXPECT_EQ(safe.save, full.save);
}

// Only 0 and 1 count as the player's choice. With 7 or no value at all the second argument
// decides, so the answer follows it; a stored 0 gives false even when the system asks for reduced
// motion.
TEST(ReducedMotion, ADamagedValueFallsBackToTheSystemsWish) {
    TempDir dir{"echoband-keys"};
    std::ofstream(dir.path + "/prefs.json") << "{\"ReducedMotion\": 7}\n";
    GameStage g(1, dir.path);
    EXPECT_TRUE(echoband::reducedMotionWanted(g.rt().preferences(), true));
    EXPECT_FALSE(echoband::reducedMotionWanted(g.rt().preferences(), false));
    g.rt().preferences().deleteKey(echoband::kReducedMotionKey);
    EXPECT_TRUE(echoband::reducedMotionWanted(g.rt().preferences(), true)) << "an old file follows the system";
    g.rt().preferences().setInt(echoband::kReducedMotionKey, 0);
    EXPECT_FALSE(echoband::reducedMotionWanted(g.rt().preferences(), true)) << "the player's choice wins";
}

TEST(ColourSafe, VerdictsShowAShapeAndTheSwitchRecoloursWhatIsLit) {
    using Assets::Scripts::Utils::palette;
    using Assets::Scripts::Utils::paletteFor;
    GameStage g(1);
    g.runDemonstration();
    g.playBack();
    g.runFor(1);
    ASSERT_TRUE(g.won());
    PlayNote& pad = *g.verse().Instruments.at(0);
    Image& lamp = *pad._blib;
    EXPECT_EQ(lamp.color, paletteFor(false).right);
    SceneObject* mark = lamp.object().findChild("VerdictMark");
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->activeSelf());
    EXPECT_EQ(mark->component<Image>().sprite.name, "mark_right");

    // The lamp was lit before the switch, so this checks that colours already on screen are
    // changed too, not only those set later.
    echoband::setColourSafe(g.rt(), true);
    EXPECT_EQ(lamp.color, paletteFor(true).right);
    EXPECT_EQ(palette(g.rt().preferences()).right, paletteFor(true).right);
    auto& row = requireOneOf<Assets::Scripts::Utils::Indicator>();
    // Guards the index 2 used next; the usual palette takes sprite 1 and the colour-safe one
    // sprite 2.
    ASSERT_GT(row.Sprites.size(), 2u);
    EXPECT_EQ(row._indicators.at(0)->sprite, row.Sprites[2]) << "the lamp row's blue lamp";
    echoband::setColourSafe(g.rt(), false);
    EXPECT_EQ(lamp.color, paletteFor(false).right);
    EXPECT_EQ(row._indicators.at(0)->sprite, row.Sprites[1]);

    // A value that is neither 0 nor 1 gives the usual colours.
    g.rt().preferences().setInt(Assets::Scripts::Utils::kColourSafeKey, 5);
    EXPECT_EQ(palette(g.rt().preferences()).right, paletteFor(false).right);
}

TEST(ColourSafe, ThePanelsSwitchesFlipTheirPreferenceAndSayWhichWayTheyStand) {
    GameStage g(1);
    g.frames(2);
    requireOneOf<PausePanel>().Open();
    g.frames(2);
    const auto switches = findAllOf<echoband::PreferenceSwitch>();
    EXPECT_EQ(switches.size(), 2u);
    for (auto* s : switches) {
        Text& label = s->object().child("Label").component<Text>();
        EXPECT_EQ(label.text, s->Off) << s->Key;
        s->Toggle();
        EXPECT_EQ(label.text, s->On) << s->Key;
        // The fallback is the opposite of the value expected, here 0 for 1 and below 1 for 0, so a
        // preference that was never written fails the check.
        EXPECT_EQ(g.rt().preferences().getInt(s->Key, 0), 1) << s->Key;
        s->Toggle();
        EXPECT_EQ(g.rt().preferences().getInt(s->Key, 1), 0) << s->Key;
    }
}

}  // namespace
}  // namespace test

namespace test {
namespace {

// The first stage shows the hint and lets it fade. The second opens the same directory after the
// first is gone, so only something saved there can keep the hint from showing again.
TEST(KeyHint, TheFirstKeyEverShowsTheLineOnceAndItFades) {
    TempDir dir{"echoband-keys"};
    {
        GameStage g(1, dir.path);
        g.frames(2);
        Text& hint = findByName("KeyHint")->component<Text>();
        EXPECT_EQ(hint.text, "");
        press(g, Key::Tab);
        EXPECT_NE(hint.text.find("Tab"), std::string::npos) << hint.text;
        // Long enough for the line to have faded and its text to be cleared.
        g.runFor(7);
        EXPECT_EQ(hint.text, "");
    }
    GameStage g(1, dir.path);
    g.frames(2);
    press(g, Key::Tab);
    EXPECT_EQ(findByName("KeyHint")->component<Text>().text, "") << "never again";
}

}  // namespace
}  // namespace test
