// Every scene and panel in every language, at the sizes the game is played at: each text the
// player reads comes from that language's catalog, and fits its place as the game's own cut fonts
// draw it. The language control steps through the languages and is remembered.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <regex>

#include "app/back_key.h"
#include "app/command_line.h"
#include "engine/core/build_paths.h"
#include "engine/ui/messages.h"
#include "freeplay/getter_non_game.h"
#include "freeplay/instruments_getter.h"
#include "menu/locked_level.h"
#include "player/game_stage.h"
#include "player/language.h"
#include "player/level_notes.h"
#include "progress/save_file.h"

namespace test {
namespace {

using Assets::Scripts::MainMenu::GetterNonGame;
using Assets::Scripts::MainMenu::InstrumentsGetter;
using Assets::Scripts::MainMenu::LockedLevel;
using Assets::Scripts::MainMenu::LockedNote;

// The game's cut fonts, measured as the window's renderer measures them.
class FontMeasurer : public TextMeasurer {
public:
    static constexpr int kPixels = 100;
    FontMeasurer() {
        TTF_Init();
        fonts_[0] = TTF_OpenFont(platform::buildFont(), kPixels);
        fonts_[1] = TTF_OpenFont(platform::buildFontBold(), kPixels);
    }
    ~FontMeasurer() override {
        for (TTF_Font* f : fonts_)
            if (f) TTF_CloseFont(f);
        TTF_Quit();
    }
    bool ready() const { return fonts_[0] && fonts_[1]; }
    Vec2 measure(const std::string& text, float fontSize, bool bold) override {
        TTF_Font* f = fonts_[bold ? 1 : 0];
        int widest = 0, lines = 0;
        size_t start = 0;
        for (;;) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            ++lines;
            int w = 0, h = 0;
            const std::string line = text.substr(start, end - start);
            if (!line.empty() && TTF_SizeUTF8(f, line.c_str(), &w, &h) == 0)
                widest = std::max(widest, w);
            if (end == text.size()) break;
            start = end + 1;
        }
        const float k = fontSize / kPixels;
        const int height = (lines - 1) * TTF_FontLineSkip(f) + TTF_FontHeight(f);
        return {widest * k, height * k};
    }

private:
    TTF_Font* fonts_[2] = {nullptr, nullptr};
};

constexpr float kReadable = 9;

// A text with a letter in it is a player's text; numbers and signs ("12", "+", "−") are not.
bool hasLetters(const std::string& s) {
    for (unsigned char c : s)
        if (std::isalpha(c) || (c >= 0xC3 && c <= 0xD4)) return true;  // Latin and Cyrillic
    return false;
}

// What the catalog of one language lets a player see: its texts, and those with a number in them.
class Shown {
public:
    explicit Shown(const std::string& lang) {
        MessageCatalog german;
        std::string error;
        EXPECT_TRUE(german.read(std::string(platform::buildLocaleDir()) + "/de.mo", &error))
            << error;
        MessageCatalog own;
        if (lang != "en") {
            EXPECT_TRUE(
                own.read(std::string(platform::buildLocaleDir()) + "/" + lang + ".mo", &error));
        }
        for (const auto& [english, german_] : german.entries()) {
            const std::string* t = lang == "en" ? &english : own.find(english);
            if (!t) continue;
            if (t->find('{') == std::string::npos) {
                exact_.insert(*t);
            } else {
                const std::string pattern = std::regex_replace(
                    std::regex_replace(*t, std::regex(R"([.^$|()\[\]*+?\\])"), "\\$&"),
                    std::regex(R"(\\?\{[a-z]+\\?\})"), "[0-9]+");
                patterns_.emplace_back(pattern);
            }
        }
        for (const Language& l : languages()) exact_.insert(l.tag);
    }
    bool known(const std::string& text) const {
        if (!hasLetters(text) || exact_.count(text)) return true;
        for (const std::regex& p : patterns_)
            if (std::regex_match(text, p)) return true;
        return false;
    }

private:
    std::set<std::string> exact_;
    std::vector<std::regex> patterns_;
};

struct Walk {
    const Shown& shown;
    TextMeasurer& fonts;
    std::string lang;
    std::set<std::string> seen;  // each text's verdict once per size, for short reports
};

// Texts of active objects, whatever their group's opacity now: a hidden panel shows later.
void expectFits(const SceneObject& o, Walk& w, const std::string& when) {
    if (!o.alive() || !o.activeSelf()) return;
    if (auto* t = o.tryComponent<Text>(); t && !t->text.empty()) {
        const std::string where = w.lang + ", " + when + ": " + o.path() + " \"" + t->text + "\"";
        EXPECT_TRUE(w.shown.known(t->text))
            << where << " is in no catalog: run `make catalogs`, then translate it";
        const float scale = o.worldMatrix().scaleY();
        Vec2 room = o.size();
        // A control's label stays inside the control, whatever its own rectangle.
        if (const SceneObject* p = o.parent(); p && p->tryComponent<Button>())
            room.x = std::min(room.x, p->size().x);
        if (scale > 0 && room.x > 0 && room.y > 0) {
            // In its place as laid out. A least size may draw it larger on a small screen, as
            // readability asks; that is checked below, not held against the layout.
            const Vec2 need = w.fonts.measure(t->shownText(), t->fittedFontSize(), t->bold);
            // A pixel of rounding either way, as the renderer sets whole pixels.
            const float slack = 1 / scale + 1;
            EXPECT_LE(need.x, room.x + slack) << where << " is too wide for its place";
            EXPECT_LE(need.y, room.y + slack) << where << " is too tall for its place";
        }
        // A text shrunk to fit stays as readable as at the smallest window in English.
        EXPECT_GE(t->pixelSize(), kReadable) << where << " is shrunk below " << kReadable << " px";
    }
    for (auto& c : o.children()) expectFits(*c, w, when);
}

void expectAllFit(Runtime& rt, Walk& w, const std::string& when) {
    for (auto& r : rt.roots()) expectFits(*r, w, when);
}

// The tested sizes: the smallest window both ways, a phone both ways. A 1280x720 window lays the
// canvas out as 509x286 does (the same shape), only with larger pixels.
const Vec2 kSizes[] = {{echoband::kSmallestWindowLong, echoband::kSmallestWindowShort},
                       {echoband::kSmallestWindowShort, echoband::kSmallestWindowLong},
                       {844, 390},
                       {390, 844}};

std::string sizeName(Vec2 s) {
    return std::to_string(int(s.x)) + "x" + std::to_string(int(s.y));
}

class EveryLanguage : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        ASSERT_TRUE(fonts_.ready()) << "cannot open " << platform::buildFont();
        std::string error;
        ASSERT_TRUE(setLanguage(GetParam(), platform::buildLocaleDir(), &error)) << error;
    }
    void TearDown() override { setLanguage("en", platform::buildLocaleDir(), nullptr); }
    FontMeasurer fonts_;
};

TEST_P(EveryLanguage, TheMenuItsQuestionsThePickerAndFreePlayFit) {
    const Shown shown(GetParam());
    for (Vec2 screen : kSizes) {
        Walk w{shown, fonts_, GetParam(), {}};
        const std::string at = " at " + sizeName(screen);
        for (bool everything : {false, true}) {
            // A new player (the lock and its refusals) and one who has won every level (the
            // largest led total and the most slots).
            echoband::registerGameComponents();
            StageOptions o;
            o.scenes = echoband::gameScenes();
            o.screen = screen;
            Stage st(o);
            st.runtime().setTextMeasurer(&fonts_);
            if (everything) {
                Assets::Scripts::Utils::PlayerProgress pp;
                for (int i = 0; i < 999; ++i) pp.LevelsStars.Add(3);
                std::string error;
                ASSERT_TRUE(writeSaveFile(st.dataDir() + "/sav.sav", pp, &error)) << error;
            }
            st.loadScene(0);
            st.step(60);
            requireOneOf<LockedNote>().Show(LockedLevel::Message(everything ? 1000 : 2));
            expectAllFit(st.runtime(), w, "menu" + at);

            auto& picker = requireOneOf<InstrumentsGetter>();
            picker.Appear();
            st.step(60);
            picker.OpenNonGame();  // no instrument yet: the popup says to add one
            st.step(2);
            expectAllFit(st.runtime(), w, "picker, nothing added" + at);
            picker.Right();
            picker.Right();
            picker.AddInstrument();  // locked for a new player: the popup says how many leds
            st.step(60);
            expectAllFit(st.runtime(), w, "picker" + at);
            if (everything) {
                GetterNonGame::Open(st.runtime(), {0, 1, 2, 3, 4, 5, 6, 7});
                ASSERT_TRUE(st.runUntil([] { return findOneOf<GetterNonGame>() == nullptr; }, 2));
                st.step(2);
                expectAllFit(st.runtime(), w, "free play of eight" + at);
            }
        }
    }
}

TEST_P(EveryLanguage, TheLevelItsHintItsPauseAndEveryEndTitleFit) {
    const Shown shown(GetParam());
    for (Vec2 screen : kSizes) {
        Walk w{shown, fonts_, GetParam(), {}};
        const std::string at = " at " + sizeName(screen);
        {
            GameStage g(1000, "", 1, screen);
            g.rt().setTextMeasurer(&fonts_);
            g.frames(5);
            expectAllFit(g.rt(), w, "level 999" + at);
        }
        GameStage g(1, "", 1, screen);
        g.rt().setTextMeasurer(&fonts_);
        g.frames(30);
        expectAllFit(g.rt(), w, "level 1, watching" + at);
        g.runDemonstration();
        g.frames(2);
        expectAllFit(g.rt(), w, "level 1, the player's turn" + at);
        g.rt().guarded([&] { echoband::pressBack(g.rt()); });
        g.frames(30);
        expectAllFit(g.rt(), w, "pause" + at);
        g.rt().guarded([&] { echoband::pressBack(g.rt()); });
        g.frames(30);
        g.playBack();
        ASSERT_TRUE(g.runUntil([&] { return g.won(); }, 10));
        g.frames(60);
        // Each rank's title in its place on the end panel.
        auto* title = findOneOf<echoband::RankTitle>();
        ASSERT_NE(title, nullptr);
        Text& text = title->object().component<Text>();
        const std::vector<std::string> titles = title->Titles;
        title->setEnabled(false);
        for (const std::string& t : titles) {
            text.text = t;
            g.frames(1);
            expectAllFit(g.rt(), w, "end panel" + at);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryLanguage,
                         ::testing::Values("en", "de", "fr", "es", "pt_BR", "ru"),
                         [](const auto& info) { return info.param; });

// Every shipped language is walked above.
TEST(Languages, EveryShippedLanguageIsWalked) {
    std::vector<std::string> codes;
    for (const Language& l : languages()) codes.push_back(l.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"en", "de", "fr", "es", "pt_BR", "ru"}));
}

TEST(Languages, TheMenusControlStepsThroughTheLanguagesAndIsRemembered) {
    echoband::registerGameComponents();
    StageOptions o;
    o.scenes = echoband::gameScenes();
    Stage st(o);
    echoband::startLanguage(st.runtime(), platform::buildLocaleDir(), "en");
    st.loadScene(0);
    st.step(5);
    auto playLabel = [] { return findByName("PlayButton")->childAt(1)->component<Text>().text; };
    auto tag = [] { return findByName("Language")->child("Label").component<Text>().text; };
    EXPECT_EQ(playLabel(), "Play");
    EXPECT_EQ(tag(), "EN");
    // In the order of the languages, so that a stored choice keeps its meaning.
    const char* plays[] = {"Play", "Spielen", "Jouer", "Jugar", "Jogar", "Играть"};
    const char* tags[] = {"EN", "DE", "FR", "ES", "PT", "RU"};
    const char* bands[] = {"Pick your band", "Stell deine Band zusammen", "Choisis ton groupe",
                           "Elige tu banda", "Monte sua banda",           "Собери свою группу"};
    auto expectLanguage = [&](int i) {
        EXPECT_EQ(playLabel(), plays[i]);
        EXPECT_EQ(tag(), tags[i]);
        EXPECT_EQ(st.runtime().preferences().getInt(echoband::kLanguageKey, 0), i + 1);
        EXPECT_EQ(echoband::storedLanguage(st.runtime()), currentLanguage());
        // The picker's templates are built again in the new language too.
        requireOneOf<InstrumentsGetter>().Appear();
        st.step(30);
        bool found = false;
        for (Text* t : findAllOf<Text>()) found = found || t->text == bands[i];
        EXPECT_TRUE(found) << bands[i];
        requireOneOf<InstrumentsGetter>().DisAppear();
        st.step(30);
    };
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(tags[k % 6]);
        st.tap(st.centreOf(*findByName("Language")));
        st.step(2);
        expectLanguage(k % 6);
    }
    // A double tap steps twice and leaves a whole menu.
    st.tap(st.centreOf(*findByName("Language")));
    st.tap(st.centreOf(*findByName("Language")));
    st.step(2);
    expectLanguage(2);
    setLanguage("en", platform::buildLocaleDir(), nullptr);
}

}  // namespace
}  // namespace test
